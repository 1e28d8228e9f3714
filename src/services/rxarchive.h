#pragma once
// The RX archive: every received item that is not a text message is copied
// into the archive folder under a name that the log window reads back, and the
// folder is kept under its size limit.

#include <QDateTime>
#include <QString>
#include <functional>

namespace stationlink {

struct ArchiveNameFields {
    QString stamp;          // compact time stamp of the reception
    QString callsign;       // sender
    QString operatorName;   // from the sender's on-air row
    QString frequency;      // CurrentFrequency
    QString signalReport;   // "S/N=12dB"
    QString kind;           // file kind ("jpg", "404", ...)
};
// stamp_call_name_freq_report_.kind, each field name-escaped.
QString ArchiveFileName(const ArchiveNameFields &f);

constexpr qint64 kDefaultArchiveLimit = 100ll * 1048576;
// The limit in bytes from the settings text (megabytes). Empty, zero, negative
// or not a number: 100 MB.
qint64 ArchiveLimitBytes(const QString &limitText);

// True for names the archive writes: 14 digits then "_". Nothing else in the
// folder is ever removed.
bool IsArchiveName(const QString &name);

// Total size of the files in a folder and its sub-folders.
qint64 FolderSize(const QString &folder);

// When the folder is larger than the limit, removes archive files in
// ascending name order (without regard to case) until it is below the limit
// or none is left. `remove` moves one file away (to the trash in the program)
// and says whether it went; `pump` runs after each. Returns the number removed.
int PruneArchive(const QString &folder, qint64 limitBytes,
                 const std::function<bool(const QString &path)> &remove,
                 const std::function<void()> &pump = {},
                 const std::function<void()> &beforeFirst = {});

} // namespace stationlink
