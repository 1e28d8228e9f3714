#include "filesave.h"

#include <QSaveFile>

bool CommitWholeFile(QSaveFile &file)
{
    // QSaveFile buffers its writes: a disk that fills up shows only when the
    // buffer is flushed, and commit() alone would rename a short file over
    // the target.
    if (!file.isOpen() || file.error() != QFileDevice::NoError || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();   // the temporary file goes with the QSaveFile
        return false;
    }
    return file.commit();
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return CommitWholeFile(f);
}
