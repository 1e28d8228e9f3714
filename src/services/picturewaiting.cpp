#include "picturewaiting.h"

#include "pictures.h"
#include "picturework.h"

#include <QFile>
#include <QImageReader>

DecodedPicture DecodeFileWaiting(const QString &path, QSize box)
{
    PictureRequest request;
    request.path = path;
    request.box = box;
    return DecodePictureWaiting(request);
}

bool ConvertPictureFileWaiting(const QString &source, const QString &target, int jpegQuality)
{
    bool ok = false;
    RunPictureWork([&] { ok = ConvertPictureFile(source, target, jpegQuality); });
    return ok;
}

bool SavePictureWaiting(const QImage &picture, const QString &file, int format, int jpegQuality)
{
    bool ok = false;
    RunPictureWork([&] { ok = PicSave::SavePicture(picture, file, format, jpegQuality); });
    return ok;
}

QSize ReadPictureFileSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray head = file.peek(4096);
    if (head.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 8)) || head.startsWith("\xff\x4f\xff\x51")) {
        const Jpeg2000Size size = ReadJpeg2000Size(file.read(qMin<qint64>(file.size(), 1 << 20)));
        return size.valid ? QSize(int(size.width), int(size.height)) : QSize();
    }
    QImageReader reader(&file);
    return reader.size();
}

QImage FittedImage(const QImage &picture, QSize box)
{
    const QSize fit = FittedSize(picture.size(), box);
    if (picture.isNull() || fit == picture.size())
        return picture;
    return picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
