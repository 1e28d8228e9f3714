#pragma once
// Files are replaced whole or not at all. The bytes go to a temporary file
// beside the target; every write, the final flush and the rename are checked,
// and only a complete file takes the target's place. On any failure (a full
// disk, a file-size limit, a vanished folder) the target keeps what it held,
// or stays absent, and the caller is told.

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writes `bytes` as the whole file. ownerOnly creates it readable and writable
// by its owner only (0600).
bool WriteWholeFile(const QString &path, const QByteArray &bytes, bool ownerOnly = false);

// Finishes an open QSaveFile: true only when every write and the flush went
// through and the file replaced its target; otherwise the writing is
// cancelled and the target left as it was.
bool CommitWholeFile(QSaveFile &file);
