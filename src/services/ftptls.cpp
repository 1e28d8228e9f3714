#include "ftptls.h"

#include "appstate.h"
#include "filesave.h"
#include "language.h"

#include <QDebug>
#include <QFile>

namespace {
const qint64 kMaxFileBytes = 64 * 1024;   // far more servers than anyone uses
}

QString FtpTlsRecord::filePath() const
{
    return m_app.dataPath(QStringLiteral("FtpTlsServers.lst"));
}

QString FtpTlsRecord::clearTextNotice(const AppState &app, const QString &server)
{
    return QStringLiteral("  ") + LanguageText(app, kTextFtpClearText, {server}) + QStringLiteral("  ");
}

// The file is read afresh for every question: it is small, logins are few,
// and the data folder may change under a running program (the tests' does).
QStringList FtpTlsRecord::servers() const
{
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &line : f.read(kMaxFileBytes).split('\n')) {
        const QString server = QString::fromUtf8(line).trimmed().toLower();
        if (!server.isEmpty())
            out << server;
    }
    return out;
}

bool FtpTlsRecord::hadTls(const QString &server)
{
    return servers().contains(server.toLower());
}

void FtpTlsRecord::tlsUsed(const QString &server)
{
    QStringList known = servers();
    if (known.contains(server.toLower()))
        return;
    known << server.toLower();
    if (!WriteWholeFile(filePath(), (known.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()))
        qWarning().noquote() << "Talvo: cannot write" << filePath() << "- the TLS of" << server
                             << "is not remembered";
}

void FtpTlsRecord::clearTextUsed(const QString &server)
{
    if (m_told.contains(server.toLower()))
        return;
    m_told.insert(server.toLower());
    m_app.statusNotice(clearTextNotice(m_app, server), true);
}

void FtpTlsRecord::downgradeRefused(const QString &server, const QString &)
{
    m_app.statusNotice(QStringLiteral("  ") + LanguageText(m_app, kTextFtpTlsRefusedNow, {server}) + QStringLiteral("  "),
                       true);
}
