#include "currentitem.h"

#include "services/appstate.h"
#include "services/net.h"
#include "services/upload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool ServerItem::upload(AppState &app, const QString &path)
{
    const bool before = app.uploadFailed();
    app.setUploadFailed(false);
    UploadCurrentItem(app, path);
    const bool ok = !app.uploadFailed();
    app.setUploadFailed(app.uploadFailed() || before);
    m_hash = ok ? hashOf(path) : QByteArray();
    return ok;
}

bool ServerItem::holds(const AppState &app, const QString &path) const
{
    if (m_hash.isEmpty())
        return false;
    // Every current-item upload first replaces imgTxTemp, so a copy that no
    // longer matches means someone else uploaded since.
    return hashOf(path) == m_hash && hashOf(app.dataPath(QStringLiteral("imgTxTemp"))) == m_hash;
}

bool ServerItem::ensure(AppState &app, const QString &path)
{
    return holds(app, path) || upload(app, path);
}
