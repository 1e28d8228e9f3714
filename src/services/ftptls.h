#pragma once
// The program's record of the FTP servers' TLS (net::FtpTlsMemory): the
// servers that took TLS at a login are kept in the data folder
// (FtpTlsServers.lst, one "host:port" a line), so that a later login to one
// of them without TLS is refused; a login in clear text is told on the status
// panel once per server and run.
//
// What the program learns of a server stays in memory for the whole run,
// whatever the disk does. The record is only ever a regular file of the data
// folder: a link, a device or a folder in its place is neither read nor
// written through, and every write is read back. Where a server cannot be
// added to the record, an empty marker named after it is left beside the
// record (an empty file needs no room on a full disk), so that a restart
// still knows it; the write is tried again at every later login of the run
// and each failure is told. The record fails closed: while it cannot be
// read, or while neither it nor a marker could be written (a server that
// took TLS earlier may then be missing), no login in clear text happens and
// the panel says why. AppState owns the one record; the FTP sessions' threads ask
// it, so every member is guarded and notices reach the window's thread
// queued.

#include "net.h"

#include <QMutex>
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

    // The empty file that stands for `server` where the record could not
    // take it.
    QString markerPath(const QString &server) const;

private:
    enum class Lookup { Found, NotFound, Unreadable, NotAFile };
    // Reads the whole file, however long (an absent file holds no server).
    Lookup find(const QString &server) const;
    // The record's state for a login in clear text: empty when it can answer
    // and a server that took TLS could be kept, else the message that says
    // why not.
    QString fault() const;
    // Adds the servers waiting in m_unsaved to the file and drops their
    // markers; the ones it could not take get a marker. Empty when they are
    // all in the file, else the message that says why not.
    QString saveUnsaved();
    QString writeFailure(int error) const;
    void notify(const QString &message) const;

    const AppState &m_app;
    mutable QMutex m_mutex;
    QSet<QString> m_told;
    QSet<QString> m_known;   // took TLS in this run, or marked in an earlier one
    QStringList m_unsaved;   // known, not yet read back from the file
};
