/*
 * Judges a file by its first 100 bytes and finds the text after the last "***" near its end, so
 * neither job loads the whole file. GetFileKind and ReadImageTrailer do the file access and hand
 * the bytes to FileKindOfBytes and ImageTrailerOfBytes, which touch no file. LooksLikePicture
 * builds on the kind, and the filter functions join a translated description to fixed patterns.
 */
#include "filekind.h"

#include <QLocale>

#include "ansi.h"
#include "language.h"
#include "net.h"

#include <QFile>
#include <QImageReader>
#include <QStringList>

QString FileKindOfBytes(const QByteArray &head)
{
    // Byte for byte through the ANSI code page, then lower-cased. A NUL stays
    // a NUL, so the letters of a UTF-16 text never form a signature word.
    const QString text = FromAnsi(head.left(100)).toLower();
    // Tried from the top, and the first needle found anywhere in the text wins: a head holding
    // both "png" and "404" is "png". Moving a row can therefore change the result.
    static const struct { const char *needle; const char *kind; } tests[] = {
        {"gif", "gif"}, {"jfif", "jpg"}, {"jfxx", "jpg"}, {"exif", "jpg"},
        {"jp2", "jp2"}, {"png", "png"}, {"bm", "bmp"},   {"mp4", "mp4"},
        {"mpeg", "mpg"}, {"avi", "avi"}, {"404", "404"}, {"locked", "locked"},
    };
    for (const auto &t : tests)
        if (text.contains(QLatin1String(t.needle)))
            return QLatin1String(t.kind);
    if (text.left(15).contains(QLatin1Char('_')))
        return QStringLiteral("txt");
    return QStringLiteral("no");
}

QString GetFileKind(const QString &path)
{
    QByteArray head;
    {
        QFile f(path);
        // QFile::open(ReadOnly) never creates a file.
        if (f.open(QIODevice::ReadOnly))
            head = f.read(100);
    }
    // A missing, unreadable or empty file ends here alike.
    if (head.isEmpty())
        return QStringLiteral("no");
    return FileKindOfBytes(head);
}

bool LooksLikePicture(const QString &path)
{
    static const QStringList pictureKinds{QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jp2"),
                                          QStringLiteral("png"), QStringLiteral("bmp")};
    if (pictureKinds.contains(GetFileKind(path)))
        return true;
    // Reached when the words gave no picture kind, as for a JPEG with neither JFIF nor Exif in its
    // first 100 bytes. The reader then goes by the content, not by the file's suffix.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

bool IsVideoKind(const QString &kind)
{
    return kind == QLatin1String("mp4") || kind == QLatin1String("mpg") || kind == QLatin1String("avi");
}

QString PictureFilesFilter(const AppState &app)
{
    return LanguageText(app, kTextPictureFiles) + QStringLiteral(" (.bmp, .jpg,  .gif, .png, .jp2)|*.bmp;*.jpg;*.gif;*.png;*.jp2");
}

QString VideoFilesFilter(const AppState &app)
{
    return LanguageText(app, kTextVideoFiles) + QStringLiteral(" (.mp4, .mpg, .avi)|*.mp4;*.mpg;*.avi");
}

QString SoundFilesFilter(const AppState &app)
{
    return LanguageText(app, kTextSoundFiles) + QStringLiteral(" (.wav)|*.wav");
}

QString SaveFilterForKind(const AppState &app, const QString &kind)
{
    return IsVideoKind(kind) ? VideoFilesFilter(app) : PictureFilesFilter(app);
}

QString ImageTrailerOfBytes(const QByteArray &bytes)
{
    QString window = FromAnsi(bytes.right(100));
    // Removed before the search, so a wrapped trailer comes back in one piece: "***ab", CR LF,
    // "cd" gives "abcd".
    window.remove(QStringLiteral("\r\n"));
    const int mark = window.lastIndexOf(QStringLiteral("***"));
    if (mark < 0)
        return QString();
    return window.mid(mark + 3);
}

QString ReadImageTrailer(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = f.size();
    // A file of 250 bytes is read from byte 150; one of 100 bytes or fewer is read from its start.
    if (size > 100)
        f.seek(size - 100);
    return ImageTrailerOfBytes(f.read(100));
}

QString TrailerDate(const QDateTime &when)
{
    return QLocale::c().toString(when, QStringLiteral("MM/dd/yyyy  h:mm ap"));
}

QDateTime ParseTrailerDate(const QString &text)
{
    // The pattern must stay the same as in TrailerDate, or dates written there no longer read
    // back.
    QDateTime t = QLocale::c().toDateTime(text.trimmed(), QStringLiteral("MM/dd/yyyy  h:mm ap"));
    if (t.isValid())
        t.setTimeSpec(Qt::LocalTime);
    return t;
}
