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
// one place. `pump` runs after each rename (pending events).
void ShiftHistory(const QString &folder, const std::function<void()> &pump = {});

// Sent items: copies `item` (the upload's copy of the current item) to a
// temporary file in the folder, shifts the history once the copy is whole,
// then makes it image1 with `now` as its last-write time. False when the copy
// could not be written (a full disk): the history is then as it was.
bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now,
                 const std::function<void()> &pump = {});

// Received items: moves the arrival slot image31 to a temporary file in the
// folder (a rename, no copy) and appends `trailer` there, so that only the
// trailer needs room on the disk; shifts the history once that item is whole
// and makes it image1. False when the slot is missing, the trailer could not
// be written, or image1 could not move up: the history is then as it was and
// the slot holds the arrival as it came.
bool AcceptArrival(const QString &folder, const QByteArray &trailer = {},
                   const std::function<void()> &pump = {});

QString HistoryFile(const QString &folder, int index);

// True while ShiftHistory, AddSentItem or AcceptArrival runs on the folder:
// a window that pumps events inside one must not rename history files.
bool HistoryShiftRunning(const QString &folder);

// The trailer line appended after a received picture: "***" + callsign +
// "-TALVO-*" + signal report + "*" + date + CR LF, in Windows-1252.
QByteArray TrailerLine(const QString &callsign, const QString &signalReport, const QString &date);
// The display date of trailers and captions (TrailerDate) and its reader
// are in services/filekind.h, beside the trailer reader.

} // namespace stationlink
