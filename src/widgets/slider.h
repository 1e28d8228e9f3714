#pragma once
// The program's track-bar control: a bar with end caps and a thumb, laid out
// horizontally or vertically; the track up to the thumb is filled with a colour
// that moves from ForeColor (at Min) to ForeColor2 (at Max).

#include "slidermodel.h"

#include <QImage>
#include <QVariantMap>
#include <QWidget>

class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);

    int Style() const { return m_model.vertical ? 1 : 0; }
    void setStyle(int style);
    bool Enabled() const { return m_model.enabled; }
    void setEnabledState(bool on) { m_model.enabled = on; }
    bool Snap() const { return m_model.snap; }
    void setSnap(bool on) { m_model.snap = on; }
    QColor BackColor() const { return m_model.backColor; }
    void setBackColor(const QColor &c);
    QColor ForeColor() const { return m_model.foreColor; }
    void setForeColor(const QColor &c);
    QColor ForeColor2() const { return m_model.foreColor2; }
    void setForeColor2(const QColor &c);
    int value() const { return m_model.value(); }
    void setValue(int v);
    int Max() const { return m_model.max(); }
    void setMax(int v);
    int Min() const { return m_model.min(); }
    void setMin(int v);

    const SliderModel &model() const { return m_model; }
    QColor filledBandColor() const { return m_fill; }

    // The saved design: keys "Value", "Max", "Min", "BackColor", "ForeColor",
    // "ForeColor2", "Enabled", "Snap", "Style"; restored in this order, each
    // through its setter; a missing key gives the default.
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap &saved);

signals:
    void DblClick(int value);
    void Scroll();
    void Change();
    void Click();
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void RedrawSlider();
    void applyResizeRule();
    void dragTo(double x, double y);
    void makeArt();
    void paintBand(QImage &img, const QColor &c, bool horizontal);

    SliderModel m_model;
    QColor m_fill;
    bool m_resizing = false;
    bool m_pressed = false;
    QImage m_left, m_right, m_handle, m_fullFill, m_emptyFill;
    QImage m_up, m_down, m_handle2, m_fullFill2, m_emptyFill2;
};
