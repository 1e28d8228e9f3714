#include "itemhistory.h"

#include "services/ansi.h"
#include "services/filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace stationlink {

namespace {
// Folders whose shift is running (it pumps events between renames).
QHash<QString, int> &shifting()
{
    static QHash<QString, int> folders;
    return folders;
}

QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

struct ShiftMark {
    explicit ShiftMark(const QString &folder) : key(folderKey(folder)) { ++shifting()[key]; }
    ~ShiftMark()
    {
        if (--shifting()[key] <= 0)
            shifting().remove(key);
    }
    QString key;
};
} // namespace

bool HistoryShiftRunning(const QString &folder)
{
    return shifting().contains(folderKey(folder));
}

QString HistoryFile(const QString &folder, int index)
{
    return QDir(folder).filePath(QStringLiteral("image%1").arg(index));
}

void ShiftHistory(const QString &folder, const std::function<void()> &pump)
{
    const ShiftMark mark(folder);
    QFile::remove(HistoryFile(folder, kHistorySize));
    for (int i = kHistorySize - 1; i >= 1; --i) {
        const QString from = HistoryFile(folder, i);
        if (QFile::exists(from))
            QFile::rename(from, HistoryFile(folder, i + 1));
        if (pump)
            pump();
    }
}

namespace {
// Writes the new image1 from `source` (and `tail`) through a temporary file in
// the folder: the history moves up only once the new item is whole, and an
// image1 that could not move up is never replaced.
bool addToHistory(const QString &folder, const QString &source, const QByteArray &tail,
                  const std::function<void()> &pump)
{
    const ShiftMark mark(folder);
    const QString first = HistoryFile(folder, 1);
    return CopyWholeFile(source, first, tail, [&] {
        ShiftHistory(folder, pump);
        return !QFile::exists(first);
    });
}
} // namespace

bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now,
                 const std::function<void()> &pump)
{
    QDir().mkpath(folder);
    if (!addToHistory(folder, item, {}, pump))
        return false;
    // Only the file's time is set: the file is opened for reading.
    QFile f(HistoryFile(folder, 1));
    if (f.open(QIODevice::ReadOnly))
        f.setFileTime(now, QFileDevice::FileModificationTime);
    return true;
}

bool AcceptArrival(const QString &folder, const QByteArray &trailer, const std::function<void()> &pump)
{
    const ShiftMark mark(folder);
    const QString slot = HistoryFile(folder, kHistorySize + 1);
    const QString first = HistoryFile(folder, 1);
    // The arrival itself moves (no second copy on the disk): only its trailer
    // needs room. A file left here by an earlier run that stopped midway is
    // dropped first.
    const QString whole = QDir(folder).filePath(QStringLiteral(".image1.arriving"));
    QFile::remove(whole);
    if (!QFileInfo(slot).isFile() || !QFile::rename(slot, whole))
        return false;
    const qint64 arrivalSize = QFileInfo(whole).size();
    const auto putBack = [&] {
        QFile::resize(whole, arrivalSize);
        QFile::rename(whole, slot);
        return false;
    };
    if (!AppendWholeTail(whole, trailer))
        return putBack();
    ShiftHistory(folder, pump);
    if (QFile::exists(first) || !QFile::rename(whole, first))
        return putBack();  // image1 could not move up: the history is as it was
    return true;
}

QByteArray TrailerLine(const QString &callsign, const QString &signalReport, const QString &date)
{
    return ToAnsi(QStringLiteral("***") + callsign + QStringLiteral("-TALVO-*") + signalReport +
                  u'*' + date) +
           "\r\n";
}

} // namespace stationlink
