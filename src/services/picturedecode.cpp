#include "picturedecode.h"

#include "gifdecode.h"
#include "jpegdecode.h"
#include "picturebudget.h"
#include "pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <climits>

namespace {

bool cancelled(const PictureCancel &cancel)
{
    return cancel && cancel->load();
}

bool isJpeg2000(const QByteArray &head)
{
    return head.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 8)) || head.startsWith("\xff\x4f\xff\x51");
}

// What a JPEG decode holds: a progressive picture's coefficients, the
// decoder's output (at a reduced scale that may be up to twice the fit each
// way) and the fitted copy; a whole picture at 3 bytes a pixel.
qint64 jpegBytes(const JpegFacts &facts, QSize box)
{
    const QSize full(facts.width, facts.height);
    const QSize fit = FittedSize(full, box);
    const qint64 fitted = qint64(fit.width()) * fit.height() * 4;
    const qint64 output = box.isEmpty() ? qint64(full.width()) * full.height() * 3
                                        : qMin(qint64(full.width()) * full.height() * 4, fitted * 4) + fitted;
    return facts.coefficientBytes + output;
}

} // namespace

QSize FittedSize(QSize full, QSize box)
{
    if (full.isEmpty() || box.isEmpty())
        return full;
    if (full.width() <= box.width() && full.height() <= box.height())
        return full;
    return full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

DecodedPicture DecodePicture(const PictureRequest &request)
{
    const int turns = ((request.quarterTurns % 4) + 4) % 4;
    auto turned = [turns](const QImage &image) {
        return turns && !image.isNull() ? image.transformed(QTransform().rotate(90.0 * turns)) : image;
    };
    DecodedPicture out;
    QByteArray bytes = request.bytes;
    if (bytes.isEmpty()) {
        QFile file(request.path);
        if (!file.open(QIODevice::ReadOnly)) {
            out.fault = PictureFault::Unreadable;
            return out;
        }
        if (file.size() > kPictureMaxFileBytes) {
            out.fault = PictureFault::TooLarge;
            return out;
        }
        bytes = file.readAll();
    }
    if (cancelled(request.cancel)) {
        out.fault = PictureFault::Cancelled;
        return out;
    }
    if (isJpeg2000(bytes)) {
        const Jpeg2000Size size = ReadJpeg2000Size(bytes);
        out.format = "jp2";
        out.fullSize = QSize(int(qMin<quint32>(size.width, INT_MAX)), int(qMin<quint32>(size.height, INT_MAX)));
        if (!Jpeg2000WithinLimits(size)) {
            out.fault = size.valid ? PictureFault::TooLarge : PictureFault::Broken;
            return out;
        }
        // Each resolution level the decoder leaves out halves the picture.
        const QSize fit = FittedSize(out.fullSize, request.box);
        int reduce = 0;
        while (reduce < 5 && (out.fullSize.width() >> (reduce + 1)) >= fit.width()
               && (out.fullSize.height() >> (reduce + 1)) >= fit.height())
            ++reduce;
        // The decoder's samples (4 bytes each), the picture made of them
        // and its fitted copy.
        const qint64 reduced = (qint64(out.fullSize.width()) >> reduce) * (qint64(out.fullSize.height()) >> reduce);
        const PictureMemoryShare share(reduced * 4 * qMax<quint32>(1, size.components) + reduced * 4
                                           + qint64(fit.width()) * fit.height() * 4,
                                       request.cancel);
        if (!share.granted()) {
            out.fault = share.fault();
            return out;
        }
        QImage decoded = DecodeJpeg2000(bytes, reduce);
        if (decoded.isNull() && reduce > 0)
            decoded = DecodeJpeg2000(bytes);   // a file with fewer levels
        if (decoded.isNull()) {
            out.fault = PictureFault::Broken;
            return out;
        }
        if (cancelled(request.cancel)) {
            out.fault = PictureFault::Cancelled;
            return out;
        }
        out.image = turned(decoded.size() == fit ? decoded
                                                 : decoded.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return out;
    }
    if (bytes.startsWith("\xff\xd8")) {
        // The marker walk gives a quick answer for a plain scan bomb; the
        // guard is the decoder's own count.
        const JpegFacts facts = ReadJpegFacts(bytes);
        if (facts.scans > kJpegMaxScans) {
            out.format = "jpeg";
            out.fullSize = QSize(facts.width, facts.height);
            out.fault = PictureFault::TooManyScans;
            return out;
        }
        const PictureMemoryShare share(jpegBytes(facts, request.box), request.cancel);
        if (!share.granted()) {
            out.format = "jpeg";
            out.fullSize = QSize(facts.width, facts.height);
            out.fault = share.fault();
            return out;
        }
        // A whole JPEG is turned by the decoder; a fitted one after it.
        DecodedPicture jpeg = DecodeJpeg(bytes, request.box, request.cancel, turns);
        if (jpeg.ok() && FittedSize(jpeg.fullSize, request.box) != jpeg.fullSize)
            jpeg.image = turned(jpeg.image);
        return jpeg;
    }
    if (bytes.startsWith("GIF8")) {
        DecodedPicture gif = DecodeGif(bytes, request.box, request.cancel);
        gif.image = turned(gif.image);
        return gif;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    out.format = reader.format();
    out.fullSize = reader.size();
    if (out.format.isEmpty() || !out.fullSize.isValid()) {
        out.fault = PictureFault::NotAPicture;
        return out;
    }
    // Decoded whole before it is scaled: Qt's reader refuses more than its
    // allocation limit, and is told so here as too large, not as broken. It
    // counts the format it decodes into (a 16-bit PNG takes 8 bytes a pixel).
    const QImage::Format decodedFormat = reader.imageFormat();
    const int pixelBytes = decodedFormat == QImage::Format_Invalid
        ? 4
        : qMax(4, QImage::toPixelFormat(decodedFormat).bitsPerPixel() / 8);
    if (qint64(out.fullSize.width()) * out.fullSize.height() > kPictureMaxPixels
        || qint64(out.fullSize.width()) * out.fullSize.height() * pixelBytes
            > qint64(kPictureAllocationLimitMB) * 1024 * 1024) {
        out.fault = PictureFault::TooLarge;
        return out;
    }
    // Only a GIF is played; any other picture of frames shows its first.
    out.frames = qMax(1, reader.imageCount());
    const QSize fit = FittedSize(out.fullSize, request.box);
    const PictureMemoryShare share(qint64(out.fullSize.width()) * out.fullSize.height() * pixelBytes
                                       + qint64(fit.width()) * fit.height() * 4,
                                   request.cancel);
    if (!share.granted()) {
        out.fault = share.fault();
        return out;
    }
    if (fit != out.fullSize && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(fit);
    QImage image = reader.read();
    if (image.isNull()) {
        out.fault = PictureFault::Broken;
        return out;
    }
    if (cancelled(request.cancel)) {
        out.fault = PictureFault::Cancelled;
        return out;
    }
    if (image.size() != fit)
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.image = turned(image);
    return out;
}
