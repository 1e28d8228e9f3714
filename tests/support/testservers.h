#pragma once
// Real servers for tests: an FTP server (pyftpdlib) and Apache with directory
// listings, both on free loopback ports over one fresh root folder, stopped by
// their process ids when the object goes away. A server that cannot start makes
// start() return false with a clear reason; tests then QFAIL, never pass.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestServers {
public:
    TestServers();
    ~TestServers();

    // Starts both servers. On failure, error() says why.
    bool start();
    void stop();
    // Ends the FTP server at once (a connection lost in mid-transfer); the
    // web server keeps running.
    void killFtp();
    QString error() const { return m_error; }

    QString root() const;                  // the shared root folder
    QString ftpHost() const;               // "127.0.0.1:PORT"
    QString ftpUser() const { return QStringLiteral("talvo"); }
    QString ftpPassword() const { return QStringLiteral("secret-pass"); }
    // A second login on the same FTP server whose start folder is not the
    // root: it starts in ftpHomeFolder() ("home/qq9qq" below the root).
    QString ftpHomeUser() const { return QStringLiteral("qq9qq"); }
    QString ftpHomePassword() const { return QStringLiteral("home-pass"); }
    QString ftpHomeFolder() const { return QStringLiteral("home/qq9qq"); }
    // Before start(): whether the FTP server also offers TLS (off unless
    // set), with a certificate of its own for 127.0.0.1 (ftpCertificate(),
    // PEM, for the client to trust). On a running server: whether it goes on
    // offering it; one that stops answers AUTH as a server without TLS does.
    void setFtpTls(bool offered);
    // How a running server started with TLS answers AUTH and PROT from now on.
    enum class FtpTlsMode {
        Offered,       // AUTH and PROT P taken
        Refused,       // AUTH refused, as by a server without TLS
        ProtRefused,   // AUTH taken (and the handshake made), PROT P refused
        NoHandshake,   // AUTH answered 234, then the connection closes
        PlainAfterAuth,  // AUTH answered 234 and a plain reply at once, no TLS
        DropAtPbsz,    // AUTH taken (and the login made over TLS), closed at PBSZ
    };
    void setFtpTlsMode(FtpTlsMode mode);
    QString ftpCertificate() const;
    // Before start(): a slow line to the FTP server. It moves a data
    // connection's bytes at no more than `bytesPerSecond` (only without TLS)
    // and answers each step of a login `loginReplyMs` late. 0, the default:
    // as fast as it can.
    void setFtpSlow(int bytesPerSecond, int loginReplyMs)
    {
        m_ftpSlow = bytesPerSecond;
        m_ftpLoginDelayMs = loginReplyMs;
    }
    // A running FTP server's fault from now on.
    enum class FtpFault {
        None,
        No226,    // an upload's data all taken, its "226" never sent
        NoQuit,   // QUIT never answered, the connection left open
        NoReply,  // no command after the login answered, the connection left open
    };
    void setFtpFault(FtpFault fault);
    // How each PASS reached the FTP server, in order: "USER tls" or
    // "USER clear" (never the password).
    QStringList ftpPassArrivals() const;
    // Before start(): a slow web server. It sends each answer at no more
    // than `kibPerSecond` KiB a second (each answer on its own, however many
    // run at once). 0, the default: as fast as it can.
    void setWebSlow(int kibPerSecond) { m_webSlowKib = kibPerSecond; }
    // Before start(): the web server also answers below trickleAddress()
    // from a script that sends an endless picture ("image/jpeg") at a pace
    // of its own, `bytes` every `seconds`, beside the files it serves at
    // full speed. Off unless set.
    void setWebTrickle(bool on) { m_webTrickle = on; }
    // The address of such an answer: `bytes` every `seconds`, `name` (a
    // path, with a query if wanted) only naming it in webArrivals().
    QString trickleAddress(int bytes, int seconds, const QString &name) const;
    // The paths (with their queries) of the requests in the order they
    // reached the web server, each logged as it arrives, before its answer.
    QStringList webArrivals() const;
    QString webBase() const;               // "http://127.0.0.1:PORT/"
    int webPort() const { return m_webPort; }
    QString accessLog() const;             // Apache's access log path

    // Helpers on the root folder (created 0755, files 0644).
    QString makeDir(const QString &rel);
    QString writeFile(const QString &rel, const QByteArray &bytes);
    QByteArray readFile(const QString &rel) const;
    bool exists(const QString &rel) const;
    // Sets a file's modification time, as the listing will show it.
    bool setModTime(const QString &rel, const QDateTime &local);

private:
    bool startFtp();
    bool startApache();
    // True once the port takes connections; false after `ms` or as soon as
    // the server process `pid` has ended.
    static bool waitForPort(int port, int ms, qint64 pid);

    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_ftpPid = 0;
    qint64 m_webPid = 0;
    int m_ftpPort = 0;
    bool m_ftpTls = false;
    int m_ftpSlow = 0;
    int m_ftpLoginDelayMs = 0;
    int m_webPort = 0;
    int m_webSlowKib = 0;
    bool m_webTrickle = false;
    QString m_error;
};

// Use in a test slot: starts the servers or fails the test with the reason.
#define TALVO_START_SERVERS(servers)                                                  \
    do {                                                                               \
        if (!(servers).start())                                                        \
            QFAIL(qPrintable(QStringLiteral("test servers: ") + (servers).error()));  \
    } while (0)
