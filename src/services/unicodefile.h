#pragma once
// UTF-16LE text files with a byte-order mark, as the language, message and
// saved-message files are kept.

#include <QByteArray>
#include <QString>

// FF FE and the text as UTF-16LE.
QByteArray Utf16LeWithBom(const QString &text);
// The text of such bytes: one leading byte-order mark is dropped, an odd last
// byte ignored.
QString FromUtf16LeBytes(const QByteArray &bytes);

// Replaces the file with FF FE and the text, nothing added. The file is
// replaced only when everything was written; on any failure it keeps what it
// held. True when written.
bool WriteUnicodeFile(const QString &path, const QString &text);
