#pragma once
// Pictures for the tests and the benchmarks: camera-like photos, and pictures
// made to hurt a decoder.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace testpictures {

// A camera-like photo: smooth light with fine noise, as a sensor gives.
inline QImage cameraPhoto(int w, int h, quint32 seed = 1)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 r = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            r = r * 1664525u + 1013904223u;
            const int n = int((r >> 24) & 31) - 16;
            line[x] = qRgb(qBound(0, (x * 255 / w) + n, 255), qBound(0, (y * 255 / h) + n, 255),
                           qBound(0, 128 + ((x / 64 + y / 64) % 2) * 60 + n, 255));
        }
    }
    return img;
}

// Repeating ramps: a PNG of it stays small, but converting and decoding
// 4000 x 3000 of it keeps a picture thread busy for a while.
inline QImage rampPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return img;
}

// The same photo as a baseline JPEG (about 2 bits a pixel at quality 85).
inline QByteArray cameraJpeg(int w, int h, int quality, quint32 seed = 1)
{
    const QImage img = cameraPhoto(w, h, seed);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", quality);
    return out;
}


// A flat grey progressive JPEG of w x h.
inline QByteArray progressiveJpeg(int w, int h, int quality = 75)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(true);
    writer.write(img);
    return out;
}

// A progressive JPEG whose last scan (its bytes from the last SOS marker to
// the EOI) is repeated before the EOI: `repeats` times, or as often as keeps
// the file within `atMostBytes` when that is given.
inline QByteArray scanRepeatingJpeg(int w, int h, int repeats, qint64 atMostBytes = 0)
{
    const QByteArray base = progressiveJpeg(w, h);
    const qsizetype sos = base.lastIndexOf("\xff\xda");
    const qsizetype eoi = base.size() - 2;
    const QByteArray scan = base.mid(sos, eoi - sos);
    if (atMostBytes > 0)
        repeats = int((atMostBytes - base.size()) / scan.size());
    QByteArray out = base.left(eoi);
    out.reserve(base.size() + scan.size() * qsizetype(repeats));
    for (int i = 0; i < repeats; ++i)
        out += scan;
    return out + base.right(2);
}

// A photo-like picture, quick to make at any size: smooth light over the
// frame, a few soft shapes and a fine grain; baseline or progressive.
inline QByteArray photoJpeg(int w, int h, int quality, bool progressive)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 r = 12345;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const int gy = y * 255 / h;
        for (int x = 0; x < w; ++x) {
            r = r * 1664525u + 1013904223u;
            const int n = int((r >> 28) & 7) - 4;
            const int gx = x * 255 / w;
            const int disc = ((x - w / 3) / 8) * ((x - w / 3) / 8) + ((y - h / 2) / 8) * ((y - h / 2) / 8)
                    < (h / 24) * (h / 24) ? 60 : 0;
            line[x] = qRgb(qBound(0, gx / 2 + 60 + disc + n, 255), qBound(0, gy / 2 + 70 + n, 255),
                           qBound(0, 180 - gx / 3 - disc + n, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return out;
}

// Where a JPEG's segments end before its first scan (after the SOI, after
// each marker segment up to the first SOS): the places a stray byte between
// two segments can stand.
inline QList<qsizetype> segmentEnds(const QByteArray &jpeg)
{
    QList<qsizetype> ends;
    qsizetype at = 2;
    ends << at;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0xDA) {
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
        ends << at;
    }
    return ends;
}

// The JPEG with one byte that is no marker put at `at`: libjpeg skips it with
// a warning and decodes on.
inline QByteArray withStrayByte(const QByteArray &jpeg, qsizetype at)
{
    return jpeg.left(at) + QByteArray(1, '\x00') + jpeg.mid(at);
}

// A small JPEG whose frame header claims w x h pixels (up to 65535 each).
inline QByteArray jpegClaiming(int w, int h)
{
    QByteArray bytes = cameraJpeg(160, 120, 90);
    const qsizetype sof = bytes.indexOf("\xff\xc0");
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xff);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xff);
    return bytes;
}

} // namespace testpictures
