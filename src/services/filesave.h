#pragma once
// Files are replaced whole or not at all. The bytes go to a temporary file
// beside the target; every write, the final flush and the rename are checked,
// and only a complete file takes the target's place. On any failure (a full
// disk, a file-size limit, a vanished folder) the target keeps what it held,
// or stays absent, and the caller is told.

#include "flow.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QSaveFile;

// Writes `bytes` as the whole file. ownerOnly creates it readable and writable
// by its owner only (0600).
bool WriteWholeFile(const QString &path, const QByteArray &bytes, bool ownerOnly = false);

// Finishes an open QSaveFile: true only when every write and the flush went
// through and the file replaced its target; otherwise the writing is
// cancelled and the target left as it was.
bool CommitWholeFile(QSaveFile &file);

// Copies the file `source` to `target` through a temporary file beside the
// target, with `tail` written after the source's last byte. `beforeReplace`,
// when given, runs once every byte is written and flushed, just before the
// copy takes the target's place; when it returns false the copy is dropped.
// False, with the target as it was, when the source cannot be read or any
// write fails.
bool CopyWholeFile(const QString &source, const QString &target, const QByteArray &tail = {},
                   const std::function<bool()> &beforeReplace = {});

// Appends `tail` to the existing file `path` in place: only the tail needs
// room on the disk. False when the file cannot be opened or any write or the
// flush fails; the file is then cut back to its old length, as it was.
bool AppendWholeTail(const QString &path, const QByteArray &tail);

// Tells `watch` the path of each file that CopyWholeFile or AppendWholeTail
// writes, on the thread that writes it, as the writing begins (the tests see
// there which thread wrote an item's file). An empty watch ends it.
void WatchItemWrites(std::function<void(const QString &path)> watch);

// Files of the data folder that are never reached through a link: a path
// whose last part is a symbolic link, a device, a pipe or a folder is neither
// read nor replaced (what it points to stays untouched). `error`, when given,
// receives the errno of a failure (ELOOP for such a path).

// Reads the regular file `path` whole. False when it is absent (ENOENT),
// not a regular file or cannot be read.
bool ReadRegularFile(const QString &path, QByteArray *bytes, int *error = nullptr);

// Replaces the regular file `path` (or creates it) with `bytes`: a temporary
// file beside it is written, synced and renamed over it, and the file is then
// read back; true only when it holds `bytes`. A link in its place is refused,
// not followed. On failure the old file stays as it was.
bool ReplaceRegularFile(const QString &path, const QByteArray &bytes, int *error = nullptr);

// Creates the empty regular file `path` (0600) unless it exists. An empty
// file needs no room for its contents: it can still be made on a full disk.
bool CreateEmptyFile(const QString &path, int *error = nullptr);

// True for the errors of a disk without room (a full disk, a quota, a size
// limit).
bool IsNoRoomError(int error);


// Removes what saves cut off by a kill or a crash left in `folder`: a save's
// temporary file is named after its target with "." and six letters or
// digits ("Talvo.cfg.a1B2c3"). Only such files of the names `targets` match
// (wildcards: "CQ*.jpg"), and only those last written before `olderThan`: a
// save that runs now keeps its file. Returns the names removed.
QStringList RemoveSaveLeftovers(const QString &folder, const QStringList &targets, const QDateTime &olderThan);

// Runs `work` (the writing of an item's file with its sync: a history or
// archive copy, an arrival's trailer and shift) on a worker thread; the flow
// goes on when it is done (flow.h). One piece runs at a time: a write handed
// over while another waits is done after it. Without an application object,
// or off the window's thread, the work runs where it is called.
flow::Task<void> RunFileWork(std::function<void()> work);
