/*
 * Paints the overlay editor's canvas items and turns their mouse and drop events into calls of
 * std::function members that the editor fills in. An unset callback is skipped, so a widget works
 * before it is connected. The widgets do not move themselves or store texts: they report what
 * happened, and the owner changes geometry and data in response. OverlayBox reports positions in
 * picture pixels, the text label in screen pixels.
 */
#include "overlaywidgets.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace imageprep {

OverlayCanvas::OverlayCanvas(QWidget *parent) : QWidget(parent) {}

void OverlayCanvas::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void OverlayCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_picture);
    }
    p.setPen(Qt::black);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so without
    // the adjustment its right and bottom edges would be cut off.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

OverlayBox::OverlayBox(QWidget *parent) : QWidget(parent)
{
    hide();
}

// In a box 300 pixels wide that stands for 600 picture pixels, x = 150 becomes 300. A box without
// area returns the position as it is, which avoids a division by zero.
QPointF OverlayBox::toUnits(const QPointF &pos) const
{
    if (width() <= 0 || height() <= 0)
        return pos;
    return QPointF(pos.x() * units.width() / width(), pos.y() * units.height() / height());
}

void OverlayBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!drawn.isNull())
        p.drawImage(rect(), drawn);
}

void OverlayBox::mousePressEvent(QMouseEvent *e)
{
    if (pressed)
        pressed(e->buttons(), toUnits(e->position()));
}

void OverlayBox::mouseMoveEvent(QMouseEvent *e)
{
    if (moved)
        moved(e->buttons(), toUnits(e->position()));
}

OverlayTextLabel::OverlayTextLabel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void OverlayTextLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawOverlayText(p, text, 1.0);
}

void OverlayTextLabel::mousePressEvent(QMouseEvent *e)
{
    // Screen coordinates stay steady while the label is moved under the pointer.
    if (pressed)
        pressed(e->globalPosition());
}

void OverlayTextLabel::mouseMoveEvent(QMouseEvent *e)
{
    if (moved)
        moved(e->globalPosition());
}

void OverlayTextLabel::mouseReleaseEvent(QMouseEvent *)
{
    if (released)
        released();
}

SavedTextRow::SavedTextRow(int i, QWidget *parent) : QLineEdit(parent), index(i)
{
    setFrame(false);
    setAcceptDrops(true);
    setTextMargins(2, 0, 2, 0);
}

void SavedTextRow::enterEvent(QEnterEvent *e)
{
    QLineEdit::enterEvent(e);
    if (entered)
        entered(index);
}

void SavedTextRow::mousePressEvent(QMouseEvent *e)
{
    if (pressed) {
        pressed(index, e->button());
        // A right press ends with the callback, so the line edit does not handle it too.
        if (e->button() == Qt::RightButton)
            return;
    }
    QLineEdit::mousePressEvent(e);
}

void SavedTextRow::dragEnterEvent(QDragEnterEvent *e)
{
    // Without this acceptance Qt would send the row no drop.
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
}

void SavedTextRow::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
}

void SavedTextRow::dropEvent(QDropEvent *e)
{
    if (!e->mimeData()->hasText())
        return;
    e->acceptProposedAction();
    if (dropped)
        dropped(index, e->mimeData()->text());
}

} // namespace imageprep
