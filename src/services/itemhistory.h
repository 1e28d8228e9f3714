#pragma once
// The item histories: a folder holding image1 (newest) to image30, files
// without extension. Last30Tx keeps the announced items, Last30Rx the received
// ones with image31 as the arrival slot.

#include "services/filekind.h"
#include <QDateTime>
#include <QString>
#include <functional>

namespace stationlink {

constexpr int kHistorySize = 30;

// Makes room for a new image1: deletes image30 and renames image<i> to
// image<i+1> for i = 29 down to 1. A missing file is skipped, so a gap moves up
// one place. `moved`, when given, is told each file moved (its old index); no
// events run inside the shift.
void ShiftHistory(const QString &folder, const std::function<void(int from)> &moved = {});

// Sent items: copies `item` (the upload's copy of the current item) to a
// temporary file in the folder, shifts the history once the copy is whole,
// then makes it image1 with `now` as its last-write time. False when the copy
// could not be written (a full disk): the history is then as it was.
bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now);

// The steps of an arrival, in their order: about to leave the slot, out of
// it, its trailer written, named whole, after each file the shift moved
// (`Shifting`, index: its old number), the shift done (just before it takes
// image1).
enum class ArrivalStep { Ready, MovedOut, TrailerWritten, Whole, Shifting, Shifted };
using ArrivalWatch = std::function<void(ArrivalStep step, int index)>;

// Received items: moves the arrival slot image31 to a temporary file in the
// folder (a rename, no copy) and appends `trailer` there, so that only the
// trailer needs room on the disk; shifts the history once that item is whole
// and makes it image1. False when the slot is missing, the trailer could not
// be written, or image1 could not move up: the history is then as it was and
// the slot holds the arrival as it came.
// The arrival's temporary name tells its stage, its size and the history's
// files before the shift, so that an arrival cut off at any step is finished
// or put back at the next start (RecoverArrival); one that an earlier run
// left under way is finished first. `watch` is told each step as it is done.
bool AcceptArrival(const QString &folder, const QByteArray &trailer = {}, const ArrivalWatch &watch = {});

// At start-up, before anything reads the history: an arrival that an earlier
// run left under way is finished (once its trailer was whole: the shift is
// completed and the item made image1) or put back in the slot image31 as it
// came (its trailer not yet whole). The history then has no gap the arrival
// made, and the arrival is never deleted.
enum class ArrivalRecovery { Nothing, Finished, BackInSlot, Kept };
ArrivalRecovery RecoverArrival(const QString &folder);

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
