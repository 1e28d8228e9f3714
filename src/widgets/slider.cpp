/*
 * Draws the track bar from small prepared images and turns mouse, key and setter calls into
 * changes of one SliderModel. The model answers for value, size, thumb position and fill colour,
 * while the widget keeps only images and event flags. After a change RedrawSlider recolours the
 * filled band and schedules a paint, in which one-pixel slices of the track are stretched to both
 * sides of the thumb. Each orientation has its own set of images.
 */
#include "slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Cross-section of the track, 20 px across: a light and a dark frame and the
// seven-pixel band (6..12) that takes the fill or background colour.
QColor trackPixel(int i)
{
    if (i < 3 || i > 16)
        return QColor(0, 0, 0, 0);
    // The light frame brightens inwards, red going from 195 at pixel 3 to 225 at 5; the dark one
    // falls from 90 at 13 to 45 at 16.
    if (i < 6)
        return QColor(150 + i * 15, 150 + i * 15, 160 + i * 15);
    if (i > 12)
        return QColor(90 - (i - 13) * 15, 90 - (i - 13) * 15, 100 - (i - 13) * 15);
    return QColor(0, 0, 0);
}

QImage crossSection(bool horizontal)
{
    QImage img(horizontal ? QSize(1, 20) : QSize(20, 1), QImage::Format_ARGB32);
    for (int i = 0; i < 20; ++i)
        img.setPixelColor(horizontal ? 0 : i, horizontal ? i : 0, trackPixel(i));
    return img;
}

QImage cap(QSize size, bool horizontal)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(70, 70, 80));
    p.setBrush(QColor(180, 180, 190));
    // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing.
    const QRectF r = horizontal ? QRectF(0.5, 2.5, size.width() - 1, 15) : QRectF(2.5, 0.5, 15, size.height() - 1);
    p.drawRoundedRect(r, 4, 4);
    return img;
}

QImage thumb(QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(250, 250, 250));
    g.setColorAt(1, QColor(150, 150, 160));
    p.setBrush(g);
    p.setPen(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    return img;
}

} // namespace

Slider::Slider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button must arrive as well, because they keep lastX and lastY current for a
    // double-click.
    setMouseTracking(true);
    // The images must exist before RedrawSlider, which writes pixels into them.
    makeArt();
    m_model.size = QSize(63, 20);
    resize(m_model.size);
    RedrawSlider();
}

void Slider::makeArt()
{
    const SliderArt &a = m_model.art;
    m_left = cap(QSize(a.L, a.Thick), true);
    m_right = cap(QSize(a.R, a.Thick), true);
    m_handle = thumb(QSize(a.Tw, 10));
    m_fullFill = crossSection(true);
    m_emptyFill = crossSection(true);
    m_up = cap(QSize(a.Thick, a.U), false);
    m_down = cap(QSize(a.Thick, a.D), false);
    m_handle2 = thumb(QSize(10, a.Th));
    m_fullFill2 = crossSection(false);
    m_emptyFill2 = crossSection(false);
}

void Slider::paintBand(QImage &img, const QColor &c, bool horizontal)
{
    // The image is one pixel long, so recolouring these seven pixels colours the whole track once
    // it is stretched.
    for (int i = 6; i <= 12; ++i)
        img.setPixelColor(horizontal ? 0 : i, horizontal ? i : 0, c);
}

void Slider::setStyle(int style)
{
    m_model.vertical = style != 0;
    const QSize turned = m_model.styleTurned(size(), m_model.vertical);
    m_model.size = turned;
    // The flag makes resizeEvent ignore an event raised inside this resize; applyResizeRule is
    // then called once, after the flag is cleared.
    m_resizing = true;
    resize(turned);
    m_resizing = false;
    applyResizeRule();
}

void Slider::setBackColor(const QColor &c)
{
    m_model.backColor = c;
    // Both orientations are coloured here because setStyle does not recolour the background band.
    paintBand(m_emptyFill, c, true);
    paintBand(m_emptyFill2, c, false);
    m_model.pointerPlaced = false;
    RedrawSlider();
    emit Change();
}

void Slider::setForeColor(const QColor &c)
{
    m_model.foreColor = c;
    m_model.pointerPlaced = false;
    RedrawSlider();
    emit Change();
}

void Slider::setForeColor2(const QColor &c)
{
    m_model.foreColor2 = c;
    m_model.pointerPlaced = false;
    RedrawSlider();
    emit Change();
}

void Slider::setValue(int v)
{
    m_model.setValue(v);
    m_model.pointerPlaced = false;
    RedrawSlider();
    // Change is sent even if the value stays the same, so a slot that sets the value again needs
    // its own guard against endless recursion.
    emit Change();
}

void Slider::setMax(int v)
{
    m_model.setMax(v);
    m_model.pointerPlaced = false;
    RedrawSlider();
    emit Change();
}

void Slider::setMin(int v)
{
    m_model.setMin(v);
    m_model.pointerPlaced = false;
    RedrawSlider();
    emit Change();
}

QVariantMap Slider::WriteProperties() const
{
    return {{QStringLiteral("Value"), value()},
            {QStringLiteral("Max"), Max()},
            {QStringLiteral("Min"), Min()},
            {QStringLiteral("BackColor"), BackColor()},
            {QStringLiteral("ForeColor"), ForeColor()},
            {QStringLiteral("ForeColor2"), ForeColor2()},
            {QStringLiteral("Enabled"), Enabled()},
            {QStringLiteral("Snap"), Snap()},
            {QStringLiteral("Style"), Style()}};
}

void Slider::ReadProperties(const QVariantMap &s)
{
    // Six of these setters emit Change, so listeners already run while later properties still hold
    // their old values.
    setValue(s.value(QStringLiteral("Value"), 50).toInt());
    setMax(s.value(QStringLiteral("Max"), 100).toInt());
    setMin(s.value(QStringLiteral("Min"), -100).toInt());
    setBackColor(s.value(QStringLiteral("BackColor"), QColor(0, 0, 0)).value<QColor>());
    setForeColor(s.value(QStringLiteral("ForeColor"), QColor(200, 200, 0)).value<QColor>());
    setForeColor2(s.value(QStringLiteral("ForeColor2"), QColor(200, 0, 0)).value<QColor>());
    setEnabledState(s.value(QStringLiteral("Enabled"), true).toBool());
    setSnap(s.value(QStringLiteral("Snap"), false).toBool());
    setStyle(s.value(QStringLiteral("Style"), 0).toInt());
    m_model.pointerPlaced = false;
    RedrawSlider();
}

void Slider::applyResizeRule()
{
    const QSize want = m_model.resized(size());
    m_model.size = want;
    // The model may ask for another size than the widget has. The correction runs under the flag,
    // so it does not start the rule again.
    if (want != size()) {
        m_resizing = true;
        resize(want);
        m_resizing = false;
    }
    m_model.pointerPlaced = false;
    RedrawSlider();
}

void Slider::resizeEvent(QResizeEvent *)
{
    if (m_resizing)
        return;
    m_model.size = size();
    applyResizeRule();
}

void Slider::RedrawSlider()
{
    m_fill = m_model.fillColor();
    // Only the current orientation's band is refreshed; setStyle reaches this line through
    // applyResizeRule, which brings the other one up to date on a switch.
    paintBand(m_model.vertical ? m_fullFill2 : m_fullFill, m_fill, !m_model.vertical);
    update();
}

void Slider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const SliderArt &a = m_model.art;
    const int W = m_model.size.width();
    const int H = m_model.size.height();
    const int t = m_model.thumbPos();
    // The caps go over the track ends and the thumb over both, so the drawing order matters. At
    // width 63 and t = 20 the fill takes 20 pixels and the background 43.
    if (!m_model.vertical) {
        p.drawImage(QRect(0, 0, t, a.Thick), m_fullFill);
        p.drawImage(QRect(t, 0, W - t, a.Thick), m_emptyFill);
        p.drawImage(0, 0, m_left);
        p.drawImage(W - a.R, 0, m_right);
        p.drawImage(t, 4, m_handle);
    } else {
        // Vertically, t counts from the bottom: at height 63 and t = 20 the background covers the
        // upper 43 pixels, and fill and thumb start at y = 43.
        p.drawImage(QRect(0, 0, a.Thick, H - t), m_emptyFill2);
        p.drawImage(QRect(0, H - t, a.Thick, t), m_fullFill2);
        p.drawImage(0, 0, m_up);
        p.drawImage(0, H - a.D, m_down);
        p.drawImage(4, H - t, m_handle2);
    }
}

void Slider::dragTo(double x, double y)
{
    m_model.drag(x, y);
    // Stored after the drag, so the model still holds the previous point while it works.
    m_model.lastX = x;
    m_model.lastY = y;
    RedrawSlider();
    emit Scroll();
    emit Change();
}

void Slider::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    // The comparison is exact: with a second button held down nothing is dragged and only the
    // position is noted.
    if (e->buttons() == Qt::LeftButton && m_model.enabled) {
        dragTo(pos.x(), pos.y());
        return;
    }
    m_model.lastX = pos.x();
    m_model.lastY = pos.y();
}

void Slider::mousePressEvent(QMouseEvent *e)
{
    m_pressed = true;
    m_model.lastX = e->position().x();
    m_model.lastY = e->position().y();
}

void Slider::mouseReleaseEvent(QMouseEvent *e)
{
    emit MouseUp(e->button(), e->modifiers(), e->position().x(), e->position().y());
    // MouseUp goes out for each release, Click only if the press began here and the pointer is
    // still inside.
    if (m_pressed && rect().contains(e->position().toPoint()))
        emit Click();
    m_pressed = false;
}

void Slider::mouseDoubleClickEvent(QMouseEvent *)
{
    // Jumps to the point last recorded by a move or press, so DblClick reports the value after the
    // jump. A disabled slider still sends DblClick, with its value unchanged.
    if (m_model.enabled)
        dragTo(m_model.lastX, m_model.lastY);
    emit DblClick(value());
}

void Slider::keyPressEvent(QKeyEvent *e)
{
    const int code = e->key() == Qt::Key_Left ? 37 : e->key() == Qt::Key_Right ? 39 : 0;
    // Other keys pass 0 to the model and still cause the redraw and both signals. Change comes
    // before Scroll here, the reverse of dragTo, so listeners cannot count on one order.
    m_model.key(code);
    RedrawSlider();
    emit Change();
    emit Scroll();
}
