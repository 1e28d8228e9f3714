#pragma once
// The program's record of the FTP servers' TLS (net::FtpTlsMemory): the
// servers that took TLS at a login are kept in the data folder
// (FtpTlsServers.lst, one "host:port" a line), so that a later login to one
// of them without TLS is refused; a login in clear text is told on the status
// panel once per server and run. The record fails closed: while it cannot be
// read, or cannot be written at the moment of the login (a server that took
// TLS in an earlier run may then be missing from it), no login in clear text
// happens and the panel says why. AppState owns the one record.

#include "net.h"

#include <QSet>
#include <QString>
#include <QStringList>

class AppState;

// Language texts of the FTP logins' TLS.
constexpr int kTextFtpProtRefused = 223;        // *** is the server
constexpr int kTextFtpTlsRecordUnreadable = 224; // *** is the record's path
constexpr int kTextFtpTlsRecordUnwritable = 225; // *** is the record's path

class FtpTlsRecord : public net::FtpTlsMemory {
public:
    explicit FtpTlsRecord(const AppState &app) : m_app(app) {}

    bool hadTls(const QString &server) override;
    void tlsUsed(const QString &server) override;
    void clearTextUsed(const QString &server) override;
    bool recordFault(QString *message) override;
    QString protRefusedMessage(const QString &server) override;
    QString refusedNowMessage(const QString &server) override;
    QString brokenLoginMessage(const QString &server, Break why) override;
    void downgradeRefused(const QString &server, const QString &message) override;

    QString filePath() const;
    // The notice of a login in clear text.
    static QString clearTextNotice(const AppState &app, const QString &server);

private:
    enum class Lookup { Found, NotFound, Unreadable };
    // Reads the whole file, however long (an absent file holds no server).
    Lookup find(const QString &server) const;
    // Adds the servers waiting in m_unsaved to the file; true when they are
    // all in it.
    bool saveUnsaved();
    // Writes the record anew with `added` after its lines, through a
    // temporary file beside it. keep false: a trial, the temporary is dropped
    // once every byte is written and flushed. True when the writing went
    // through.
    bool writeRecord(const QStringList &added, bool keep);

    const AppState &m_app;
    QSet<QString> m_told;
    QStringList m_unsaved;   // took TLS, not yet written to the file
};
