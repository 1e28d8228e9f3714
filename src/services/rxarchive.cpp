/*
 * Builds escaped archive names and keeps the archive folder within a byte limit. Pruning measures
 * the whole folder tree, then removes top-level files whose names pass IsArchiveName, subtracting
 * each one's size from the running total instead of measuring again.
 */
#include "rxarchive.h"

#include "frequency.h"
#include "sharedserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace stationlink {

QString ArchiveFileName(const ArchiveNameFields &f)
{
    // Escaping turns "S/N=12dB" into "S--4N--612dB"; the kind is appended as it is.
    QStringList parts{EscapedName(f.stamp), CallsignFileName(f.callsign)};
    for (const QString &p : {f.operatorName, f.frequency, f.signalReport})
        parts << EscapedName(p);
    return parts.join(u'_') + QStringLiteral("_.") + f.kind;
}

qint64 ArchiveLimitBytes(const QString &limitText)
{
    const double mb = LeadingNumber(limitText);
    // Fractions count: 1.5 MB gives 1572864 bytes.
    const qint64 bytes = qint64(mb * 1048576.0);
    return bytes > 0 ? bytes : kDefaultArchiveLimit;
}

bool IsArchiveName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^\\d{14}_"));
    return re.match(name).hasMatch();
}

qint64 FolderSize(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

int PruneArchive(const QString &folder, qint64 limitBytes,
                 const std::function<bool(const QString &path)> &remove,
                 const std::function<void()> &pump, const std::function<void()> &beforeFirst)
{
    qint64 size = FolderSize(folder);
    if (size <= limitBytes)
        return 0;
    if (beforeFirst)
        beforeFirst();
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Names start with a fixed-width time stamp, so ascending order puts the oldest first.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    int removed = 0;
    for (const QString &name : names) {
        if (size < limitBytes)
            break;
        if (!IsArchiveName(name))
            continue;
        const QString path = dir.filePath(name);
        // Read before the removal, while the file is still there to measure.
        const qint64 bytes = QFileInfo(path).size();
        // A file that stays is not subtracted, so the loop goes on to newer ones to make up for
        // it.
        if (remove && remove(path) && !QFileInfo::exists(path)) {
            size -= bytes;
            ++removed;
        }
        if (pump)
            pump();
    }
    return removed;
}

} // namespace stationlink
