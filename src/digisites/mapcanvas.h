#pragma once
// The map picture with the stations drawn over it: lines, dots and circles
// in the map's drawing colour and the stations' labels, kept as lists so that
// a redraw starts clean. A label takes the mouse where it lies: a press or a
// move over it is not the map's (no pan starts there).
//
// What is drawn goes into a layer of the picture's size: the lines at once,
// the dots, circles and labels part by part as the parts come into sight; a
// paint copies from the layer. The layer is drawn afresh only when the
// picture, the marks or the labels change, so a pan draws no more than the
// dots and labels of the strip it brings into sight.

#include <QFont>
#include <QLineF>
#include <QPixmap>
#include <QPointF>
#include <QRegion>
#include <QVector>
#include <QWidget>

class QPainter;

namespace maps {

struct Mark {
    enum Kind { Line, Dot, Circle } kind = Line;
    QLineF line;     // Line
    QPointF at;      // Dot, Circle
    int width = 3;   // pen width in pixels
};

// A station's label: its text on the label colour, placed in map pixels.
struct MapLabel {
    QString text;
    QRect rect;
    bool shown = false;
};

class MapCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCircleRadius = 4;

    explicit MapCanvas(QWidget *parent);
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    void clearMarks();
    void addMark(const Mark &m);
    const QVector<Mark> &marks() const { return m_marks; }
    void setLabels(const QVector<MapLabel> &labels, const QFont &font);
    const QVector<MapLabel> &labels() const { return m_labels; }
    // The shown label at a point (the one drawn last where they overlap); -1
    // when there is none.
    int labelAt(QPointF pos) const;

signals:
    void pressed(QPointF pos);
    void moved(Qt::MouseButtons buttons, QPointF pos);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void invalidateLayer();
    // Brings the layer up to date within `area` (canvas pixels).
    void drawLayer(const QRect &area);
    // Every line, over the whole layer.
    void drawLines(QPainter &p) const;
    // The dots, circles and labels within `area` (canvas pixels).
    void drawStations(QPainter &p, const QRectF &area) const;

    QPixmap m_picture;
    QPixmap m_layer;
    QRegion m_layerDrawn;   // the parts of the layer drawn since the last change
    bool m_layerStale = true;
    QVector<Mark> m_marks;
    QVector<MapLabel> m_labels;
    QFont m_labelFont;
    bool m_pressOnLabel = false;
};

} // namespace maps
