#include "dropzone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace panes {

QString LastDroppedFile(const QList<QUrl> &urls)
{
    QString last;
    for (const QUrl &u : urls)
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            last = u.toLocalFile();
    return last;
}

DropZone::DropZone(QWidget *pictureArea) : QWidget(pictureArea)
{
    setObjectName(QStringLiteral("frmDropHere"));
    // Nothing of its own is painted: the panes below show through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setAcceptDrops(true);
    hide();
}

void DropZone::place(const QRect &inPictureArea)
{
    setGeometry(inPictureArea);
    raise();
}

void DropZone::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    emit pressed(e->button(), e->globalPosition().toPoint());
}

// Any drop is taken; what it holds is read when it lands.
void DropZone::dragEnterEvent(QDragEnterEvent *e) { e->acceptProposedAction(); }
void DropZone::dragMoveEvent(QDragMoveEvent *e) { e->acceptProposedAction(); }

void DropZone::dropEvent(QDropEvent *e)
{
    const QString path = e->mimeData() ? LastDroppedFile(e->mimeData()->urls()) : QString();
    e->acceptProposedAction();
    // The handler starts its work and returns: the drop ends at once.
    emit dropped(path);
}

} // namespace panes
