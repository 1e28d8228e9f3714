/*
 * Text passes to and from UTF-16LE one code unit at a time, so even unpaired surrogates survive
 * unchanged.
 */
#include "unicodefile.h"

#include "filesave.h"

#include <QStringDecoder>

QByteArray Utf16LeWithBom(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Low byte first on any host: U+20AC becomes AC 20.
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

QString FromUtf16LeBytes(const QByteArray &bytes)
{
    const int start = bytes.startsWith("\xFF\xFE") ? 2 : 0;
    QString text;
    text.reserve((bytes.size() - start) / 2);
    // Without uchar, a low byte such as AC could sign-extend over the high one. FF FE 41 00 42
    // yields only U+0041.
    for (int i = start; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8))));
    return text;
}

QString FromUtf8Exactly(const QByteArray &bytes)
{
    // The flag makes a leading EF BB BF decode to U+FEFF.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

bool WriteUnicodeFile(const QString &path, const QString &text)
{
    return WriteWholeFile(path, Utf16LeWithBom(text));
}
