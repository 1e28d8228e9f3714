/*
 * Moves slow picture work off the calling thread for coroutine flows, and reads sizes and shrinks
 * pictures on whatever thread calls it. The converting and saving flows give RunPictureWork a
 * lambda that fills locals of the suspended coroutine by reference, then read them after the
 * co_await. Parameters are taken by value so that they too live in the coroutine until the work is
 * done. Fitting averages by a whole factor first and leaves only the rest to Qt's smooth scaling.
 */
#include "picturewaiting.h"

#include "picturerefusal.h"
#include "pictures.h"
#include "picturework.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <vector>

flow::Task<DecodedPicture> DecodeFileAsync(QString path, QSize box)
{
    PictureRequest request;
    request.path = path;
    request.box = box;
    co_return co_await DecodePictureAsync(request);
}

flow::Task<bool> ConvertPictureFileAsync(QString source, QString target, int jpegQuality, PictureRefusal *refused)
{
    bool ok = false;
    PictureRefusal why;
    co_await RunPictureWork([&] { ok = ConvertPictureFile(source, target, jpegQuality, &why.fault, &why.size); });
    // Written only after the await, so the caller's object must live until the flow ends; a
    // success resets it.
    if (refused)
        *refused = ok ? PictureRefusal() : why;
    co_return ok;
}

flow::Task<bool> SavePictureAsync(QImage picture, QString file, int format, int jpegQuality)
{
    bool ok = false;
    co_await RunPictureWork([&] { ok = PicSave::SavePicture(picture, file, format, jpegQuality); });
    co_return ok;
}

flow::Task<StoredPicture> DecodeAndSaveAsync(PictureRequest request, QString target, QSize box, int jpegQuality)
{
    StoredPicture out;
    co_await RunPictureWork([&] {
        QImage picture = DecodePicture(request).image;
        if (picture.isNull())
            return;
        out.size = picture.size();
        // A failed save leaves `saved` false but still hands back the fitted picture.
        out.saved = PicSave::SavePicture(picture, target, PicSave::Jpeg, jpegQuality);
        out.fitted = FittedImage(picture, box);
        picture = QImage();   // the whole picture is freed here, not on the window's thread
    });
    co_return out;
}

QSize ReadPictureFileSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    // Peeking leaves the file at its start, where both readers below must begin.
    const QByteArray head = file.peek(4096);
    // The length is given because the signature starts with zero bytes, which would end a C string
    // at once.
    if (head.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 8)) || head.startsWith("\xff\x4f\xff\x51")) {
        const Jpeg2000Size size = ReadJpeg2000Size(file.read(qMin<qint64>(file.size(), 1 << 20)));
        return size.valid ? QSize(int(size.width), int(size.height)) : QSize();
    }
    QImageReader reader(&file);
    return reader.size();
}

QImage ShrinkByWholeFactor(const QImage &picture, int factor)
{
    // The divisor is held to at least 1 because the factor is checked only on the next line.
    const int k = factor, w = picture.width() / std::max(1, k), h = picture.height() / std::max(1, k);
    if (picture.isNull() || k < 1 || w < 1 || h < 1)
        return QImage();
    // Premultiplied colours weigh each pixel by its alpha, so transparent pixels do not tint the
    // mean.
    const QImage::Format work = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(w, h, work);
    if (out.isNull())
        return QImage();
    std::vector<quint32> sum(size_t(w) * 4);
    const quint32 area = quint32(k) * quint32(k);
    for (int y = 0; y < h; ++y) {
        // k rows at a time: a picture of another format is never converted whole.
        const QImage strip = picture.copy(0, y * k, w * k, k).convertToFormat(work);
        if (strip.isNull())
            return QImage();
        std::fill(sum.begin(), sum.end(), 0u);
        for (int r = 0; r < k; ++r) {
            const QRgb *line = reinterpret_cast<const QRgb *>(strip.constScanLine(r));
            for (int x = 0; x < w; ++x) {
                quint32 *s = &sum[size_t(x) * 4];
                for (int i = 0; i < k; ++i) {
                    const QRgb px = *line++;
                    s[0] += qRed(px);
                    s[1] += qGreen(px);
                    s[2] += qBlue(px);
                    s[3] += qAlpha(px);
                }
            }
        }
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 *s = &sum[size_t(x) * 4];
            // Half the area is added to round to nearest: for k = 2 a sum of 10 gives (10 + 2) / 4
            // = 3, not 2.
            o[x] = qRgba(int((s[0] + area / 2) / area), int((s[1] + area / 2) / area), int((s[2] + area / 2) / area),
                         int((s[3] + area / 2) / area));
        }
    }
    out.setColorSpace(picture.colorSpace());
    return out;
}

QImage FittedImage(const QImage &picture, QSize box)
{
    const QSize fit = FittedSize(picture.size(), box);
    if (picture.isNull() || fit == picture.size())
        return picture;
    // A picture many times the box is first averaged down by a whole factor
    // in strips: Qt's smooth scaling would convert a picture of three bytes
    // a pixel whole (hundreds of megabytes for a phone's photo) first.
    const int k = std::min(picture.width() / fit.width(), picture.height() / fit.height());
    // The smaller ratio keeps the shrunk picture at least as large as the fit on both sides. 4000
    // x 3000 to 800 x 600 gives k = 5 and needs no scaling; 1000 x 750 to 400 x 300 gives k = 2,
    // then 500 x 375 is scaled.
    if (k >= 2) {
        const QImage shrunk = ShrinkByWholeFactor(picture, k);
        if (!shrunk.isNull())
            return shrunk.size() == fit ? shrunk : shrunk.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
