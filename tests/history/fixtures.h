/*
 * Makes item files in memory and moves them to and from disk. itemBytes draws a picture labelled
 * with its kind and encodes it, or returns fixed bytes for the kinds that are not pictures; a test
 * appends trailer() to these bytes when the item needs a station and a report.
 */
#pragma once
// Item files for the history tests: pictures of every kind, videos, error
// pages and text messages, with or without an image trailer.

#include "services/pictures.h"
#include "services/itemhistory.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace fixtures {

inline QImage picture(int w, int h, QColor c, const QString &label = {})
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    if (!label.isEmpty()) {
        QPainter p(&img);
        p.setPen(Qt::white);
        QFont f;
        // A quarter of the height, 120 pixels for 480; pixels rather than points keep it
        // independent of the screen's resolution.
        f.setPixelSize(h / 4);
        p.setFont(f);
        p.drawText(img.rect(), Qt::AlignCenter, label);
    }
    return img;
}

// The bytes of a kind: "jpg", "png", "jp2", "bmp", "gif", "mp4", "404", "txt".
inline QByteArray itemBytes(const QString &kind, int w = 640, int h = 480, QColor c = QColor(40, 110, 160))
{
    const QImage img = picture(w, h, c, kind.toUpper());
    QByteArray b;
    if (kind == QLatin1String("jpg"))
        EncodePicture(img, PicSave::Jpeg, 90, &b);
    else if (kind == QLatin1String("png"))
        EncodePicture(img, PicSave::Png, 100, &b);
    else if (kind == QLatin1String("jp2"))
        b = EncodeJpeg2000(img);
    else if (kind == QLatin1String("gif"))
        b = EncodeGif(img);
    else if (kind == QLatin1String("bmp")) {
        // QImage::save needs a device that is already open for writing.
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
    } else if (kind == QLatin1String("mp4"))
        b = QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(3000, 'v');
    else if (kind == QLatin1String("404"))
        b = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>";
    else if (kind == QLatin1String("txt"))
        b = QByteArray("\xff\xfe", 2) + QByteArray("t\0x\0t\0_\0A\0r\0i\0a\0l\0", 18);
    // An unknown kind gives an empty array. The video and text bytes are built with explicit
    // lengths because they contain zeros, at which a plain C string would end.
    return b;
}

inline QByteArray trailer(const QString &call, const QString &report = QStringLiteral("S/N=12dB"),
                          const QString &date = QStringLiteral("07/25/2024  3:45 pm"))
{
    return stationlink::TrailerLine(call, report, date);
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Replaces an existing file, and a short write counts as failure. The folder must exist.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray read(const QString &path)
{
    QFile f(path);
    // The marker makes a missing file differ from an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace fixtures
