#pragma once
// Unicode text of files: UTF-16LE files with a byte-order mark, as the
// language, message and saved-message files are kept, and UTF-8 text. Only a
// file's own first bytes are a byte-order mark; a U+FEFF anywhere else,
// the start of a line or of a value included, is text and is kept.

#include <QByteArray>
#include <QString>

// FF FE and the text as UTF-16LE.
QByteArray Utf16LeWithBom(const QString &text);
// The text of such bytes: one leading byte-order mark is dropped, an odd last
// byte ignored.
QString FromUtf16LeBytes(const QByteArray &bytes);
// UTF-8 bytes as text, every character kept: unlike QString::fromUtf8, a
// leading U+FEFF is not dropped (a file's reader drops the file's own mark
// before it decodes the rest).
QString FromUtf8Exactly(const QByteArray &bytes);

// Replaces the file with FF FE and the text, nothing added. The file is
// replaced only when everything was written; on any failure it keeps what it
// held. True when written.
bool WriteUnicodeFile(const QString &path, const QString &text);
