#pragma once
// Server.txt: one line, every character shifted by the program's own
// scramble; after descrambling, fields split at "^": 0 unused, then the
// shared server's FTP host, FTP user, FTP password and web base address.

#include <QByteArray>
#include <QString>
#include <optional>

namespace serverfile {

// The installation's key and the descrambler's own offset. A Server.txt must
// be scrambled with the same pair (tools/talvo-serverfile does so).
constexpr qint32 ServerFileKey = 7919;
constexpr double DescrambleOffset = 7906.0;

// Character code (Windows-1252) minus Key plus DescrambleOffset, rounded.
// Nothing when a resulting code falls outside 0..255.
std::optional<QString> Decrypt(const QString &name, qint32 key);
// The reverse; nothing when a code falls outside 0..255 or would give a line
// break (the file is read up to its first line end).
std::optional<QString> Scramble(const QString &plain, qint32 key);

struct ServerValues {
    QString ftpHost, ftpUser, ftpPassword, url;
};
// The values of a scrambled first line; fields that are missing stay empty.
ServerValues parse(const QString &scrambledLine, qint32 key = ServerFileKey);
// Reads the file's first line; empty values when it is missing or unusable.
ServerValues readFile(const QString &path);
// Writes a Server.txt (mode 0600) for the four values; false when a value
// cannot be scrambled or the file cannot be written.
bool writeFile(const QString &path, const ServerValues &v, qint32 key = ServerFileKey);

} // namespace serverfile
