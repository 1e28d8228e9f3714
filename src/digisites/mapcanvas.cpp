#include "mapcanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace maps {

MapCanvas::MapCanvas(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void MapCanvas::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    resize(picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize());
    update();
}

void MapCanvas::clearMarks()
{
    m_marks.clear();
    update();
}

void MapCanvas::addMark(const Mark &m)
{
    m_marks << m;
    update();
}

void MapCanvas::setLabels(const QVector<MapLabel> &labels, const QFont &font)
{
    m_labels = labels;
    m_labelFont = font;
    update();
}

int MapCanvas::labelAt(QPointF pos) const
{
    for (qsizetype i = m_labels.size() - 1; i >= 0; --i)
        if (m_labels[i].shown && QRectF(m_labels[i].rect).contains(pos))
            return int(i);
    return -1;
}

void MapCanvas::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawPixmap(e->rect(), m_picture, e->rect());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 125, 0);
    for (const Mark &m : m_marks) {
        p.setPen(QPen(ink, m.width, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        switch (m.kind) {
        case Mark::Line:
            p.drawLine(m.line);
            break;
        case Mark::Dot:
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(m.at, m.width / 2.0, m.width / 2.0);
            break;
        case Mark::Circle:
            p.drawEllipse(m.at, kCircleRadius, kCircleRadius);
            break;
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(m_labelFont);
    p.setPen(Qt::black);
    const QColor back(0, 255, 0);
    for (const MapLabel &l : m_labels) {
        if (!l.shown || !l.rect.intersects(e->rect()))
            continue;
        p.fillRect(l.rect, back);
        p.drawText(l.rect, Qt::AlignLeft | Qt::AlignVCenter, l.text);
    }
}

void MapCanvas::mousePressEvent(QMouseEvent *e)
{
    if (e->buttons() == e->button())
        m_pressOnLabel = labelAt(e->position()) >= 0;
    if (!m_pressOnLabel)
        emit pressed(e->position());
}

void MapCanvas::mouseMoveEvent(QMouseEvent *e)
{
    // A drag belongs to where it started; a hover to what lies under it.
    const bool label = e->buttons() != Qt::NoButton ? m_pressOnLabel : labelAt(e->position()) >= 0;
    if (!label)
        emit moved(e->buttons(), e->position());
}

void MapCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->buttons() == Qt::NoButton)
        m_pressOnLabel = false;
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

} // namespace maps
