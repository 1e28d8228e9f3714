#include "itemhistory.h"

#include "services/ansi.h"
#include "services/filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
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

// An item on its way to image1 (an arrival from the slot, a sent item's copy)
// is named by its stage; its name carries its size (an arrival's as it came)
// and the history files that existed before the shift (a bit mask), so that
// a run cut off at any step is finished by the next one without any other
// file (a disk filled by the arrival and its trailer has no room for one).
//   .image1.arriving-<size>-<mask>  an arrival out of the slot; its trailer may be part-written
//   .image1.whole-<size>-<mask>     its trailer or its copy whole; the shift may be under way
//   .image1.kept-<size>-<mask>[-n]  an arrival that could not go back to a
//                                   slot filled meanwhile, set aside as it was
//                                   (neither the history nor its recovery
//                                   looks at it)
const QLatin1String kArriving(".image1.arriving");
const QLatin1String kWhole(".image1.whole");
const QLatin1String kKept(".image1.kept");

struct Stage {
    QString path;            // empty: none
    bool whole = false;
    qint64 size = -1;        // -1: not known (a file of an earlier version)
    QList<int> present;
};

QString stageName(const QString &folder, bool whole, qint64 size, const QList<int> &present)
{
    return QDir(folder).filePath(QStringLiteral("%1-%2-%3")
                                     .arg(whole ? kWhole : kArriving)
                                     .arg(size)
                                     .arg(HistoryMask(present), 0, 16));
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
        st.present = HistoryFilesOfMask(mask);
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

// Completes a shift over `present` that was cut off at any point.
void finishShift(const QString &folder, const QList<int> &present)
{
    const ShiftCompletion plan = PlanShiftCompletion(present, presentFiles(folder));
    if (plan.removeTop)
        QFile::remove(HistoryFile(folder, kHistorySize));
    for (int from : plan.moves)
        QFile::rename(HistoryFile(folder, from), HistoryFile(folder, from + 1));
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

// An arrival whose slot is taken by a newer one is set aside byte for byte
// under a name of its own (the first one free), so that it blocks no later
// arrival and stays on the disk for the operator.
bool setAside(const QString &folder, const Stage &st)
{
    const QString name = QFileInfo(st.path).fileName();
    const qsizetype dash = name.indexOf(u'-');
    const QString stem = QDir(folder).filePath(kKept + (dash < 0 ? QString() : name.mid(dash)));
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
        if (!QFileInfo::exists(aside) && QFile::rename(st.path, aside))
            return true;
    }
    return false;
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

quint32 HistoryMask(const QList<int> &present)
{
    quint32 mask = 0;
    for (int i : present)
        if (i >= 1 && i <= kHistorySize)
            mask |= 1u << (i - 1);
    return mask;
}

QList<int> HistoryFilesOfMask(quint32 mask)
{
    QList<int> present;
    for (int i = 1; i <= kHistorySize; ++i)
        if (mask & (1u << (i - 1)))
            present << i;
    return present;
}

ShiftCompletion PlanShiftCompletion(const QList<int> &before, const QList<int> &now)
{
    // Moves go from the top down, so the file at `i` has moved exactly when
    // its place is empty or has been refilled from below; the one ambiguous
    // place is the top one (the old file, or the one below moved up), told
    // apart by counting.
    QList<int> movable = before;
    movable.removeAll(kHistorySize);
    QSet<int> there(now.cbegin(), now.cend());
    const int below = int(there.size()) - (there.contains(kHistorySize) ? 1 : 0);
    // Until the file below the top has moved, the files below the top are all
    // still there.
    const bool topMoved = movable.contains(kHistorySize - 1) && below < movable.size();
    ShiftCompletion plan;
    plan.removeTop = !topMoved && there.contains(kHistorySize);
    if (plan.removeTop)
        there.remove(kHistorySize);
    for (auto it = movable.crbegin(); it != movable.crend(); ++it) {
        if (there.contains(*it) && !there.contains(*it + 1)) {
            plan.moves << *it;
            there.remove(*it);
            there.insert(*it + 1);
        }
    }
    return plan;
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

namespace {
// Finishes what an earlier run left under way in the folder: an item named
// whole completes its shift and takes image1; an arrival cut off before it was
// whole goes back to the slot (`slot`: the history has one). Nothing is ever
// deleted: what cannot be finished stays under its name.
HistoryRecovery recoverStage(const QString &folder, bool slot)
{
    const Stage st = findStage(folder);
    if (st.path.isEmpty())
        return HistoryRecovery::Nothing;
    const QString first = HistoryFile(folder, 1);
    if (st.whole) {
        // It is whole: the shift is completed and it takes image1.
        finishShift(folder, st.present);
        if (!QFileInfo::exists(first) && QFile::rename(st.path, first))
            return HistoryRecovery::Finished;
    } else if (slot && st.size < 0 && !QFileInfo::exists(first) && QFile::rename(st.path, first)) {
        // Left by an earlier version without its stage: only a shift that went
        // all the way leaves image1 empty for it.
        return HistoryRecovery::Finished;
    }
    // Cut off before its trailer was whole (or image1 could not be freed):
    // an arrival goes back to the slot as it came, the history as it was, or
    // is set aside when a newer one fills the slot; a sent item (no slot)
    // stays under its name.
    if (!slot)
        return HistoryRecovery::Kept;
    if (backToSlot(folder, st))
        return HistoryRecovery::BackInSlot;
    return setAside(folder, st) ? HistoryRecovery::SetAside : HistoryRecovery::Kept;
}

// The shift that makes room for the whole item at `st.path` (whose name
// records the files below), then its rename to image1. False, the item
// staying under its name, when image1 could not move up.
bool shiftAndTake(const QString &folder, const Stage &st, const HistoryWatch &watch)
{
    const auto step = [&](HistoryStep s, int index = 0) {
        if (watch)
            watch(s, index);
    };
    const QString first = HistoryFile(folder, 1);
    shiftPresent(folder, st.present, [&](int from) { step(HistoryStep::Shifting, from); });
    step(HistoryStep::Shifted);
    return !QFileInfo::exists(first) && QFile::rename(st.path, first);
}
} // namespace

bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now, const HistoryWatch &watch)
{
    const HistoryShiftMark mark(folder);
    const auto step = [&](HistoryStep s) {
        if (watch)
            watch(s, 0);
    };
    QDir().mkpath(folder);
    // One that an earlier run left under way is finished first, never dropped.
    recoverStage(folder, false);
    if (!findStage(folder).path.isEmpty())
        return false;
    // The copy is written whole under the name that records the history's
    // files before the shift: from then on a run cut off anywhere is
    // completed by the next one (RecoverSentItem), and the history moves up
    // only once the copy is whole.
    Stage st;
    st.whole = true;
    st.size = QFileInfo(item).size();
    st.present = presentFiles(folder);
    st.path = stageName(folder, true, st.size, st.present);
    step(HistoryStep::Ready);
    if (!CopyWholeFile(item, st.path, {}, [&] {
            step(HistoryStep::Written);
            return true;
        }))
        return false;
    // Only the file's time is set: the file is opened for reading.
    {
        QFile f(st.path);
        if (f.open(QIODevice::ReadOnly))
            f.setFileTime(now, QFileDevice::FileModificationTime);
    }
    step(HistoryStep::Whole);
    if (shiftAndTake(folder, st, watch))
        return true;
    // image1 could not move up: the copy is dropped (the item itself is
    // still where it came from) and the history is as the shift left it.
    QFile::remove(st.path);
    return false;
}

HistoryRecovery RecoverArrival(const QString &folder)
{
    const HistoryShiftMark mark(folder);
    return recoverStage(folder, true);
}

HistoryRecovery RecoverSentItem(const QString &folder)
{
    const HistoryShiftMark mark(folder);
    return recoverStage(folder, false);
}

bool AcceptArrival(const QString &folder, const QByteArray &trailer, const HistoryWatch &watch)
{
    const HistoryShiftMark mark(folder);
    const auto step = [&](HistoryStep s, int index = 0) {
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
    step(HistoryStep::Ready);
    if (!QFile::rename(slot, st.path))
        return false;
    step(HistoryStep::MovedOut);
    const auto putBack = [&] {
        backToSlot(folder, st);
        return false;
    };
    if (!AppendWholeTail(st.path, trailer))
        return putBack();
    syncFile(st.path);
    step(HistoryStep::Written);
    const QString whole = stageName(folder, true, st.size, st.present);
    if (!QFile::rename(st.path, whole))
        return putBack();
    st.path = whole;
    step(HistoryStep::Whole);
    if (!shiftAndTake(folder, st, watch))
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
