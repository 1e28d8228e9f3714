/*
 * Publishes a picture over FTP as image1, moving the older ones up to at most image30, and puts a
 * small JPEG beside it as a change marker. The marker's width tells running (1) from not running
 * (2). PublishPicture and PutChangeMarker take the marker ready-made and bring the folder into one
 * form first.
 */
#include "digisitespublish.h"

#include <QBuffer>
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
    // " pics/new// " becomes "/pics/new/", and a blank folder becomes "/".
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
    // The upper bound is exclusive: 1 to 80, the range ChangeMarkerImage clamps to.
    return int(QRandomGenerator::global()->bounded(1, 81));
}

QByteArray ChangeMarkerJpeg(bool running, int height)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ChangeMarkerImage(running, height).save(&buf, "JPEG", 100);
    return bytes;
}

bool PublishPicture(net::FtpSession &ftp, const QString &folder, const QString &file,
                    const QByteArray &markerJpeg, const std::function<void()> &pump,
                    const std::function<void(qint64, qint64)> &progress)
{
    const QString dir = DigiSitesFolderPath(folder);
    // The result is ignored because the folder may already exist; changeDir decides.
    if (dir.size() > 1)
        ftp.makeDir(dir.chopped(1));
    if (!ftp.changeDir(dir))
        return false;
    ftp.remove(QStringLiteral("image30"));
    // Highest number first, so that no picture lands on one not yet moved: image29 becomes
    // image30, and last image1 becomes image2. A failed rename, as with a gap in the numbers, does
    // not stop the loop.
    for (int i = 29; i >= 1; --i) {
        ftp.rename(QStringLiteral("image%1").arg(i), QStringLiteral("image%1").arg(i + 1));
        if (pump)
            pump();
    }
    if (pump)
        pump();
    ftp.remove(QStringLiteral("checknew.jpg"));
    ftp.put(QStringLiteral("checknew.jpg"), markerJpeg);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    f.close();
    return ftp.put(QStringLiteral("image1"), data, progress);
}

bool PutChangeMarker(net::FtpSession &ftp, const QString &folder, const QByteArray &markerJpeg)
{
    const QString dir = DigiSitesFolderPath(folder);
    if (!ftp.changeDir(dir))
        return false;
    return ftp.put(QStringLiteral("checknew.jpg"), markerJpeg);
}

} // namespace stationlink
