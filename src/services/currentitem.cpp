#include "currentitem.h"

#include "services/appstate.h"
#include "services/net.h"
#include "services/picturework.h"
#include "services/upload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <time.h>

QByteArray FileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

FileStamp StampOf(const QString &path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

FileStamp SettledStampOf(const QString &path)
{
    const FileStamp stamp = StampOf(path);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 settled = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - 100000000;
    return stamp.modifiedNs < settled && stamp.changedNs < settled ? stamp : FileStamp();
}

flow::Task<bool> ServerItem::upload(AppState &app, QString path, QString shownAs)
{
    const bool before = app.uploadFailed();
    app.setUploadFailed(false);
    // Until this upload has ended, the server holds no item this program
    // knows: a failure leaves it holding nothing known.
    forget();
    co_await UploadCurrentItem(app, path);
    const bool ok = !app.uploadFailed();
    app.setUploadFailed(app.uploadFailed() || before);
    QByteArray hash, itemHash;
    FileStamp tempStamp, itemStamp;
    if (ok) {
        // Hashing a photo of tens of megabytes is picture-sized work.
        const QString item = !shownAs.isEmpty() ? shownAs : path;
        const QString temp = app.dataPath(QStringLiteral("imgTxTemp"));
        co_await RunPictureWork([&] {
            tempStamp = SettledStampOf(temp);
            itemStamp = SettledStampOf(item);
            hash = FileHash(path);
            itemHash = item != path ? FileHash(item) : hash;
        });
    }
    m_hash = hash;
    m_itemHash = itemHash;
    m_tempStamp = tempStamp;
    m_itemStamp = itemStamp;
    co_return ok;
}

bool ServerItem::holds(const AppState &app, const QString &path) const
{
    if (m_hash.isEmpty())
        return false;
    // Every current-item upload first replaces imgTxTemp, so a copy that no
    // longer matches means someone else uploaded since. Files untouched
    // since they were hashed are not read again.
    const QString temp = app.dataPath(QStringLiteral("imgTxTemp"));
    const FileStamp itemNow = StampOf(path), tempNow = StampOf(temp);
    if (!itemNow.isNull() && itemNow == m_itemStamp && !tempNow.isNull() && tempNow == m_tempStamp)
        return true;
    return FileHash(path) == m_itemHash && FileHash(temp) == m_hash;
}

flow::Task<bool> ServerItem::ensure(AppState &app, QString path)
{
    if (holdsUnchanged(app, path))
        co_return true;
    if (!m_hash.isEmpty()) {
        // Files touched since they were hashed are read again, on a picture
        // thread: a camera's photo takes a tenth of a second.
        const QString temp = app.dataPath(QStringLiteral("imgTxTemp"));
        const QByteArray itemHash = m_itemHash, hash = m_hash;
        bool same = false;
        co_await RunPictureWork([&] { same = FileHash(path) == itemHash && FileHash(temp) == hash; });
        if (same && m_itemHash == itemHash && m_hash == hash)
            co_return true;
    }
    co_return co_await upload(app, path);
}

bool ServerItem::holdsUnchanged(const AppState &app, const QString &path) const
{
    if (m_hash.isEmpty())
        return false;
    const QString temp = app.dataPath(QStringLiteral("imgTxTemp"));
    const FileStamp itemNow = StampOf(path), tempNow = StampOf(temp);
    return !itemNow.isNull() && itemNow == m_itemStamp && !tempNow.isNull() && tempNow == m_tempStamp;
}
