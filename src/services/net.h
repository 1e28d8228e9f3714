#pragma once
// The program's network layer over libcurl. Every transfer runs on a thread
// of its own (transferdriver.h): each FTP session on its own thread, HTTP
// reads on the network thread that no FTP session uses. The calls are steps
// of flows (flow.h): the caller's flow goes on from the event loop when the
// transfer ended, and its thread never waits for it, so no step of a
// transfer (an FTP server's slow "226", a download's sync to disk) holds the
// caller or another transfer. Progress runs on the caller's thread, from its
// event loop. Without an application object an HTTP read runs on the calling
// thread.
//
// FTP: passive, binary, TLS tried first, credentials passed as options (never
// in an address, never logged). A server that refuses AUTH is logged in to in
// clear text, unless it took TLS before (see FtpTlsMemory). Paths count from
// the folder the login starts in (a web space's login often starts in the
// user's home, not at the server's root): "/" is that folder.
// HTTP: http and https only (also for redirects), cache-defeating headers,
// connect and low-speed time-outs and a size cap per call.

#include "flow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSaveFile;

namespace net {

class CallerQueue;
class SessionThread;


// A transfer that progresses is never cut by a clock: one that does not
// move usefully (a stall, or a server that trickles a few bytes a second) is
// ended by the low-speed guard, and an HTTP read ended so is told as too
// slow; a server that stops answering is ended by the reply limit.
struct Limits {
    long connectTimeoutSec = 10;
    long lowSpeedBytes = 100;    // below this many bytes per second ...
    long lowSpeedTimeSec = 30;   // ... for this long, the transfer is dropped
    long totalTimeoutSec = 0;    // 0: no overall limit (the program sets none)
    // FTP: the longest wait for one reply of the server. After an upload's
    // last byte the wait grows by what the line needs to drain the bytes
    // still on their way (UploadReplySeconds).
    long replyTimeoutSec = 30;
    qint64 maxBytes = 64ll * 1024 * 1024;
};

// An FTP upload's data connection asks the system for a send buffer this
// small (Linux doubles it), so that its progress follows what the line took.
constexpr int kUploadSendBuffer = 32 * 1024;
// The wait for the server's reply after an upload's last byte went to the
// system: `baseSec` plus the time the line needs, at the `bytes` it took in
// `ms` so far, for what may still be buffered between the two ends.
long UploadReplySeconds(long baseSec, qint64 bytes, qint64 ms);

// Cancels every transfer that runs now (each FTP session ends its transfer,
// a blocked reply wait within about a second, and refuses every later
// command; each HTTP read ends as cancelled). Transfers started later run as
// usual. Called when the main window closes.
void CancelRunningTransfers();

// What FTP logins remember of the servers' TLS. A login asks for TLS first
// (the password goes only over TLS then). Only a server that refuses AUTH
// itself, before any TLS handshake, is logged in to again in clear text,
// since many web spaces offer none, and clearTextUsed() tells; but a server
// that took TLS at an earlier login and now refuses it is refused (a
// downgrade, as a man in the middle would cause) before the password is
// sent. A server that takes AUTH is remembered at that moment (tlsUsed(),
// before the handshake; it runs on the FTP session's thread, all the others on
// the thread that logs in) and its login never falls back to clear text,
// whatever fails after: a refused PROT P ends it (protRefusedMessage()).
// When the record cannot be read, or a server it should hold could not be
// written to it, recordFault() says so and no login in clear text happens.
// A certificate that fails verification is always refused.
// `server` is "host:port".
class FtpTlsMemory {
public:
    virtual ~FtpTlsMemory() = default;
    virtual bool hadTls(const QString &server) = 0;
    virtual void tlsUsed(const QString &server) = 0;
    virtual void clearTextUsed(const QString &server) = 0;
    // True, with the message that says why, when the record cannot answer
    // hadTls() for a login in clear text.
    virtual bool recordFault(QString *message) = 0;
    // The message for a server that took TLS but refused PROT P.
    virtual QString protRefusedMessage(const QString &server) = 0;
    // The message for a server that took TLS before and now refuses it.
    virtual QString refusedNowMessage(const QString &server) = 0;
    // The message for a login that broke after the server took AUTH: a
    // plain reply right behind its 234 (no TLS followed), or the connection
    // closed at PBSZ (after the login over TLS).
    enum class Break { PlainAfterAuth, ClosedAtPbsz };
    virtual QString brokenLoginMessage(const QString &server, Break why) = 0;
    // A login ended by the record or by the server's TLS; `message` (the
    // session's lastError()) says why.
    virtual void downgradeRefused(const QString &server, const QString &message) = 0;
};

struct FtpLogin {
    QString host;   // "host" or "host:port"
    QString user;
    QString password;
    // The program's logins pass AppState::ftpTls(); without it a server that
    // refuses TLS is logged in to in clear text unannounced.
    FtpTlsMemory *tls = nullptr;
    // Certificates (PEM) to trust in place of the system's; empty: the system's.
    QString caFile = QString();
};

// "host" or "host:port" (21 when absent). Returns false for an empty host or a
// port that is not a number from 1 to 65535.
bool splitHostPort(const QString &hostField, QString *host, int *port);

// One FTP connection kept open across operations. The working folder is kept
// here, counted from the login's start folder ("/Talvo" is the folder Talvo
// below it); every command names its full server path, which is the start
// folder the server reported at login followed by that path.
class FtpSession {
public:
    FtpSession(const FtpLogin &login, const QString &agent, Limits limits = {});
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // The operations are steps of a flow (flow.h): each hands its command to
    // the session's thread and the flow goes on when it ended.
    // Logs in (and checks the login by asking for the start folder's state).
    flow::Task<bool> connect();
    bool isConnected() const { return m_connected; }
    // Changes the working folder; fails when the folder does not exist.
    flow::Task<bool> changeDir(QString path);
    QString currentDir() const { return m_cwd; }
    flow::Task<bool> makeDir(QString name);
    flow::Task<bool> remove(QString name);
    flow::Task<bool> rename(QString from, QString to);
    // Uploads bytes as `name` in the working folder. progress(sentSoFar, total)
    // runs on the calling thread, from its event loop, while the bytes go.
    flow::Task<bool> put(QString name, QByteArray data, std::function<void(qint64, qint64)> progress = {});
    // Replaces `name` so that no reader ever sees half a file: the bytes go to
    // PartName(name) in the same folder and are renamed over `name` only when
    // the transfer completed (where the server refuses to rename over an
    // existing file, that file is deleted first). A failed transfer leaves
    // `name` as it was.
    flow::Task<bool> putReplacing(QString name, QByteArray data,
                                  std::function<void(qint64, qint64)> progress = {});
    static QString PartName(const QString &name) { return name + QStringLiteral(".part"); }
    // Names in the working folder (NLST).
    flow::Task<bool> list(QStringList *names);
    // Sets a file's modification time (MFMT), for servers that support it.
    flow::Task<bool> setModTime(QString name, QString yyyymmddhhmmss);
    void close();

    QString lastError() const { return m_error; }
    // True once the session was cancelled (CancelRunningTransfers): it
    // refuses every later command.
    bool cancelled() const;
    // True when the last command failed because the server refused the
    // login (530): wrong credentials, not a server that cannot be reached.
    bool loginRefused() const;
    // Path of a name in the working folder, counted from the login's start
    // folder; a name beginning with "/" is counted from there already.
    QString absPath(const QString &name) const;
    // The start folder as the server named it at login ("/" when it named none).
    QString loginFolder() const { return m_home; }

private:
    flow::Task<bool> quote(QStringList commands);
    // Whether a command may go: refused (with the error set) when not
    // connected or when one of `checked` holds a control character
    // (`refusal` is then the error).
    bool ready(const QStringList &checked = {}, const QString &refusal = {});
    // Runs one command on this connection's handle on the session's thread,
    // pointed at `path`: `options` adds the command's own options to the
    // login's, `ended` reads what it needs from the handle once the command
    // ended (both get the CURL handle, there). Closures of `queue` (made
    // here when null) run here meanwhile.
    flow::Task<bool> run(QString path, bool dir, std::function<void(void *)> options,
                         std::function<void(void *)> ended = {}, std::shared_ptr<CallerQueue> queue = {});
    flow::Task<bool> performLogin();
    void takeLoginFolder(QString entry);
    bool refuseLogin(const QString &message);
    QString serverName() const;
    QString urlFor(const QString &absPath, bool dir) const;
    QString serverPath(const QString &name) const;

    FtpLogin m_login;
    QString m_host;
    int m_port = 21;
    QString m_agent;
    Limits m_limits;
    // The session's own thread, which holds its connection; closing hands
    // the connection's end to it and does not wait.
    std::shared_ptr<SessionThread> m_thread;
    // The upload that the next command makes (put), for its progress.
    struct Upload {
        void *relay = nullptr;   // its ProgressRelay, or none
        qint64 total = 0;
    } m_upload;
    bool m_busy = false;
    bool m_connected = false;
    long m_useSsl = 0;   // the login's TLS level (CURLUSESSL_*), kept for every later command
    int m_result = 0;    // the last transfer's CURLcode
    QString m_cwd = QStringLiteral("/");
    QString m_home = QStringLiteral("/");
    QString m_error;
};

struct HttpResult {
    // What went wrong, for the operator's message.
    enum class Failure {
        None,
        BadAddress,   // not an http or https address
        NoAnswer,     // no connection, or the server never answered
        TooSlow,      // the server answered, the bytes came slower than the low-speed guard takes
        TooLarge,     // the size cap was reached
        NotFound,     // HTTP 404 or 410
        Refused,      // another status that is no success
        Cut,          // the connection broke off in mid-transfer
        Redirects,    // the address sent the read on more often than the limit (a loop)
        NotStored,    // the answer could not be written to its file
        Cancelled,
    };
    bool ok = false;          // transfer completed with a 2xx status
    Failure failure = Failure::None;
    long status = 0;          // HTTP status, 0 when no answer
    QByteArray body;
    QString error;
    bool truncated = false;   // size cap reached
    bool storeFailed = false; // the answer came but could not be written to its file
    QString contentType;      // as the server named it ("text/html; charset=...")
    qint64 bytes = 0;         // the bytes of the answer's body that were taken
};

// What a read's end means for the operator: libcurl's result `curlCode`,
// the HTTP status (0: none came), whether the size cap was reached and
// whether the file refused the bytes.
HttpResult::Failure HttpFailure(int curlCode, long status, bool truncated, bool writeFailed);

// True for an http or https address with a host.
bool isWebAddress(const QString &url);

// GET into memory. The address must be http or https. A step of a flow.
flow::Task<HttpResult> httpGet(QString url, QString agent, Limits limits = {});
// GET into a file (written to a temporary name and renamed on success; the
// file is written and synced on the network thread). A file that cannot be
// written keeps what it held, and the result says storeFailed.
flow::Task<HttpResult> httpGetToFile(QString url, QString path, QString agent, Limits limits = {});

// An asynchronous GET run by the network thread that completes on the
// caller's thread from its event loop (used by the keyed downloader).
// Destroying it cancels it (a message to the network thread); `done` and
// `progress` never run after that.
class HttpRequest {
public:
    // progress(bytesExpected, bytesSoFar) runs on the caller's thread while the
    // transfer runs (bytesExpected is 0 while unknown; only the latest figures
    // count). With a `file` the body goes to a temporary file beside it
    // (written on the network thread) instead of into memory, and replaces
    // `file` only when the owner takes it (takeFile) and commits it.
    HttpRequest(const QString &url, const QString &agent, Limits limits,
                std::function<void(const HttpResult &)> done,
                std::function<void(qint64, qint64)> progress = {}, const QString &file = QString());
    ~HttpRequest();
    void cancel();
    bool finished() const;
    // After a completed read into a file: the open file with the whole body,
    // for CommitWholeFile to put in the file's place (null before that or
    // when the read failed). Its commit syncs to disk: the owner does that
    // away from the window's thread. Not taken, the body is dropped when the
    // request goes.
    std::unique_ptr<QSaveFile> takeFile();
private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace net
