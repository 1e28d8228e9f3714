#include "digisitespublish.h"

#include "services/appstate.h"
#include "services/filesave.h"
#include "services/itemhistory.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/uploadqueue.h"
#include "services/waitcursor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <memory>

namespace stationlink {

QString DigiSitesFolderPath(const QString &folder)
{
    QString f = folder.trimmed();
    while (f.startsWith(u'/'))
        f.remove(0, 1);
    while (f.endsWith(u'/'))
        f.chop(1);
    return QStringLiteral("/") + f + (f.isEmpty() ? QString() : QStringLiteral("/"));
}

QImage ChangeMarkerImage(bool running, int height)
{
    QImage img(running ? 1 : 2, qBound(1, height, 80), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

int RandomMarkerHeight()
{
    return int(QRandomGenerator::global()->bounded(1, 81));
}

QByteArray ChangeMarkerJpeg(bool running, int height)
{
    QByteArray bytes;
    EncodePicture(ChangeMarkerImage(running, height), PicSave::Jpeg, 100, &bytes);
    return bytes;
}

namespace {
// The new picture on its way to image1, named once it is whole on the server:
// "image1.next-<mask>", the mask telling which of image1..image30 were there
// before the rotation. A publish cut off anywhere after that (the program
// killed, the line lost) is completed by the next one from the listing alone.
const QLatin1String kPendingPrefix("image1.next-");
// Where it is sent first: a transfer that breaks off leaves the board as it
// was, and the next publish sends over it.
const QLatin1String kPendingPart("image1.next.part");

QString boardFile(int i)
{
    return QStringLiteral("image%1").arg(i);
}

// What the folder holds: its names (as listed, without any folder in front)
// and the board's pictures among them. A server that cannot list the folder
// (some refuse to list an empty one) is taken to hold all thirty: the
// rotation then tries every move, as a board of unknown pictures needs.
struct Board {
    QStringList names;
    QList<int> pictures;
};

Board readBoard(net::FtpSession &ftp)
{
    Board b;
    QStringList listed;
    const bool ok = ftp.list(&listed);
    for (const QString &n : listed)
        b.names << QFileInfo(n).fileName();
    for (int i = 1; i <= kHistorySize; ++i)
        if (!ok || b.names.contains(boardFile(i)))
            b.pictures << i;
    return b;
}

// The rotation's record, or empty when the names hold none.
QString pendingName(const QStringList &names, QList<int> *before)
{
    for (const QString &n : names) {
        if (!n.startsWith(kPendingPrefix))
            continue;
        bool ok = false;
        const quint32 mask = n.mid(kPendingPrefix.size()).toUInt(&ok, 16);
        if (!ok)
            continue;
        *before = HistoryFilesOfMask(mask);
        return n;
    }
    return {};
}

QString pendingNameFor(const QList<int> &before)
{
    return kPendingPrefix + QString::number(HistoryMask(before), 16);
}

// Moves the pictures that the rotation recorded in `pending` has not moved
// yet (all of them, for one just begun), then makes the new picture image1.
bool completeRotation(net::FtpSession &ftp, const QString &pending, const QList<int> &before,
                      const QList<int> &now, const std::function<void()> &step)
{
    const ShiftCompletion plan = PlanShiftCompletion(before, now);
    if (plan.removeTop) {
        ftp.remove(boardFile(kHistorySize));
        step();
    }
    for (int from : plan.moves) {
        ftp.rename(boardFile(from), boardFile(from + 1));
        step();
    }
    const QString image1 = boardFile(1);
    // image1 has just been renamed away, so nothing stands in the way; a
    // server that could not move it loses that one picture, not the new one.
    const bool taken = ftp.rename(pending, image1) || (ftp.remove(image1) && ftp.rename(pending, image1));
    step();
    return taken;
}

// PublishPicture over bytes already read.
bool publishBytes(net::FtpSession &ftp, const QString &folder, const QByteArray &data, const QByteArray &markerJpeg,
                  const std::function<void()> &pump, const std::function<void(qint64, qint64)> &progress)
{
    const auto step = [&] {
        if (pump)
            pump();
    };
    const QString dir = DigiSitesFolderPath(folder);
    if (dir.size() > 1)
        ftp.makeDir(dir.chopped(1));
    if (!ftp.changeDir(dir))
        return false;
    // A rotation that an earlier publish left half done is completed first:
    // its picture takes image1 and no older one is lost.
    Board board = readBoard(ftp);
    QList<int> before;
    if (const QString left = pendingName(board.names, &before); !left.isEmpty()) {
        if (!completeRotation(ftp, left, before, board.pictures, step))
            return false;
        board = readBoard(ftp);
    }
    // The new picture is sent first, under its part name: a transfer that
    // breaks off leaves the board as it was.
    if (!ftp.put(kPendingPart, data, progress)) {
        ftp.remove(kPendingPart);
        return false;
    }
    step();
    // Named whole with the pictures it will push up; from here on the next
    // publish finishes what this one leaves undone.
    const QString pending = pendingNameFor(board.pictures);
    if (!ftp.rename(kPendingPart, pending)) {
        ftp.remove(kPendingPart);
        return false;
    }
    step();
    // The marker goes with the rotation, before the new image1 is there.
    ftp.putReplacing(QStringLiteral("checknew.jpg"), markerJpeg);
    step();
    return completeRotation(ftp, pending, board.pictures, board.pictures, step);
}

} // namespace

bool PublishPicture(net::FtpSession &ftp, const QString &folder, const QString &file,
                    const QByteArray &markerJpeg, const std::function<void()> &pump,
                    const std::function<void(qint64, qint64)> &progress)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return publishBytes(ftp, folder, f.readAll(), markerJpeg, pump, progress);
}

bool PutChangeMarker(net::FtpSession &ftp, const QString &folder, const QByteArray &markerJpeg)
{
    const QString dir = DigiSitesFolderPath(folder);
    if (!ftp.changeDir(dir))
        return false;
    return ftp.putReplacing(QStringLiteral("checknew.jpg"), markerJpeg);
}

namespace {

net::FtpLogin digiSitesLogin(const AppState &app)
{
    return {app.settings.DigiSitesAddress.trimmed(), app.settings.DigiSitesUser, app.settings.DigiSitesPassword,
            app.ftpTls()};
}

QByteArray writeMarker(AppState &app, bool running)
{
    const QByteArray jpeg = ChangeMarkerJpeg(running, RandomMarkerHeight());
    if (!WriteWholeFile(app.dataPath(QStringLiteral("ckNew.jpg")), jpeg))
        qWarning("ckNew.jpg not written");
    return jpeg;
}

// Publishes what `file` holds (open, read from its start) as the new image1,
// with the upload slot taken by the caller. UploadFailed is set on a failure.
void publishHeld(AppState &app, QIODevice &file, const std::function<void(qint64, qint64)> &progress)
{
    WaitCursor wait;
    net::FtpSession ftp(digiSitesLogin(app), QStringLiteral("Talvo"));
    if (!ftp.connect()) {
        app.setUploadFailed(true);
        return;
    }
    if (!publishBytes(ftp, app.settings.DigiSitesFolder, file.readAll(), writeMarker(app, true), net::pumpEvents,
                      progress))
        app.setUploadFailed(true);
    ftp.close();
}

// The reception's flag handling around a publication: UploadFailed as it
// was before, the result telling whether this one failed.
bool keepingUploadFailed(AppState &app, const std::function<void()> &publish)
{
    const bool before = app.uploadFailed();
    app.setUploadFailed(false);
    publish();
    const bool failed = app.uploadFailed();
    app.setUploadFailed(before);
    return !failed;
}

void changeMarkerHeld(AppState &app, bool running)
{
    WaitCursor wait;
    const QByteArray jpeg = writeMarker(app, running);
    net::pumpEvents();
    net::FtpSession ftp(digiSitesLogin(app), QStringLiteral("Talvo"));
    if (ftp.connect())
        PutChangeMarker(ftp, app.settings.DigiSitesFolder, jpeg);
    ftp.close();
}

} // namespace

bool DigiSitesPublishingOn(const AppState &app)
{
    return !app.settings.DigiSitesAddress.trimmed().isEmpty() && app.settings.DigiSitesUploadOn != 0;
}

void UploadToDigiSites(AppState &app, const QString &fn, const std::function<void(qint64, qint64)> &progress)
{
    if (!DigiSitesPublishingOn(app))
        return;
    UploadTurn turn(app);
    if (!turn.taken()) {
        qWarning("Digi-Sites upload refused: another upload is still running");
        app.setUploadFailed(true);
        return;
    }
    QFile file(fn);
    if (!file.open(QIODevice::ReadOnly)) {
        app.setUploadFailed(true);
        return;
    }
    publishHeld(app, file, progress);
}

void UploadChangeMarker(AppState &app, bool running)
{
    if (!DigiSitesPublishingOn(app))
        return;
    if (!running) {
        // At shut-down nothing waits for a turn: the marker goes when the
        // slot is free, as the last thing the program sends.
        UploadTurn turn(app);
        if (turn.taken())
            changeMarkerHeld(app, false);
        return;
    }
    app.uploadQueue().enqueue(nullptr, [&app] {
        if (!DigiSitesPublishingOn(app))
            return;
        UploadTurn turn(app);
        if (turn.taken())
            changeMarkerHeld(app, true);
    });
}

bool PublishReceivedPicture(AppState &app, const QString &fn, const std::function<void(qint64, qint64)> &progress)
{
    return keepingUploadFailed(app, [&] { UploadToDigiSites(app, fn, progress); });
}

void QueueReceivedPicture(AppState &app, QObject *context, const QString &fn, const PublishPanel &panel,
                          const std::function<void(bool published)> &ended)
{
    // Opened now: the history may shift before the turn comes, and the
    // open file keeps the picture it names now.
    auto file = std::make_shared<QFile>(fn);
    if (!file->open(QIODevice::ReadOnly)) {
        if (ended)
            ended(false);
        return;
    }
    app.uploadQueue().enqueue(context, [&app, file, panel, ended] {
        if (!DigiSitesPublishingOn(app)) {
            if (ended)
                ended(true);
            return;
        }
        bool ok = false;
        {
            UploadTurn turn(app);
            if (!turn.taken())
                return;   // never: the queue starts an upload only while the slot is free
            if (panel.show)
                panel.show(PublishingNotice(app));
            if (panel.progress)
                panel.progress(0, 1);
            ok = keepingUploadFailed(app, [&] { publishHeld(app, *file, panel.progress); });
            file->close();
            if (panel.hide)
                panel.hide();
        }
        if (ended)
            ended(ok);
    });
}

QString PublishingNotice(const AppState &app)
{
    return QStringLiteral("  ") + app.LangText.value(88) + QStringLiteral("  ");
}

bool PublishWithPanel(AppState &app, const QString &fn, const PublishPanel &panel)
{
    if (!DigiSitesPublishingOn(app) || fn.isEmpty())
        return true;
    if (app.uploadRunning()) {
        // The operator's press: refused and told, as the transmit buttons'.
        app.info(LanguageText(app, kTextUploadStillRunning));
        return true;
    }
    if (panel.show)
        panel.show(PublishingNotice(app));
    if (panel.progress)
        panel.progress(0, 1);
    const bool ok = PublishReceivedPicture(app, fn, panel.progress);
    if (panel.hide)
        panel.hide();
    return ok;
}

} // namespace stationlink
