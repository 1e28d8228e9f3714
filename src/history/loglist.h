#pragma once
// The log window's list over the RX archive, without the window: the entries
// collected from the folder, their order, the rows and filters, the
// statistics, and a row turned back into its archive file name.

#include <QFontMetrics>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace history {

// One collected file: its name, "_" and its size text ("name_.jpg_12.06 KB").
QString ArchiveEntry(const QString &fileName, qint64 size, const QLocale &locale = QLocale());

// The entries of every file in the folder of at least 100 bytes whose name
// does not contain "locked" (in any case). `pump` runs after the first file,
// then after a file whenever kPumpMs have passed since it last started, so
// that a slow folder leaves the window alive. A missing or unreadable folder
// gives none. With `folderBytes` the same walk also sums the folder's size
// as the statistics count it (every file, those of subfolders too, no links).
constexpr int kPumpMs = 20;
QStringList CollectArchive(const QString &folder, const std::function<void()> &pump = {},
                           const QLocale &locale = QLocale(), qint64 *folderBytes = nullptr);

// Descending order of the whole entry texts, compared code unit by code unit:
// the newest stamp first, entries of the same stamp by the rest of their text.
void SortEntries(QStringList &entries);

// The fields of an entry once the name escape is undone, split at "_";
// fewer than 7 fields give no row.
struct LogFields {
    QString stamp, callsign, name, frequency, report, kind, size;
};
std::optional<LogFields> EntryFields(const QString &entry);

// The list row: date column (" yyyy MM/dd hh:mm:ss"), callsign, name,
// frequency, report, kind and the size right-aligned to 10, Tab-separated.
QString LogRow(const LogFields &f);
// Stamp "yyyymmddhhnnss" as the date column.
QString DateColumn(const QString &stamp);

// The filters: 0 every row, 1 the callsign (case-blind, untrimmed), 2 the
// frequency (both trimmed, exact); anything else no row.
bool FilterAdmits(const LogFields &f, int filter, const QString &callsign, const QString &frequency);

// The rows of the sorted entries that the filter admits.
QStringList LogRows(const QStringList &sortedEntries, int filter, const QString &callsign,
                    const QString &frequency);

// A row as a question names it: its fields (Tab-separated in the list) apart
// by two blanks.
QString LogRowShown(const QString &row);

// Bytes in megabytes, grouped, one decimal, in the locale's separators, with
// no digit before the decimal separator below one (".5", ",0").
QString Megabytes(qint64 bytes, const QLocale &locale = QLocale());

// The five lines of the statistics (CR LF between them) over the sorted
// entries. texts: language texts 147, 148, 149 and 150. Dates come only from
// names of the archive's own pattern. Nothing when the folder or its file
// system cannot be read. `folderBytes`: the folder's size when the caller has
// it already (CollectArchive), else the folder is walked for it.
struct LogTexts {
    QString entries, folderSize, driveSize, driveFree;
};
std::optional<QString> LogStatistics(const QStringList &sortedEntries, const QString &folder,
                                     const LogTexts &texts, const QLocale &locale = QLocale(),
                                     std::optional<qint64> folderBytes = std::nullopt);
// The date "MM/dd/yy" of an entry's stamp.
QString StatisticsDate(const QString &entry);
// The statistics as the label shows them in `width` pixels of `metrics`:
// the folder's line (the second) shortened in its middle when it is wider,
// so that both its ends stay readable; the other lines as they are.
QString ShownStatistics(const QString &statistics, const QFontMetrics &metrics, int width);

// A row turned back into its archive file name; callsign receives the row's
// callsign. "" when the row has too few fields.
QString LogRowToFileName(const QString &row, QString *callsign = nullptr);

// The preview box: 168 x 126 units centred at (84, 63).
QRectF PreviewRect(int w, int h);

} // namespace history
