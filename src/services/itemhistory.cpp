#include "itemhistory.h"

#include "services/ansi.h"
#include "services/filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <algorithm>

#include <unistd.h>

namespace stationlink {

namespace {
// Folders whose shift is running; the work may run on a file-writing thread
// while the window asks.
QMutex &shiftingLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, int> &shifting()
{
    static QHash<QString, int> folders;
    return folders;
}

QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The arrival on its way from the slot to image1 is named by its stage; its
// name carries the size it came with and the history files that existed
// before the shift (a bit mask), so that a run cut off at any step is
// finished by the next one without any other file (a disk filled by the
// arrival and its trailer has no room for one).
//   .image1.arriving-<size>-<mask>  out of the slot; its trailer may be part-written
//   .image1.whole-<size>-<mask>     its trailer whole; the shift may be under way
const QLatin1String kArriving(".image1.arriving");
const QLatin1String kWhole(".image1.whole");

struct Stage {
    QString path;            // empty: none
    bool whole = false;
    qint64 size = -1;        // -1: not known (a file of an earlier version)
    QList<int> present;
};

QString stageName(const QString &folder, bool whole, qint64 size, const QList<int> &present)
{
    quint32 mask = 0;
    for (int i : present)
        mask |= 1u << (i - 1);
    return QDir(folder).filePath(QStringLiteral("%1-%2-%3")
                                     .arg(whole ? kWhole : kArriving)
                                     .arg(size)
                                     .arg(mask, 0, 16));
}

Stage findStage(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({kArriving + u'*', kWhole + u'*'},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    Stage st;
    for (const QString &name : names) {
        const bool whole = name.startsWith(kWhole);
        const QString rest = name.mid(whole ? kWhole.size() : kArriving.size());
        const QStringList f = rest.split(u'-');
        bool sizeOk = false, maskOk = false;
        const qint64 size = f.size() == 3 ? f[1].toLongLong(&sizeOk) : -1;
        const quint32 mask = f.size() == 3 ? f[2].toUInt(&maskOk, 16) : 0;
        if (!rest.isEmpty() && !(f.size() == 3 && f[0].isEmpty() && sizeOk && maskOk))
            continue;   // not a name this program gives
        st = Stage();
        st.path = QDir(folder).filePath(name);
        st.whole = whole;
        st.size = rest.isEmpty() ? -1 : size;
        for (int i = 1; i <= kHistorySize; ++i)
            if (mask & (1u << (i - 1)))
                st.present << i;
        // A finished stage before a started one: the one further on wins.
        if (whole)
            break;
    }
    return st;
}

// The numbers of the history's files that exist now, ascending.
QList<int> presentFiles(const QString &folder)
{
    QList<int> present;
    for (int i = 1; i <= kHistorySize; ++i)
        if (QFileInfo::exists(HistoryFile(folder, i)))
            present << i;
    return present;
}

// The shift over the files that existed when it began: image30 goes, then
// each of the others moves up one, from the top down.
void shiftPresent(const QString &folder, const QList<int> &present, const std::function<void(int)> &moved)
{
    QFile::remove(HistoryFile(folder, kHistorySize));
    for (auto it = present.crbegin(); it != present.crend(); ++it) {
        if (*it >= kHistorySize)
            continue;
        QFile::rename(HistoryFile(folder, *it), HistoryFile(folder, *it + 1));
        if (moved)
            moved(*it);
    }
}

// Completes a shift over `present` that was cut off at any point. Moves are
// made from the top down, so the file at `i` has moved exactly when its place
// is empty or has been refilled from below; the one ambiguous place is
// image30 (the old one, or image29 moved up), told apart by counting.
void finishShift(const QString &folder, const QList<int> &present)
{
    QList<int> movable = present;
    movable.removeAll(kHistorySize);
    const int below = int(presentFiles(folder).size()) - (QFileInfo::exists(HistoryFile(folder, kHistorySize)) ? 1 : 0);
    // Until image29 has moved, the files below image30 are all still there.
    const bool topMoved = movable.contains(kHistorySize - 1) && below < movable.size();
    if (!topMoved)
        QFile::remove(HistoryFile(folder, kHistorySize));
    for (auto it = movable.crbegin(); it != movable.crend(); ++it) {
        const QString from = HistoryFile(folder, *it);
        const QString to = HistoryFile(folder, *it + 1);
        if (QFileInfo::exists(from) && !QFileInfo::exists(to))
            QFile::rename(from, to);
    }
}

// The arrival back in the slot as it came; it stays where it is when the
// slot is taken.
bool backToSlot(const QString &folder, const Stage &st)
{
    if (QFileInfo::exists(HistoryFile(folder, kHistorySize + 1)))
        return false;
    if (st.size >= 0 && QFileInfo(st.path).size() > st.size)
        QFile::resize(st.path, st.size);
    return QFile::rename(st.path, HistoryFile(folder, kHistorySize + 1));
}

// The trailer's bytes on the disk before the item is named whole: a crash of
// the machine then finds either no whole item or a whole one.
void syncFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        ::fdatasync(f.handle());
}
} // namespace

HistoryShiftMark::HistoryShiftMark(const QString &folder) : m_key(folderKey(folder))
{
    QMutexLocker hold(&shiftingLock());
    ++shifting()[m_key];
}

HistoryShiftMark::~HistoryShiftMark()
{
    QMutexLocker hold(&shiftingLock());
    if (--shifting()[m_key] <= 0)
        shifting().remove(m_key);
}

bool HistoryShiftRunning(const QString &folder)
{
    QMutexLocker hold(&shiftingLock());
    return shifting().contains(folderKey(folder));
}

QString HistoryFile(const QString &folder, int index)
{
    return QDir(folder).filePath(QStringLiteral("image%1").arg(index));
}

void ShiftHistory(const QString &folder, const std::function<void(int)> &moved)
{
    const HistoryShiftMark mark(folder);
    shiftPresent(folder, presentFiles(folder), moved);
}

bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now)
{
    const HistoryShiftMark mark(folder);
    QDir().mkpath(folder);
    // The new image1 is written whole through a temporary file first: the
    // history moves up only then, and an image1 that could not move up is
    // never replaced.
    const QString first = HistoryFile(folder, 1);
    if (!CopyWholeFile(item, first, {}, [&] {
            ShiftHistory(folder);
            return !QFile::exists(first);
        }))
        return false;
    // Only the file's time is set: the file is opened for reading.
    QFile f(first);
    if (f.open(QIODevice::ReadOnly))
        f.setFileTime(now, QFileDevice::FileModificationTime);
    return true;
}

ArrivalRecovery RecoverArrival(const QString &folder)
{
    const HistoryShiftMark mark(folder);
    const Stage st = findStage(folder);
    if (st.path.isEmpty())
        return ArrivalRecovery::Nothing;
    const QString first = HistoryFile(folder, 1);
    if (st.whole) {
        // Its trailer is whole: the shift is completed and it takes image1.
        finishShift(folder, st.present);
        if (!QFileInfo::exists(first) && QFile::rename(st.path, first))
            return ArrivalRecovery::Finished;
    } else if (st.size < 0 && !QFileInfo::exists(first) && QFile::rename(st.path, first)) {
        // Left by an earlier version without its stage: only a shift that went
        // all the way leaves image1 empty for it.
        return ArrivalRecovery::Finished;
    }
    // Cut off before its trailer was whole (or image1 could not be freed):
    // it goes back to the slot as it came, the history as it was.
    return backToSlot(folder, st) ? ArrivalRecovery::BackInSlot : ArrivalRecovery::Kept;
}

bool AcceptArrival(const QString &folder, const QByteArray &trailer, const ArrivalWatch &watch)
{
    const HistoryShiftMark mark(folder);
    const auto step = [&](ArrivalStep s, int index = 0) {
        if (watch)
            watch(s, index);
    };
    // One that an earlier run left under way is finished first, never dropped.
    RecoverArrival(folder);
    const QString slot = HistoryFile(folder, kHistorySize + 1);
    const QString first = HistoryFile(folder, 1);
    if (!QFileInfo(slot).isFile() || !findStage(folder).path.isEmpty())
        return false;
    // The arrival itself moves (no second copy on the disk): only its trailer
    // needs room.
    Stage st;
    st.size = QFileInfo(slot).size();
    st.present = presentFiles(folder);
    st.path = stageName(folder, false, st.size, st.present);
    step(ArrivalStep::Ready);
    if (!QFile::rename(slot, st.path))
        return false;
    step(ArrivalStep::MovedOut);
    const auto putBack = [&] {
        backToSlot(folder, st);
        return false;
    };
    if (!AppendWholeTail(st.path, trailer))
        return putBack();
    syncFile(st.path);
    step(ArrivalStep::TrailerWritten);
    const QString whole = stageName(folder, true, st.size, st.present);
    if (!QFile::rename(st.path, whole))
        return putBack();
    st.path = whole;
    step(ArrivalStep::Whole);
    shiftPresent(folder, st.present, [&](int from) { step(ArrivalStep::Shifting, from); });
    step(ArrivalStep::Shifted);
    if (QFileInfo::exists(first) || !QFile::rename(whole, first))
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
