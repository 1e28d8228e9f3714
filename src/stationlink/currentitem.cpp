/*
 * Remembers what the last successful upload sent, so that an unchanged item need not go out again.
 * ServerItem::upload keeps a hash of the uploaded file and one of the item it stands for; holds
 * compares both with the files on disk, and ensure uploads only when they differ. SendTextItem
 * writes its message to a slot file and sends that through the same upload.
 */
#include "currentitem.h"

#include "textitem.h"
#include "services/appstate.h"
#include "services/net.h"
#include "services/upload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace stationlink {

namespace {
QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}
} // namespace

bool ServerItem::upload(AppState &app, const QString &path, const QString &shownAs)
{
    const bool before = app.UploadFailed;
    // Cleared so that the flag tells this upload's outcome alone; an earlier failure is put back
    // below.
    app.UploadFailed = false;
    UploadCurrentItem(app, path);
    const bool ok = !app.UploadFailed;
    app.UploadFailed = app.UploadFailed || before;
    m_hash = ok ? hashOf(path) : QByteArray();
    m_itemHash = ok && !shownAs.isEmpty() && shownAs != path ? hashOf(shownAs) : m_hash;
    return ok;
}

bool ServerItem::holds(const AppState &app, const QString &path) const
{
    // An unreadable file also hashes to empty, so without this check two missing files would count
    // as a match.
    if (m_hash.isEmpty())
        return false;
    // Every current-item upload first replaces imgTxTemp, so a copy that no
    // longer matches means someone else uploaded since.
    return hashOf(path) == m_itemHash && hashOf(app.dataPath(QStringLiteral("imgTxTemp"))) == m_hash;
}

bool ServerItem::ensure(AppState &app, const QString &path)
{
    return holds(app, path) || upload(app, path);
}

TextSend SendTextItem(AppState &app, ServerItem &server, const QString &fontSpec, const QString &message)
{
    if (message.isEmpty())
        return TextSend::Empty;
    const QString slot = QDir(app.dataPath(QStringLiteral("Last30Rx"))).filePath(QStringLiteral("image31"));
    QDir().mkpath(QFileInfo(slot).path());
    QFile::remove(slot);
    net::pumpEvents();
    QFile f(slot);
    const QByteArray item = BuildTextItem(fontSpec, message);
    if (!f.open(QIODevice::WriteOnly) || f.write(item) != item.size()) {
        app.UploadFailed = true;
        return TextSend::Failed;
    }
    // Flushes the item to disk before it is uploaded and hashed.
    f.close();
    return server.upload(app, slot) ? TextSend::Ready : TextSend::Failed;
}

} // namespace stationlink
