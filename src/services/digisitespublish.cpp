#include "digisitespublish.h"

#include "services/appstate.h"
#include "services/filesave.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/uploadqueue.h"
#include "services/waitcursor.h"

#include <QFile>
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

// PublishPicture over bytes already read.
bool publishBytes(net::FtpSession &ftp, const QString &folder, const QByteArray &data, const QByteArray &markerJpeg,
                  const std::function<void()> &pump, const std::function<void(qint64, qint64)> &progress)
{
    const QString dir = DigiSitesFolderPath(folder);
    if (dir.size() > 1)
        ftp.makeDir(dir.chopped(1));
    if (!ftp.changeDir(dir))
        return false;
    // The new picture is sent first, under its part name: a transfer that
    // breaks off leaves the board as it was.
    const QString image1 = QStringLiteral("image1");
    const QString part = net::FtpSession::PartName(image1);
    if (!ftp.put(part, data, progress)) {
        ftp.remove(part);
        return false;
    }
    ftp.remove(QStringLiteral("image30"));
    for (int i = 29; i >= 1; --i) {
        ftp.rename(QStringLiteral("image%1").arg(i), QStringLiteral("image%1").arg(i + 1));
        if (pump)
            pump();
    }
    if (pump)
        pump();
    ftp.putReplacing(QStringLiteral("checknew.jpg"), markerJpeg);
    // image1 has just been renamed away, so nothing stands in the way.
    if (ftp.rename(part, image1))
        return true;
    return ftp.remove(image1) && ftp.rename(part, image1);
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
