#pragma once
// Pictures for the tests and the benchmarks: camera-like photos, and pictures
// made to hurt a decoder.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRect>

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

// A flat PNG of w x h in 8-bit RGB, quick to make at any size: the
// encoder's fastest level (a flat picture packs well at any level).
inline QByteArray flatPng(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(90, 140, 200));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80);   // Qt maps a PNG quality of 80 to zlib level 1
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

// A small flat greyscale progressive JPEG whose frame header claims w x h
// pixels (up to 65535 each): one component, its coefficients 2 bytes a pixel.
inline QByteArray greyProgressiveClaiming(int w, int h)
{
    QImage img(160, 120, QImage::Format_Grayscale8);
    img.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(75);
    writer.setProgressiveScanWrite(true);
    writer.write(img);
    const qsizetype sof = bytes.indexOf("\xff\xc2");
    if (sof < 0 || uchar(bytes[sof + 9]) != 1)
        return {};   // not a one-component progressive frame
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xff);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xff);
    return bytes;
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

// ---- GIF, written here byte by byte (any screen, any frames)

// One frame of a made GIF: its rectangle on the logical screen, filled with
// one colour of the palette (0 black, 1 red, 2 green, 3 blue), how long it
// stands (hundredths of a second) and what is done with it after it (GIF
// disposal: 1 keep, 2 clear to the background, 3 restore what was before).
// With `transparent` the colour index `transparent` draws nothing.
struct GifFrame {
    QRect rect;
    int colour = 1;
    int delay = 10;
    int disposal = 1;
    int transparent = -1;
};

inline const QRgb kGifPalette[4] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

// The frames' pixels as LZW codes of 3 bits, a clear code before every two
// pixels (the code table then never grows past 3 bits).
inline QByteArray gifPixels(int colour, qint64 count)
{
    QByteArray data;
    quint32 bits = 0;
    int have = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << have;
        have += 3;
        while (have >= 8) {
            data += char(bits & 0xff);
            bits >>= 8;
            have -= 8;
        }
    };
    for (qint64 i = 0; i < count; ++i) {
        if (i % 2 == 0)
            put(4);   // clear
        put(colour);
    }
    put(5);   // end of information
    if (have > 0)
        data += char(bits & 0xff);
    QByteArray blocks(1, char(2));   // the LZW minimum code size
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray piece = data.mid(at, 255);
        blocks += char(piece.size());
        blocks += piece;
    }
    return blocks + char(0);
}

inline QByteArray makeGif(QSize screen, const QList<GifFrame> &frames)
{
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); };
    QByteArray out("GIF89a");
    out += le16(screen.width()) + le16(screen.height());
    out += char(0xF1);   // a global palette of 4 colours
    out += char(0);
    out += char(0);
    for (QRgb c : kGifPalette)
        out += QByteArray(1, char(qRed(c))) + char(qGreen(c)) + char(qBlue(c));
    out += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);   // loop for ever
    for (const GifFrame &f : frames) {
        out += QByteArray("\x21\xF9\x04", 3);
        out += char((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0));
        out += le16(f.delay);
        out += char(f.transparent >= 0 ? f.transparent : 0);
        out += char(0);
        out += char(0x2C);
        out += le16(f.rect.x()) + le16(f.rect.y()) + le16(f.rect.width()) + le16(f.rect.height());
        out += char(0);
        out += gifPixels(f.colour, qint64(f.rect.width()) * f.rect.height());
    }
    return out + char(0x3B);
}

// `count` frames of `frame` pixels on a screen of `screen`, in turn red,
// green and blue, walking along the screen's top.
inline QByteArray walkingGif(QSize screen, int count, QSize frame, int delay = 4)
{
    QList<GifFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.append({QRect(QPoint(i * frame.width() % qMax(1, screen.width() - frame.width() + 1), 0), frame),
                       1 + i % 3, delay});
    return makeGif(screen, frames);
}

} // namespace testpictures
