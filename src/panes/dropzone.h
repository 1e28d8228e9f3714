#pragma once
// The drop zone over the picture area (frmDropHere): a child of the picture
// area that paints nothing, so the panes below stay visible, and takes the
// presses and the file drops over the whole area. It only reports them; the
// station link acts on them (open the item, the picture menus, send to TX).

#include <QList>
#include <QUrl>
#include <QWidget>

namespace panes {

// The path a drop hands over: the last local file of the drop's list, or ""
// when the drop holds none.
QString LastDroppedFile(const QList<QUrl> &urls);

class DropZone : public QWidget {
    Q_OBJECT
public:
    explicit DropZone(QWidget *pictureArea);

    void place(const QRect &inPictureArea);

signals:
    // A press anywhere on the zone (screen position of the pointer).
    void pressed(Qt::MouseButton button, const QPoint &globalPos);
    // A drop: the path it hands over (may be empty).
    void dropped(const QString &path);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
};

} // namespace panes
