/*
 * Turns pictures by quarter turns, in memory or in a received file, and proposes a name for a
 * saved copy. The file path goes from reading and decoding through JPEG encoding to one final
 * write, so a failure before that write leaves the file untouched.
 */
#include "rotation.h"

#include "services/ansi.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/picturedecode.h"
#include "services/pictures.h"

#include <QFile>
#include <QTransform>

namespace panes {

QImage Rotate0to270(const QImage &source)
{
    if (source.isNull())
        return QImage();
    return source.transformed(QTransform().rotate(90));
}

QImage RotateQuarterTurns(const QImage &source, int turns)
{
    // One turn of the whole angle: a large picture is copied once, not once
    // a quarter.
    const int quarters = ((turns % 4) + 4) % 4;
    if (source.isNull() || quarters == 0)
        return source;
    return source.transformed(QTransform().rotate(90.0 * quarters));
}

RotateResult RotateReceivedItem(const QString &path, int turns, QImage *rotated)
{
    const QString kind = GetFileKind(path);
    static const QStringList stills{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp"),
                                    QStringLiteral("jp2")};
    if (!stills.contains(kind))
        return RotateResult::NotAPicture;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return RotateResult::Unreadable;
    const QByteArray bytes = in.readAll();
    in.close();
    PictureRequest request;
    request.path = path;
    request.bytes = bytes;
    request.quarterTurns = turns;   // whole and turned as it is decoded: it is written back
    const QImage result = DecodePicture(request).image;
    if (result.isNull())
        return RotateResult::Unreadable;
    // The trailer is taken from the bytes read at the start, since the newly encoded picture does
    // not carry it; only the last 100 bytes are searched.
    const QString trailer = ImageTrailerOfBytes(bytes.right(100));
    QByteArray out;
    if (!EncodePicture(result, PicSave::Jpeg, 100, &out))
        return RotateResult::WriteFailed;
    // Picture and trailer are joined in memory so that a single write replaces the file with both.
    out += ToAnsi(QStringLiteral("***") + trailer + QStringLiteral("\r\n"));
    if (!WriteWholeFile(path, out))
        return RotateResult::WriteFailed;
    if (rotated)
        *rotated = result;
    return RotateResult::Rotated;
}

QString SaveCopyName(const QString &senderLine, const QString &rxCaption, const QString &kind)
{
    // With the caption "  599    2024/06/15   320 x 240 pixels", the second piece starts with the
    // date, and the sender line "de QQ9QQ" and kind "jpg" give "de QQ9QQ 2024-06-15.jpg".
    const QStringList pieces = rxCaption.split(QStringLiteral("    "));
    if (pieces.size() < 2)
        return QString();
    QString date = pieces.at(1).left(10);
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    return senderLine + QLatin1Char(' ') + date + QLatin1Char('.') + kind;
}

} // namespace panes
