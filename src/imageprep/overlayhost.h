#pragma once
// What the overlay editor needs of the rest of the program: the item to send
// and the pictures it starts from, the reception the card confirms, the main
// window's place and state, the popup menus, and the hand-over of the
// finished picture to the TX pane and the server.

#include <QImage>
#include <QRect>
#include <QString>

#include "services/flow.h"

class PopupMenus;
class QUrl;

namespace imageprep {

// The received picture the card confirms, taken together when the editor
// opens: "de CALL", the reception time and the signal report.
struct ReceptionInfo {
    QString senderLine, lastTime, lastSnr;
};

class OverlayHost {
public:
    virtual ~OverlayHost() = default;
    virtual QString selectedFile() const = 0;        // SelectedFile
    virtual QImage txPanePicture() const = 0;        // the TX pane's picture, as shown
    // The newest received picture, whole, decoded from its file on a picture
    // thread.
    virtual flow::Task<QImage> lastRxPicture() const = 0;
    virtual ReceptionInfo reception() const = 0;
    virtual QRect mainWindowFrame() const = 0;
    // Off while the editor exists: the main window disabled and not closable.
    virtual void setMainWindowAvailable(bool available) = 0;
    virtual PopupMenus *popupMenus() const = 0;
    // The finished picture, written to `path`: the TX pane shows it (and its
    // unrotated copy), it becomes the TX item (picTxTag, TxItemName), it is
    // uploaded with the usual notices, and the TX page comes forward.
    virtual void handOver(const QString &path, const QImage &picture) = 0;
    virtual void closeVideoPlayer() = 0;
    virtual void openDocument(const QUrl &address) = 0;
    virtual void info(const QString &message) = 0;
};

} // namespace imageprep
