#include "digisitespublish.h"

#include "services/appstate.h"
#include "services/filesave.h"
#include "services/itemhistory.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/uploadqueue.h"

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
    bool listed = false;
};

flow::Task<Board> readBoard(net::FtpSession &ftp)
{
    Board b;
    QStringList listed;
    b.listed = co_await ftp.list(&listed);
    for (const QString &n : listed)
        b.names << QFileInfo(n).fileName();
    for (int i = 1; i <= kHistorySize; ++i)
        if (!b.listed || b.names.contains(boardFile(i)))
            b.pictures << i;
    co_return b;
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
// It stops at the first step that fails (a dropped connection, a refusal):
// the next publish completes the rotation from the listing, so no step is
// ever taken on a board whose state is not known, and nothing is renamed
// onto a picture that is still there. Only where the folder could not be
// listed (`known` false) is every move tried, a missing picture failing its
// own move.
flow::Task<bool> completeRotation(net::FtpSession &ftp, QString pending, QList<int> before, QList<int> now,
                                  bool known, std::function<void()> step)
{
    const ShiftCompletion plan = PlanShiftCompletion(before, now);
    if (plan.removeTop) {
        const bool removed = co_await ftp.remove(boardFile(kHistorySize));
        step();
        if (!removed && known)
            co_return false;
    }
    for (int from : plan.moves) {
        const bool moved = co_await ftp.rename(boardFile(from), boardFile(from + 1));
        step();
        if (!moved && known)
            co_return false;
    }
    // image1 has been renamed away: nothing stands in the way.
    const bool taken = co_await ftp.rename(pending, boardFile(1));
    step();
    co_return taken;
}

// PublishPicture over bytes already read.
flow::Task<bool> publishBytes(net::FtpSession &ftp, QString folder, QByteArray data, QByteArray markerJpeg,
                              std::function<void()> stepDone, std::function<void(qint64, qint64)> progress)
{
    const auto step = [&stepDone] {
        if (stepDone)
            stepDone();
    };
    const QString dir = DigiSitesFolderPath(folder);
    if (dir.size() > 1)
        co_await ftp.makeDir(dir.chopped(1));
    if (!co_await ftp.changeDir(dir))
        co_return false;
    // A rotation that an earlier publish left half done is completed first:
    // its picture takes image1 and no older one is lost.
    Board board = co_await readBoard(ftp);
    QList<int> before;
    if (const QString left = pendingName(board.names, &before); !left.isEmpty()) {
        if (!co_await completeRotation(ftp, left, before, board.pictures, board.listed, step))
            co_return false;
        board = co_await readBoard(ftp);
    }
    // The new picture is sent first, under its part name: a transfer that
    // breaks off leaves the board as it was.
    if (!co_await ftp.put(kPendingPart, data, progress)) {
        co_await ftp.remove(kPendingPart);
        co_return false;
    }
    step();
    // Named whole with the pictures it will push up; from here on the next
    // publish finishes what this one leaves undone.
    const QString pending = pendingNameFor(board.pictures);
    if (!co_await ftp.rename(kPendingPart, pending)) {
        co_await ftp.remove(kPendingPart);
        co_return false;
    }
    step();
    if (!co_await completeRotation(ftp, pending, board.pictures, board.pictures, board.listed, step))
        co_return false;
    // The marker last: a reader that reacts to it finds the new image1.
    co_await ftp.putReplacing(QStringLiteral("checknew.jpg"), markerJpeg);
    step();
    co_return true;
}

} // namespace

flow::Task<bool> PublishPicture(net::FtpSession &ftp, QString folder, QString file, QByteArray markerJpeg,
                                std::function<void()> step, std::function<void(qint64, qint64)> progress)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        co_return false;
    co_return co_await publishBytes(ftp, folder, f.readAll(), markerJpeg, step, progress);
}

flow::Task<bool> PutChangeMarker(net::FtpSession &ftp, QString folder, QByteArray markerJpeg)
{
    const QString dir = DigiSitesFolderPath(folder);
    if (!co_await ftp.changeDir(dir))
        co_return false;
    co_return co_await ftp.putReplacing(QStringLiteral("checknew.jpg"), markerJpeg);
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
// with the upload slot taken by the caller. True when it was published.
flow::Task<bool> publishHeld(AppState &app, std::shared_ptr<QIODevice> file,
                             std::function<void(qint64, qint64)> progress)
{
    net::FtpSession ftp(digiSitesLogin(app), QStringLiteral("Talvo"));
    if (!co_await ftp.connect())
        co_return false;
    const bool ok =
        co_await publishBytes(ftp, app.settings.DigiSitesFolder, file->readAll(), writeMarker(app, true), {}, progress);
    ftp.close();
    co_return ok;
}

flow::Task<void> changeMarkerHeld(AppState &app, bool running)
{
    const QByteArray jpeg = writeMarker(app, running);
    net::FtpSession ftp(digiSitesLogin(app), QStringLiteral("Talvo"));
    if (co_await ftp.connect())
        co_await PutChangeMarker(ftp, app.settings.DigiSitesFolder, jpeg);
    ftp.close();
}

// One publication with the slot taken: the panel shows it. True when
// published (or when publishing was turned off meanwhile).
flow::Task<bool> publishShown(AppState &app, std::shared_ptr<QIODevice> file, PublishPanel panel)
{
    if (!DigiSitesPublishingOn(app))
        co_return true;
    UploadTurn turn(app);
    if (!turn.taken())
        co_return false;
    if (panel.show)
        panel.show(PublishingNotice(app));
    if (panel.progress)
        panel.progress(0, 1);
    const bool ok = co_await publishHeld(app, file, panel.progress);
    file->close();
    if (panel.hide)
        panel.hide();
    co_return ok;
}

} // namespace

bool DigiSitesPublishingOn(const AppState &app)
{
    return !app.settings.DigiSitesAddress.trimmed().isEmpty() && app.settings.DigiSitesUploadOn != 0;
}

flow::Task<void> UploadToDigiSites(AppState &app, QString fn, std::function<void(qint64, qint64)> progress)
{
    if (!DigiSitesPublishingOn(app))
        co_return;
    UploadTurn turn(app);
    if (!turn.taken()) {
        qWarning("Digi-Sites upload refused: another upload is still running");
        app.setUploadFailed(true);
        co_return;
    }
    auto file = std::make_shared<QFile>(fn);
    if (!file->open(QIODevice::ReadOnly)) {
        app.setUploadFailed(true);
        co_return;
    }
    if (!co_await publishHeld(app, file, progress))
        app.setUploadFailed(true);
}

void UploadChangeMarker(AppState &app, bool running)
{
    if (!DigiSitesPublishingOn(app))
        return;
    app.uploadQueue().enqueue(nullptr, [&app, running]() -> flow::Task<void> {
        return [](AppState &app, bool running) -> flow::Task<void> {
            if (!DigiSitesPublishingOn(app))
                co_return;
            UploadTurn turn(app);
            if (turn.taken())
                co_await changeMarkerHeld(app, running);
        }(app, running);
    });
}

flow::Task<void> SendChangeMarker(AppState &app, bool running)
{
    if (!DigiSitesPublishingOn(app))
        co_return;
    co_await changeMarkerHeld(app, running);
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
    app.uploadQueue().enqueue(context, [&app, file, panel, ended]() -> flow::Task<void> {
        return [](AppState &app, std::shared_ptr<QIODevice> file, PublishPanel panel,
                  std::function<void(bool)> ended) -> flow::Task<void> {
            const bool ok = co_await publishShown(app, file, panel);
            if (ended)
                ended(ok);
        }(app, file, panel, ended);
    });
}

QString PublishingNotice(const AppState &app)
{
    return QStringLiteral("  ") + app.LangText.value(88) + QStringLiteral("  ");
}

flow::Task<bool> PublishWithPanel(AppState &app, QString fn, PublishPanel panel)
{
    if (!DigiSitesPublishingOn(app) || fn.isEmpty())
        co_return true;
    if (app.uploadRunning()) {
        // The operator's press: refused and told, as the transmit buttons'.
        app.info(LanguageText(app, kTextUploadStillRunning));
        co_return true;
    }
    auto file = std::make_shared<QFile>(fn);
    if (!file->open(QIODevice::ReadOnly))
        co_return false;
    co_return co_await publishShown(app, file, panel);
}

} // namespace stationlink
