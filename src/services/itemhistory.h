#pragma once
// The item histories: a folder holding image1 (newest) to image30, files
// without extension. Last30Tx keeps the announced items, Last30Rx the received
// ones with image31 as the arrival slot.

#include "services/filekind.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace stationlink {

constexpr int kHistorySize = 30;

// Makes room for a new image1: deletes image30 and renames image<i> to
// image<i+1> for i = 29 down to 1. A missing file is skipped, so a gap moves up
// one place. `moved`, when given, is told each file moved (its old index); no
// events run inside the shift.
void ShiftHistory(const QString &folder, const std::function<void(int from)> &moved = {});

// The steps of an item on its way into a history, in their order: about to
// start; (an arrival) out of the slot; its trailer (an arrival) or its copy (a
// sent item) written and synced, not yet named whole; named whole; after each
// file the shift moved (`Shifting`, index: its old number); the shift done
// (just before it takes image1).
enum class HistoryStep { Ready, MovedOut, Written, Whole, Shifting, Shifted };
using HistoryWatch = std::function<void(HistoryStep step, int index)>;

// What the recovery of a history found: nothing under way, an item finished
// (image1 now), an arrival put back in its slot, an arrival set aside as it
// was (".image1.kept-...") because a newer one fills the slot, or an item that
// could not be finished and stays under its temporary name.
enum class HistoryRecovery { Nothing, Finished, BackInSlot, SetAside, Kept };

// An item on its way into a history keeps a temporary name that tells its
// stage, its size and the history's files before the shift, so that one cut
// off at any step (a crash, a kill) is finished or undone by the next start
// or the next item for that history; it is never deleted unread.

// Sent items: copies `item` (the upload's copy of the current item) whole to
// its temporary name in the folder, shifts the history, then makes it image1
// with `now` as its last-write time. False when the copy could not be written
// (a full disk): the history is then as it was. One that an earlier run left
// under way is finished first. `watch` is told each step as it is done.
bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now,
                 const HistoryWatch &watch = {});

// At start-up, before anything reads the sent history: a sent item that an
// earlier run left under way completes its shift and becomes image1.
HistoryRecovery RecoverSentItem(const QString &folder);

// Received items: moves the arrival slot image31 to a temporary file in the
// folder (a rename, no copy) and appends `trailer` there, so that only the
// trailer needs room on the disk; shifts the history once that item is whole
// and makes it image1. False when the slot is missing, the trailer could not
// be written, or image1 could not move up: the history is then as it was and
// the slot holds the arrival as it came. One that an earlier run left under
// way is finished first.
bool AcceptArrival(const QString &folder, const QByteArray &trailer = {}, const HistoryWatch &watch = {});

// At start-up, before anything reads the history: an arrival that an earlier
// run left under way is finished (once its trailer was whole: the shift is
// completed and the item made image1) or put back in the slot image31 as it
// came (its trailer not yet whole); when a newer arrival fills the slot, it is
// set aside under a name of its own instead, so that it blocks no later one.
// The history then has no gap the arrival made, and the arrival is never
// deleted.
HistoryRecovery RecoverArrival(const QString &folder);

// The numbers present as a bit mask (bit i - 1 for image<i>), as the name of
// an item under way records them, and back.
quint32 HistoryMask(const QList<int> &present);
QList<int> HistoryFilesOfMask(quint32 mask);

// The moves that complete a shift of a numbered history (1 .. 30, the top
// one dropped) which was cut off anywhere: `before` the numbers present when
// it began, `now` those present now. The top file is removed first when
// `removeTop`, then each number in `moves` is moved one up, in that order.
// For the folders here and for a published board alike.
struct ShiftCompletion {
    bool removeTop = false;
    QList<int> moves;
};
ShiftCompletion PlanShiftCompletion(const QList<int> &before, const QList<int> &now);

QString HistoryFile(const QString &folder, int index);

// True while ShiftHistory, AddSentItem or AcceptArrival runs on the folder
// (on any thread): a window whose events run meanwhile must not rename
// history files.
bool HistoryShiftRunning(const QString &folder);

// Marks the folder as shifting for as long as it lives (a caller that hands
// the work to another thread marks it before and clears it after the wait).
class HistoryShiftMark {
public:
    explicit HistoryShiftMark(const QString &folder);
    ~HistoryShiftMark();
    HistoryShiftMark(const HistoryShiftMark &) = delete;
    HistoryShiftMark &operator=(const HistoryShiftMark &) = delete;

private:
    QString m_key;
};

// The trailer line appended after a received picture: "***" + callsign +
// "-TALVO-*" + signal report + "*" + date + CR LF, in Windows-1252.
QByteArray TrailerLine(const QString &callsign, const QString &signalReport, const QString &date);
// The display date of trailers and captions (TrailerDate) and its reader
// are in services/filekind.h, beside the trailer reader.

} // namespace stationlink
