#pragma once
// The slider's arithmetic, free of any window: range and value with their
// clamping order, thumb position, fill colour, drag and key steps. Sizes in
// pixels. The picture sizes are those of the slider's artwork.

#include <QColor>
#include <QSize>

struct SliderArt {
    // horizontal: left cap, right cap, thumb width, track thickness
    int L = 11, R = 14, Tw = 19, Thick = 20;
    // vertical: top cap, bottom cap, thumb height
    int U = 14, D = 11, Th = 19;
};

class SliderModel {
public:
    SliderArt art;

    bool vertical = false;
    bool enabled = true;
    bool snap = false;
    QColor backColor = QColor(0, 0, 0);
    QColor foreColor = QColor(200, 200, 0);
    QColor foreColor2 = QColor(200, 0, 0);
    bool pointerPlaced = false;
    double thumbOffset = 0;
    double lastX = 0, lastY = 0;
    QSize size{63, 20};

    int value() const { return m_value; }
    int max() const { return m_max; }
    int min() const { return m_min; }
    // The setters keep Min < Max and Min <= value <= Max; a change that would
    // leave the 32-bit range (or make Max - Min not fit in it) is refused and
    // returns false, leaving everything as it was.
    bool setValue(int v);
    bool setMax(int v);
    bool setMin(int v);

    // Track length left for the thumb to travel.
    int span() const;
    // Thumb place: horizontal x of its left edge; vertical distance from the
    // bottom edge up to its top edge.
    int thumbPos() const;
    QColor fillColor() const;

    // The size the control takes: a minimum length, the track's thickness.
    QSize resized(QSize wanted) const;
    // Switching style turns the long side: vertical takes height = width.
    QSize styleTurned(QSize current, bool toVertical) const;

    // A pointer step with the left button held (x, y in control pixels);
    // the pointer is limited to the track in place.
    void drag(double &x, double &y);
    // A key press: 37 left arrow lowers, 39 right arrow raises.
    void key(int keyCode);

private:
    int m_value = 50;
    int m_max = 100;
    int m_min = -100;
};
