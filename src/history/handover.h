#pragma once
// The hand-over to transmit: the one procedure by which the galleries, the
// log, the log book and the RX-OK map make a file (or a captured picture) the
// transmit item. It fills the TX pane, brings the TX page forward, uploads the
// item as the current item and reports the outcome.

#include "services/flow.h"

#include <QImage>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

class AppState;
class QObject;

namespace history {

// What the hand-over drives: the TX pane, the upload status, the page switch
// and the upload of the current item. The program implements it over the main
// window; tests give their own.
class TxHandOverTarget {
public:
    virtual ~TxHandOverTarget() = default;
    // The upload status label: grey and empty, the uploading notice, or the
    // done text on green.
    virtual void setUploadStatus(const QString &text, bool done) = 0;
    // Empties the still and the animation of the TX pane and hides both.
    virtual void clearTxPicture() = 0;
    // The TX item: the pane's tags and TxItemName name `path`.
    virtual void setTxItem(const QString &path, const QString &itemName) = 0;
    // Shows a still, or plays an animated GIF, at `fit` (the pane's units).
    virtual void showTxStill(const QImage &picture, const QRectF &fit) = 0;
    virtual void showTxAnimation(const QString &path, const QRectF &fit) = 0;
    // Starts the video player on a video (source 1); the video's pixel size.
    virtual QSize playTxVideo(const QString &path) = 0;
    // Page 2 comes forward (the galleries close).
    virtual void showTxPage() = 0;
    // Uploads `uploadPath` as the current item, recorded as what `itemPath`
    // shows; true when it succeeded. UploadFailed is left cleared. A step of
    // the hand-over's flow.
    virtual flow::Task<bool> uploadCurrentItem(QString uploadPath, QString itemPath) = 0;
    // The 15 s upload-failure box.
    virtual void showUploadFailure() = 0;
    // The sender line (untouched when `sender` is null) and the item line.
    virtual void setTxCaptions(const QString *sender, const QString &itemLine) = 0;
    virtual void focusTxButton() = 0;
    // The owner of the hand-overs started on this pane: when it goes, a
    // hand-over still running stops (null: the program owns them).
    virtual QObject *handOverOwner() { return nullptr; }
};

struct HandOverOptions {
    std::optional<QString> senderLine;   // "de " + callsign; none keeps the pane's line
    bool withFileSize = true;   // the item line ends with the file size
    bool focusTx = false;       // the sent gallery: focus to the Tx button after success
};

enum class HandOverResult {
    NoFile,         // empty path: nothing changed
    Refused,        // an item is being prepared or uploaded (told): nothing changed
    NoPicture,      // neither a video nor a picture: failure box, nothing changed
    UploadFailed,   // shown and uploaded nothing that counts: failure box
    Done,
};

// Makes the file the transmit item and uploads it; refused, with the reason
// told, while another item is being prepared or uploaded (AppState::itemBusy),
// which it is itself until its upload has ended. A PNG or JPEG 2000 is
// uploaded as a JPEG made for this call (removed afterwards); the pane's tags
// and TxItemName still name the file handed over. The steps of a flow: `app`
// and `tx` outlive it.
flow::Task<HandOverResult> HandOverFlow(AppState &app, TxHandOverTarget &tx, QString path, HandOverOptions options,
                                        QLocale locale = QLocale());
// The same for a file the caller has just made for it while it held the
// item's preparation (PreparingItem, after its own refusal check): the
// hand-over neither checks nor takes the preparation again.
flow::Task<HandOverResult> HandOverPrepared(AppState &app, TxHandOverTarget &tx, QString path,
                                            HandOverOptions options, QLocale locale = QLocale());
// Starts HandOverFlow, owned by tx.handOverOwner(), and returns once it waits
// for its first step (a refusal is told before this returns).
void HandOverToTx(AppState &app, TxHandOverTarget &tx, const QString &path, const HandOverOptions &options,
                  const QLocale &locale = QLocale());

// The RX-OK map's paste: the captured picture becomes DataFolder/Paste.jpg
// (JPEG, quality 100), the TX item, and is uploaded. The sender line stays.
flow::Task<HandOverResult> PasteFlow(AppState &app, TxHandOverTarget &tx, QImage capture);
// Starts PasteFlow as HandOverToTx starts its flow.
void PasteToTx(AppState &app, TxHandOverTarget &tx, const QImage &capture);

} // namespace history
