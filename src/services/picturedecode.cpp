#include "picturedecode.h"

#include "pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

bool cancelled(const PictureCancel &cancel)
{
    return cancel && cancel->load();
}

bool isJpeg2000(const QByteArray &head)
{
    return head.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 8)) || head.startsWith("\xff\x4f\xff\x51");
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
        out.fullSize = QSize(int(size.width), int(size.height));
        if (!Jpeg2000WithinLimits(size)) {
            out.fault = size.valid ? PictureFault::TooLarge : PictureFault::Broken;
            return out;
        }
        const QImage whole = DecodeJpeg2000(bytes);
        if (whole.isNull()) {
            out.fault = PictureFault::Broken;
            return out;
        }
        const QSize fit = FittedSize(whole.size(), request.box);
        out.image = fit == whole.size() ? whole : whole.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return out;
    }
    if (JpegHasTooManyScans(bytes)) {
        out.format = "jpeg";
        out.fault = PictureFault::TooManyScans;
        return out;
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
    if (qint64(out.fullSize.width()) * out.fullSize.height() > kPictureMaxPixels) {
        out.fault = PictureFault::TooLarge;
        return out;
    }
    out.frames = qMax(1, reader.imageCount());
    const QSize fit = FittedSize(out.fullSize, request.box);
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
    out.image = image;
    return out;
}
