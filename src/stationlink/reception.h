#pragma once
// Storing, archiving and confirming a received item, in the order the
// reception runs them. The window shows the item between the steps; these
// functions do the file and server work and say what to show.
//
// Order of a picture or video arrival (any kind but "txt"):
//   StoreArrival -> (show: PlanItemDisplay on the item path, MeasurePicture)
//   -> ArchiveReceivedItem -> success (size not 0): PostRxOkReport,
//   ReceptionCaption, PublishIfNew; failure: the failure text.
// A text message: StoreTextMessage, show it, speak it, PostRxOkReport.

#include "services/digisitespublish.h"
#include "services/flow.h"
#include "services/picturerefusal.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class AppState;

namespace stationlink {

struct ReceptionInfo {
    QString callsign;       // ReceivedCallsign
    QString operatorName;   // RxOperatorName (field 1 of the on-air row)
    QString signalReport;   // RxSignalReport ("S/N=12dB")
    QDateTime when;         // the reception's local time
};

QString ReceivedHistoryFolder(const AppState &app);   // DataFolder/Last30Rx
QString ArrivalSlot(const AppState &app);             // DataFolder/Last30Rx/image31

// ---- text branch

struct TextReception {
    bool stored = false;     // the copy in the message history was written whole
    QString historyFile;     // Last30Msg/<stamp> de <call>.txt
    QString fontSpec;        // also set as the settings' RxTextFont
    QString message;
};
// Copies the arrival slot into the message history, reads the sender's font
// specification and the message. The slot keeps the message. The steps below
// that return a flow::Task are steps of the reception's flow.
flow::Task<TextReception> StoreTextMessage(AppState &app, ReceptionInfo info);

// ---- picture branch

// Makes the arrival, with its trailer, the received history's image1, on the
// file-writing thread (the history counts as shifting all that time). False
// when it could not be stored whole (a full disk, a missing arrival): the
// history is as it was and the caller takes the failure path.
flow::Task<bool> StoreArrival(AppState &app, ReceptionInfo info);

// At start-up: an arrival an earlier run left under way is finished or put
// back in the slot (RecoverArrival); a sent item is finished (RecoverSentItem).
void RecoverHistories(const AppState &app);

// How an item path is shown. The decision is made on the file the path names
// now (the small received-picture window may already have replaced the path
// by a still or a conversion), so a converted file is never converted again
// and a video still never starts the player.
enum class ItemDisplay { Video, Convert, Animated, Still };
ItemDisplay PlanItemDisplay(const QString &itemPath);

// A received item as shown: the picture's size in pixels, empty when it
// cannot be shown (0 x 0 for a clip with sound only), and then why, when the
// picture service refused it.
struct ShownItem {
    QSize size;
    PictureRefusal refusal;
};

// The picture's size in pixels; an empty size (and why) when it cannot be
// decoded. Decoded small on a picture thread.
flow::Task<ShownItem> MeasurePicture(QString path);

// A received still made ready to show: the item converted into `converted`
// first when `convert` (a PNG, BMP or JPEG 2000 item; `path` is then the
// conversion), and decoded fitted into `box` (a JPEG at the DCT scale that
// fits it, never whole and then shrunk).
// `size` is the decoded picture's own size, empty when it cannot be shown
// (no picture, or one refused from its header). Touches no window: it runs
// on the picture thread.
struct PreparedStill {
    QString path;
    QImage picture;
    QSize size;
    PictureRefusal refusal;   // why it cannot be shown
};
PreparedStill PrepareStill(const QString &path, const QString &converted, bool convert, QSize box);

// Copies image1 (with its trailer) into the archive folder when archiving is
// on, on a file-writing thread, then prunes the folder to its limit. `remove`
// moves a pruned file away (the trash in the program); `pruning` runs before
// the first. `failed` tells a copy that could not be made (a full disk, an
// archive path that is no folder) from archiving that is off.
struct ArchiveResult {
    QString path;        // the archive copy, empty when nothing was archived
    bool failed = false; // the copy could not be made
    int pruned = 0;      // files pruned after it
};
flow::Task<ArchiveResult> ArchiveReceivedItem(AppState &app, ReceptionInfo info, QString kind,
                                              std::function<bool(const QString &)> remove,
                                              std::function<void()> pruning = {});

// Publishes image1 to Digi-Sites when its size differs from image2's (the
// same item received again is not published twice); the first item of an
// empty history counts as new. The publication waits for its turn when
// another upload runs, and the reception does not wait for it
// (QueueReceivedPicture: `panel` shows it, `ended` gets whether it was
// published; `context` is its owner). UploadFailed is left as it was.
// Returns whether a publication was asked for.
bool PublishIfNew(AppState &app, QObject *context, const PublishPanel &panel,
                  const std::function<void(bool published)> &ended);

// The RX caption written by the reception (four blanks before the size).
QString ReceptionCaption(const AppState &app, const ReceptionInfo &info, QSize size);

} // namespace stationlink
