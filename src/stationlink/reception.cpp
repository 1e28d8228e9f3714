/*
 * Takes a downloaded item from the arrival slot through storing, measuring, archiving and queueing
 * for publication. A text is copied from the slot into the message history, while any other item
 * first becomes image1 through StoreArrival. The archive copy, the caption and the publication all
 * read image1, so they must follow it and come before the next arrival shifts the history. File
 * copies run in RunFileWork while the coroutine waits, and failures come back as flags or empty
 * values for the caller to tell.
 */
#include "reception.h"

#include "services/digisitespublish.h"
#include "services/itemhistory.h"
#include "services/rxarchive.h"
#include "textitem.h"
#include "panes/panetext.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/picturedecode.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "services/sharedserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace stationlink {

QString ReceivedHistoryFolder(const AppState &app)
{
    return app.dataPath(QStringLiteral("Last30Rx"));
}

QString ArrivalSlot(const AppState &app)
{
    // One place past the last history item, so a download in progress overwrites none of the kept
    // ones.
    return HistoryFile(ReceivedHistoryFolder(app), kHistorySize + 1);
}

flow::Task<TextReception> StoreTextMessage(AppState &app, ReceptionInfo info)
{
    TextReception r;
    QFile slot(ArrivalSlot(app));
    // Without a readable slot the result keeps its defaults: stored is false, the message is empty
    // and RxTextFont stays unchanged.
    if (!slot.open(QIODevice::ReadOnly))
        co_return r;
    const QByteArray bytes = slot.readAll();
    slot.close();
    const QString folder = app.dataPath(QStringLiteral("Last30Msg"));
    QDir().mkpath(folder);
    r.historyFile = QDir(folder).filePath(MessageHistoryName(CompactTimeStamp(info.when), info.callsign));
    const QString slotPath = ArrivalSlot(app);
    // The lambda may capture by reference because r and slotPath live in the coroutine's frame
    // until the wait ends. A failed copy only leaves stored false: the message is parsed from the
    // bytes read above and can still be shown.
    co_await RunFileWork([&] { r.stored = CopyWholeFile(slotPath, r.historyFile); });
    const TextItem item = ParseTextItem(bytes);
    r.fontSpec = item.fontSpec;
    r.message = item.message;
    app.settings.RxTextFont = item.fontSpec;
    co_return r;
}

flow::Task<bool> StoreArrival(AppState &app, ReceptionInfo info)
{
    const QString folder = ReceivedHistoryFolder(app);
    const QByteArray trailer = TrailerLine(info.callsign, info.signalReport, TrailerDate(info.when));
    // Marked here, before the work is handed over: a gallery that runs while
    // the window waits never renames in between.
    const HistoryShiftMark mark(folder);
    bool stored = false;
    co_await RunFileWork([&] { stored = AcceptArrival(folder, trailer); });
    // The mark is a local of the coroutine, so it holds through the whole wait and ends only on
    // return.
    co_return stored;
}

void RecoverHistories(const AppState &app)
{
    const HistoryRecovery r = RecoverArrival(ReceivedHistoryFolder(app));
    if (r == HistoryRecovery::Finished)
        qInfo("An arrival cut off by the last run's end was finished");
    else if (r == HistoryRecovery::BackInSlot || r == HistoryRecovery::Kept)
        qWarning("An arrival cut off by the last run's end could not be finished; it was kept");
    else if (r == HistoryRecovery::SetAside)
        qWarning("An arrival cut off by the last run's end was kept as .image1.kept-* in the received history");
    const HistoryRecovery s = RecoverSentItem(app.dataPath(QStringLiteral("Last30Tx")));
    if (s == HistoryRecovery::Finished)
        qInfo("A sent item cut off by the last run's end was finished");
    else if (s == HistoryRecovery::Kept)
        qWarning("A sent item cut off by the last run's end could not be finished; it was kept");
}

ItemDisplay PlanItemDisplay(const QString &itemPath)
{
    const QString kind = GetFileKind(itemPath);
    if (IsVideoKind(kind))
        return ItemDisplay::Video;
    if (kind == QLatin1String("jp2") || kind == QLatin1String("png"))
        return ItemDisplay::Convert;
    if (kind == QLatin1String("gif"))
        return ItemDisplay::Animated;
    // Everything else, an unknown kind included, is tried as a still.
    return ItemDisplay::Still;
}

flow::Task<ShownItem> MeasurePicture(QString path)
{
    // Decoded small, off the window's thread: a header alone can claim any
    // size, and only the decoder knows the picture can be shown.
    PictureRequest request;
    request.path = path;
    request.box = QSize(64, 64);
    const DecodedPicture picture = co_await DecodePictureAsync(request);
    // A refusal returns QSize(), which is invalid (-1 x -1), so callers can tell it from the valid
    // 0 x 0 of a clip with sound only.
    co_return picture.ok() ? ShownItem{picture.fullSize, {}} : ShownItem{QSize(), RefusalOf(picture)};
}

PreparedStill PrepareStill(const QString &path, const QString &converted, bool convert, QSize box)
{
    PreparedStill p{path, {}, {}};
    // When the conversion fails, the path stays the original and the decoder tries that file
    // instead.
    if (convert && ConvertPictureFile(path, converted))
        p.path = converted;
    // Decoded at the size it is shown, whatever its own: the file stays whole.
    PictureRequest request;
    request.path = p.path;
    request.box = box;
    const DecodedPicture picture = DecodePicture(request);
    if (!picture.ok()) {
        p.refusal = RefusalOf(picture);
        return p;
    }
    // The file's own size, not that of the fitted image: a 4000 x 3000 picture decoded for an 800
    // x 600 box still reports 4000 x 3000.
    p.size = picture.fullSize;
    p.picture = picture.image;
    return p;
}

flow::Task<ArchiveResult> ArchiveReceivedItem(AppState &app, ReceptionInfo info, QString kind,
                                              std::function<bool(const QString &)> remove,
                                              std::function<void()> pruning)
{
    ArchiveResult out;
    const SettingsRecord &s = app.settings;
    // Archiving that is off, or has a blank folder, returns with failed false, so the operator is
    // told nothing.
    if (s.RxArchiveOn == 0 || s.RxArchiveFolder.trimmed().isEmpty())
        co_return out;
    if (!QFileInfo(s.RxArchiveFolder).isDir()) {
        // Archiving is on but the path names no folder (a file, or nothing):
        // the copy cannot be made, and the operator is told as for any other.
        out.failed = true;
        co_return out;
    }
    ArchiveNameFields f;
    f.stamp = CompactTimeStamp(info.when);
    f.callsign = info.callsign;
    f.operatorName = info.operatorName;
    f.frequency = s.CurrentFrequency;
    f.signalReport = info.signalReport;
    f.kind = kind;
    const QString target = QDir(s.RxArchiveFolder).filePath(ArchiveFileName(f));
    const QString source = HistoryFile(ReceivedHistoryFolder(app), 1);
    bool copied = false;
    co_await RunFileWork([&] { copied = CopyWholeFile(source, target); });
    // Leaves before pruning, so a copy that failed never costs an older archive file its place.
    if (!copied) {
        out.failed = true;
        co_return out;
    }
    out.pruned = PruneArchive(s.RxArchiveFolder, ArchiveLimitBytes(s.RxArchiveLimit), remove, {}, pruning);
    out.path = target;
    co_return out;
}

bool PublishIfNew(AppState &app, QObject *context, const PublishPanel &panel,
                  const std::function<void(bool published)> &ended)
{
    const QString folder = ReceivedHistoryFolder(app);
    const QFileInfo first(HistoryFile(folder, 1));
    const QFileInfo second(HistoryFile(folder, 2));
    // Only the sizes are compared: 48210 bytes in both files means a repeat, and nothing is
    // queued. With no image2 the test is skipped and the item counts as new.
    if (second.exists() && second.size() == first.size())
        return false;
    if (!DigiSitesPublishingOn(app))
        return false;
    // True means queued, not published; the outcome comes later through ended, which this function
    // does not call when it returns false.
    QueueReceivedPicture(app, context, first.filePath(), panel, ended);
    return true;
}

QString ReceptionCaption(const AppState &app, const ReceptionInfo &info, QSize size)
{
    const QFileInfo first(HistoryFile(ReceivedHistoryFolder(app), 1));
    // The pixels come from the caller, the byte count from image1 with its trailer; if image1 is
    // missing the size text is empty rather than zero.
    return panes::RxCaption(info.signalReport, TrailerDate(info.when), size.width(), size.height(),
                            first.exists() ? panes::fileSize(first.size()) : QString(), 4);
}

} // namespace stationlink
