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
}

void MapCanvas::mousePressEvent(QMouseEvent *e)
{
    emit pressed(e->position());
}

void MapCanvas::mouseMoveEvent(QMouseEvent *e)
{
    emit moved(e->buttons(), e->position());
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

} // namespace maps
