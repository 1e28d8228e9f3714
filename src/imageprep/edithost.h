#pragma once
// What the crop and colour editor needs of the rest of the program: the TX
// pane's item, the main window's place and state, and the hand-over of the
// result to the TX pane and the server.

#include <QImage>
#include <QRect>
#include <QString>

namespace imageprep {

class EditHost {
public:
    virtual ~EditHost() = default;
    // The TX pane's item (the file edited) and the picture the pane shows.
    virtual QString txItemPath() const = 0;
    virtual QImage txPanePicture() const = 0;
    // The main window's frame on the screen, for placing the editor.
    virtual QRect mainWindowFrame() const = 0;
    // Off while the editor is open: the main window disabled and not
    // closable; on again however the editor goes.
    virtual void setMainWindowAvailable(bool available) = 0;
    virtual void closeTooltip() = 0;
    // Shows the written picture fitted in the TX pane and makes `path` the TX
    // item (picTxTag, SelectedFile, and TxItemName when the file changed).
    virtual void showInTxPane(const QString &path, const QImage &picture) = 0;
    // Uploads `path` as the current item and reports a failure as the other
    // hand-overs do.
    virtual void uploadItem(const QString &path) = 0;
    virtual void info(const QString &message) = 0;
};

} // namespace imageprep
