#pragma once
// The program's record of the FTP servers' TLS (net::FtpTlsMemory): the
// servers that took TLS at a login are kept in the data folder
// (FtpTlsServers.lst, one "host:port" a line), so that a later login to one
// of them without TLS is refused; a login in clear text is told on the status
// panel once per server and run. AppState owns the one record.

#include "net.h"

#include <QSet>
#include <QString>
#include <QStringList>

class AppState;

class FtpTlsRecord : public net::FtpTlsMemory {
public:
    explicit FtpTlsRecord(const AppState &app) : m_app(app) {}

    bool hadTls(const QString &server) override;
    void tlsUsed(const QString &server) override;
    void clearTextUsed(const QString &server) override;
    void downgradeRefused(const QString &server, const QString &message) override;

    QString filePath() const;
    // The notice of a login in clear text.
    static QString clearTextNotice(const AppState &app, const QString &server);

private:
    QStringList servers() const;

    const AppState &m_app;
    QSet<QString> m_told;
};
