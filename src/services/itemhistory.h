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

// Sent items: shifts the history, copies `item` (the upload's copy of the
// current item) as image1 and gives it `now` as its last-write time. False when
// the copy failed (the history is shifted all the same).
bool AddSentItem(const QString &folder, const QString &item, const QDateTime &now,
                 const std::function<void()> &pump = {});

// Received items: shifts the history and renames the arrival slot image31 to
// image1. False when the arrival slot is missing or cannot be renamed; the
// caller then takes the failure path and must not write a trailer.
bool AcceptArrival(const QString &folder, const std::function<void()> &pump = {});

QString HistoryFile(const QString &folder, int index);

// True while ShiftHistory, AddSentItem or AcceptArrival runs on the folder:
// a window that pumps events inside one must not rename history files.
bool HistoryShiftRunning(const QString &folder);

// The trailer line appended after a received picture: "***" + callsign +
// "-TALVO-*" + signal report + "*" + date + CR LF, in Windows-1252.
QByteArray TrailerLine(const QString &callsign, const QString &signalReport, const QString &date);
// The display date of trailers and captions (TrailerDate) and its reader
// are in services/filekind.h, beside the trailer reader.
bool AppendTrailer(const QString &path, const QByteArray &line);

} // namespace stationlink
