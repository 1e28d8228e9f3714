#include "currentitem.h"

#include "services/appstate.h"
#include "services/net.h"
#include "services/picturework.h"
#include "services/upload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray FileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

bool ServerItem::upload(AppState &app, const QString &path, const QString &shownAs)
{
    const bool before = app.uploadFailed();
    app.setUploadFailed(false);
    UploadCurrentItem(app, path);
    const bool ok = !app.uploadFailed();
    app.setUploadFailed(app.uploadFailed() || before);
    QByteArray hash, itemHash;
    if (ok) {
        // Hashing a photo of tens of megabytes is picture-sized work.
        RunPictureWork([&] {
            hash = FileHash(path);
            itemHash = !shownAs.isEmpty() && shownAs != path ? FileHash(shownAs) : hash;
        });
    }
    m_hash = hash;
    m_itemHash = itemHash;
    return ok;
}

bool ServerItem::holds(const AppState &app, const QString &path) const
{
    if (m_hash.isEmpty())
        return false;
    // Every current-item upload first replaces imgTxTemp, so a copy that no
    // longer matches means someone else uploaded since.
    return FileHash(path) == m_itemHash && FileHash(app.dataPath(QStringLiteral("imgTxTemp"))) == m_hash;
}

bool ServerItem::ensure(AppState &app, const QString &path)
{
    return holds(app, path) || upload(app, path);
}
