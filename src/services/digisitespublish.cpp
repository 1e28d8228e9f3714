#include "digisitespublish.h"

#include "services/appstate.h"
#include "services/filesave.h"
#include "services/pictures.h"
#include "services/waitcursor.h"

#include <QFile>
#include <QRandomGenerator>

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

bool PublishPicture(net::FtpSession &ftp, const QString &folder, const QString &file,
                    const QByteArray &markerJpeg, const std::function<void()> &pump,
                    const std::function<void(qint64, qint64)> &progress)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    f.close();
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

// Holds the program's one upload slot for the time of an upload.
class UploadTurn {
public:
    explicit UploadTurn(AppState &app) : m_app(app), m_taken(!app.uploadRunning())
    {
        if (m_taken)
            m_app.setUploadRunning(true);
    }
    ~UploadTurn()
    {
        if (m_taken)
            m_app.setUploadRunning(false);
    }
    bool taken() const { return m_taken; }

private:
    AppState &m_app;
    bool m_taken;
};

QByteArray writeMarker(AppState &app, bool running)
{
    const QByteArray jpeg = ChangeMarkerJpeg(running, RandomMarkerHeight());
    if (!WriteWholeFile(app.dataPath(QStringLiteral("ckNew.jpg")), jpeg))
        qWarning("ckNew.jpg not written");
    return jpeg;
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
    WaitCursor wait;
    net::FtpSession ftp(digiSitesLogin(app), QStringLiteral("Talvo"));
    if (!ftp.connect()) {
        app.setUploadFailed(true);
        return;
    }
    if (!PublishPicture(ftp, app.settings.DigiSitesFolder, fn, writeMarker(app, true), net::pumpEvents, progress))
        app.setUploadFailed(true);
    ftp.close();
}

void UploadChangeMarker(AppState &app, bool running)
{
    if (!DigiSitesPublishingOn(app))
        return;
    UploadTurn turn(app);
    if (!turn.taken())
        return;
    WaitCursor wait;
    const QByteArray jpeg = writeMarker(app, running);
    net::pumpEvents();
    net::FtpSession ftp(digiSitesLogin(app), QStringLiteral("Talvo"));
    if (ftp.connect())
        PutChangeMarker(ftp, app.settings.DigiSitesFolder, jpeg);
    ftp.close();
}

bool PublishReceivedPicture(AppState &app, const QString &fn, const std::function<void(qint64, qint64)> &progress)
{
    const bool before = app.uploadFailed();
    app.setUploadFailed(false);
    UploadToDigiSites(app, fn, progress);
    const bool failed = app.uploadFailed();
    app.setUploadFailed(before);
    return !failed;
}

QString PublishingNotice(const AppState &app)
{
    return QStringLiteral("  ") + app.LangText.value(88) + QStringLiteral("  ");
}

bool PublishWithPanel(AppState &app, const QString &fn, const PublishPanel &panel)
{
    if (!DigiSitesPublishingOn(app) || fn.isEmpty())
        return true;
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
