#pragma once
// What the station's web space holds as its current item (Talvo/image1), as
// far as this program knows, and the transmit-side uploads that change it.

#include "flow.h"

#include <QByteArray>
#include <QString>

class AppState;

// The SHA-256 of a file's bytes; empty when it cannot be read. A camera's
// photo takes a tenth of a second: not for the window's thread.
QByteArray FileHash(const QString &path);

// What tells a file apart from any file written since under its name,
// without reading it: its device and inode (a file replaced through a
// rename has another), size and times of change. Null when it is missing.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1, modifiedNs = 0, changedNs = 0;
    bool isNull() const { return size < 0; }
    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};
FileStamp StampOf(const QString &path);
// The same, null while the file changed less than 100 ms ago: a write in the
// same tick of the file system's clock could leave such a stamp as it is.
FileStamp SettledStampOf(const QString &path);

class ServerItem {
public:
    // Uploads `path` as the current item (UploadCurrentItem) and records it
    // when the upload succeeded; from its start until then nothing is
    // recorded, so a failed upload leaves no item the server is taken to
    // hold. UploadFailed is left as the upload set it. `shownAs` names the
    // item that the upload stands for when it differs (a picture converted
    // for the upload); holds() then answers for it. Steps of a flow.
    flow::Task<bool> upload(AppState &app, QString path, QString shownAs = QString());
    // True when the last recorded upload put exactly the bytes of `path` on
    // the server and no other upload has replaced the data folder's copy since.
    bool holds(const AppState &app, const QString &path) const;
    // Before an announcement: uploads `path` again unless the server holds it.
    // False when that upload failed.
    flow::Task<bool> ensure(AppState &app, QString path);
    // holds() from the files' stamps alone (nothing read).
    bool holdsUnchanged(const AppState &app, const QString &path) const;
    void forget()
    {
        m_hash.clear();
        m_itemHash.clear();
        m_tempStamp = m_itemStamp = FileStamp();
    }

private:
    QByteArray m_hash;       // the uploaded bytes
    QByteArray m_itemHash;   // the item they stand for
    // The working copy and the item as they were hashed: while neither has
    // changed, holds() need not read them again.
    FileStamp m_tempStamp, m_itemStamp;
};
