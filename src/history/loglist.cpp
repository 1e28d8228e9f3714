/*
 * Turns the archive folder into the text rows of the log window, and a row back into its file
 * name. Entries are collected, sorted in descending order, and only then counted for the
 * statistics or split, filtered and joined into rows; both later steps rely on that order. Nothing
 * is kept between calls, so the log window can run the collecting, sorting and counting on a
 * worker thread.
 */
#include "loglist.h"
#include "services/pictures.h"

#include "panes/panetext.h"
#include "services/sharedserver.h"
#include "services/rxarchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace history {

QString ArchiveEntry(const QString &fileName, qint64 size, const QLocale &locale)
{
    return fileName + u'_' + panes::fileSize(size, locale);
}

// Sizes are added before the skip test, so files under 100 bytes and "locked" ones count in the
// folder's size although they give no entry.
QStringList CollectArchive(const QString &folder, const std::function<void()> &pump, const QLocale &locale,
                           qint64 *folderBytes)
{
    QStringList entries;
    if (folderBytes)
        *folderBytes = 0;
    // QDir takes an empty path as the current directory, which would then be listed as the
    // archive.
    if (folder.trimmed().isEmpty())
        return entries;
    const QDir dir(folder);
    if (!dir.exists())
        return entries;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    entries.reserve(files.size());
    QElapsedTimer sincePump;  // not started: the first file pumps
    for (const QFileInfo &fi : files) {
        // The folder's size as the statistics count it: no links.
        if (folderBytes && !fi.isSymLink())
            *folderBytes += fi.size();
        const QString name = fi.fileName();
        if (fi.size() < 100 || name.contains(QLatin1String("locked"), Qt::CaseInsensitive))
            continue;
        entries << ArchiveEntry(name, fi.size(), locale);
        if (pump && (!sincePump.isValid() || sincePump.elapsed() >= kPumpMs)) {
            // Restarted before the call, so the time pump itself takes counts towards the next 20
            // ms.
            sincePump.start();
            pump();
        }
    }
    if (folderBytes) {
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System |
                                                QDir::NoSymLinks))
            *folderBytes += stationlink::FolderSize(dir.filePath(sub));
    }
    return entries;
}

void SortEntries(QStringList &e)
{
    // Equal texts are the same text, so any n log n sort gives the one order.
    std::sort(e.begin(), e.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) > 0; });
}

std::optional<LogFields> EntryFields(const QString &entry)
{
    // Unescaping comes before the split, so no field can hold a "_"; LogRowToFileName counts on
    // that when it splits a row again. Fields beyond the seventh are dropped.
    const QStringList f = UnescapedName(entry).split(u'_');
    if (f.size() < 7)
        return std::nullopt;
    return LogFields{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

QString DateColumn(const QString &s)
{
    // "20240131235959" becomes " 2024 01/31 23:59:59". The seconds are the last two characters, so
    // the stamp has to be exactly 14 long to survive the way back.
    return u' ' + s.left(4) + u' ' + s.mid(4, 2) + u'/' + s.mid(6, 2) + u' ' + s.mid(8, 2) + u':' + s.mid(10, 2) +
           u':' + s.right(2);
}

QString LogRow(const LogFields &f)
{
    const QString size = f.size.size() < 10 ? QString(10 - f.size.size(), u' ') + f.size : f.size;
    // LogRowToFileName reads the first six fields by position, so their order here must match it.
    return QStringList{DateColumn(f.stamp), f.callsign, f.name, f.frequency, f.report, f.kind, size}.join(u'\t');
}

bool FilterAdmits(const LogFields &f, int filter, const QString &callsign, const QString &frequency)
{
    switch (filter) {
    case 0: return true;
    // With an empty callsign this admits just the rows that have none.
    case 1: return f.callsign.toUpper() == callsign.toUpper();
    case 2: return f.frequency.trimmed() == frequency.trimmed();
    default: return false;
    }
}

// Filtering breaks the match between row number and entry number, so a row's file is found from
// its text.
QStringList LogRows(const QStringList &sortedEntries, int filter, const QString &callsign, const QString &frequency)
{
    QStringList rows;
    for (const QString &e : sortedEntries) {
        const auto f = EntryFields(e);
        if (f && FilterAdmits(*f, filter, callsign, frequency))
            rows << LogRow(*f);
    }
    return rows;
}

// 524288 bytes give "0.5" and then ".5"; zero gives ".0".
QString Megabytes(qint64 bytes, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString s = l.toString(double(bytes) / 1024.0 / 1024.0, 'f', 1);
    // No digit before the decimal separator below one megabyte (".5").
    if (s.startsWith(u'0'))
        s.remove(0, 1);
    return s;
}

QString LogRowShown(const QString &row)
{
    QStringList fields;
    for (const QString &f : row.split(u'\t'))
        if (!f.trimmed().isEmpty())
            fields << f.trimmed();
    return fields.join(QStringLiteral("  "));
}

QString StatisticsDate(const QString &entry)
{
    return entry.mid(4, 2) + u'/' + entry.mid(6, 2) + u'/' + entry.mid(2, 2);
}

std::optional<QString> LogStatistics(const QStringList &sortedEntries, const QString &folder, const LogTexts &texts,
                                     const QLocale &locale, std::optional<qint64> folderBytes)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    const QStorageInfo drive(folder);
    if (!drive.isValid() || !drive.isReady())
        return std::nullopt;
    // In descending order the first archive name is the newest and the last the oldest. Without
    // one, both dates stay empty.
    QString newest, oldest;
    for (const QString &e : sortedEntries) {
        if (stationlink::IsArchiveName(e)) {
            newest = StatisticsDate(e);
            break;
        }
    }
    for (auto it = sortedEntries.crbegin(); it != sortedEntries.crend(); ++it) {
        if (stationlink::IsArchiveName(*it)) {
            oldest = StatisticsDate(*it);
            break;
        }
    }
    QStringList lines;
    lines << texts.entries + QStringLiteral("  ") + QString::number(sortedEntries.size()) + QStringLiteral("    ") +
                 oldest + QStringLiteral(" - ") + newest;
    // ShownStatistics shortens the line at index 1, so the folder must stay second.
    lines << folder;
    // A given size of 0 is still used and causes no second walk.
    lines << texts.folderSize + u' ' + Megabytes(folderBytes ? *folderBytes : stationlink::FolderSize(folder), locale) + QStringLiteral(" MB");
    lines << drive.rootPath() + QStringLiteral(": ") + texts.driveSize + u' ' + Megabytes(drive.bytesTotal(), locale) +
                 QStringLiteral(" MB");
    lines << texts.driveFree + u' ' + Megabytes(drive.bytesAvailable(), locale) + QStringLiteral(" MB");
    return lines.join(QStringLiteral("\r\n"));
}

QString ShownStatistics(const QString &statistics, const QFontMetrics &metrics, int width)
{
    QStringList lines = statistics.split(QStringLiteral("\r\n"));
    if (lines.size() > 1)
        lines[1] = metrics.elidedText(lines[1], Qt::ElideMiddle, std::max(0, width));
    return lines.join(QStringLiteral("\r\n"));
}

// With fewer than six fields, callsign is left as it was.
QString LogRowToFileName(const QString &row, QString *callsign)
{
    QString r = row.trimmed();
    r.replace(u'\t', u'_');
    const QStringList f = r.split(u'_');
    if (f.size() < 6)
        return {};
    if (callsign)
        *callsign = f[1];
    // Undoes DateColumn: "2024 01/31 23:59:59" becomes "20240131235959" again.
    QString stamp = f[0];
    stamp.remove(u'/');
    stamp.remove(u':');
    stamp.remove(u' ');
    // The kind is appended outside the escape, so an extension such as ".jpg" goes in unchanged.
    return EscapedName(stamp + u'_' + f[1] + u'_' + f[2] + u'_' + f[3] + u'_' + f[4] + u'_') + f[5];
}

QRectF PreviewRect(int w, int h)
{
    return FitPicture(w, h, 168.0, 126.0);
}

} // namespace history
