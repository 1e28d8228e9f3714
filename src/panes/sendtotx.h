#pragma once
// The window-free side of "send to TX", the hand-over that makes a file the
// current item: its kind, the picture's size, fit and caption, the upload and
// the failure message.

#include "panetext.h"
#include "services/flow.h"
#include "services/picturerefusal.h"

#include <QImage>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

class AppState;
class ServerItem;

namespace panes {

// The load button decides by the file name's last three characters,
// lower-cased; the drop and the received picture by the file's content.
QString KindByExtension(const QString &path);

// The failure message of a hand-over, closing itself after 15 s.
QString UploadFailureText(const AppState &app);
constexpr int kUploadFailureMs = 15000;

struct TxItem {
    QString path;           // the file that is uploaded (never its conversion)
    QString itemName;       // TxItemName
    QString kind;
    QString displayPath;    // the file shown: path, or Temp.jpg for PNG / JPEG 2000
    QImage picture;         // the still shown, fitted into the box (empty for a video)
    int width = 0;          // the picture's own size; 0 for a video
    int height = 0;
    QRectF fit;             // in the pane's 685 x 514 units
    QString caption;        // "name  W x H  size"
    QString senderLine;     // "de " + own callsign
    bool pictureFailed = false;   // no picture could be loaded (not a video)
    PictureRefusal refusal;       // and why, when the picture service refused it
};

// Steps 2 to 10 without the window: records the item, loads (converting a
// PNG or JPEG 2000 into Temp.jpg for the display), measures, fits and words
// the captions.
// A video's picture size is read from the media by the caller and given as
// `videoSize` (0 x 0 when it could not be read). The conversion (whole) and
// the picture shown (fitted into `box`) are made on a picture thread: a step
// of a flow (flow.h).
flow::Task<TxItem> PrepareTxItemAsync(const AppState &app, QString path, QString kind, QLocale locale = QLocale(),
                                      QSize videoSize = {}, QSize box = kPanePictureBox);

// What the Tx frame says of the current item's upload: `notice(text, done)`
// puts up a text, green when `done` (the server holds the item).
using UploadNotice = std::function<void(const QString &text, bool done)>;

// The upload (step 11): UploadFailed is cleared first; returns false when the
// upload failed, and leaves UploadFailed cleared after it (the caller shows
// the failure message). With a `notice`, "Uploading image..." is put up at
// its start and a true one at its end: "Image uploaded" or "Image upload
// failed!", never the running one. A step of a flow.
flow::Task<bool> UploadTxItemAsync(AppState &app, ServerItem &server, QString path, UploadNotice notice = {});


} // namespace panes
