#include "itemhistory.h"

#include "services/ansi.h"

#include <QDir>
#include <QFile>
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

bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now,
                 const std::function<void()> &pump)
{
    QDir().mkpath(folder);
    const ShiftMark mark(folder);
    ShiftHistory(folder, pump);
    const QString first = HistoryFile(folder, 1);
    QFile::remove(first);
    if (!QFile::copy(item, first))
        return false;
    QFile f(first);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(now, QFileDevice::FileModificationTime);
        f.close();
    }
    return true;
}

bool AcceptArrival(const QString &folder, const std::function<void()> &pump)
{
    const QString slot = HistoryFile(folder, kHistorySize + 1);
    if (!QFile::exists(slot))
        return false;
    const ShiftMark mark(folder);
    ShiftHistory(folder, pump);
    const QString first = HistoryFile(folder, 1);
    // image1 has moved up. When it is still there (its rename failed) the
    // arrival stays in the slot: the trailer must never go onto an older item.
    if (QFile::exists(first))
        return false;
    return QFile::rename(slot, first);
}

QByteArray TrailerLine(const QString &callsign, const QString &signalReport, const QString &date)
{
    return ToAnsi(QStringLiteral("***") + callsign + QStringLiteral("-TALVO-*") + signalReport +
                  u'*' + date) +
           "\r\n";
}

bool AppendTrailer(const QString &path, const QByteArray &line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const qint64 before = f.size();
    if (f.write(line) == line.size() && f.flush())
        return true;
    // A part of a trailer would be read as the item's end: take it back.
    f.resize(before);
    return false;
}

} // namespace stationlink
