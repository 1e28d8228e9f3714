#include "net.h"

#include "filesave.h"
#include "transferdriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

namespace net {

namespace {

struct Sink {
    QByteArray *buffer = nullptr;
    QSaveFile *file = nullptr;
    qint64 written = 0;
    qint64 maxBytes = 0;
    bool truncated = false;
    bool writeFailed = false;   // the local file refused the bytes
};

size_t writeSink(char *ptr, size_t size, size_t nmemb, void *userdata)
{
    auto *s = static_cast<Sink *>(userdata);
    const qint64 n = qint64(size * nmemb);
    if (s->maxBytes > 0 && s->written + n > s->maxBytes) {
        s->truncated = true;
        return 0; // aborts the transfer
    }
    if (s->buffer)
        s->buffer->append(ptr, n);
    if (s->file && s->file->write(ptr, n) != n) {
        s->writeFailed = true;
        return 0;
    }
    s->written += n;
    return size_t(n);
}

struct Source {
    const QByteArray *data = nullptr;
    qint64 pos = 0;
};

size_t readSource(char *buffer, size_t size, size_t nitems, void *userdata)
{
    auto *s = static_cast<Source *>(userdata);
    const qint64 left = s->data->size() - s->pos;
    const qint64 n = qMin<qint64>(left, qint64(size * nitems));
    if (n > 0) {
        memcpy(buffer, s->data->constData() + s->pos, size_t(n));
        s->pos += n;
    }
    return size_t(n);
}

// What every FTP command's progress callback reads on the session's thread:
// the session's cancel flag (libcurl calls it at least once a second, also
// while it waits for a reply) and, for an upload, its progress.
struct FtpWatch {
    const std::atomic<bool> *cancelled = nullptr;
    CURL *easy = nullptr;
    ProgressRelay *relay = nullptr;   // an upload's progress, or none
    qint64 total = 0;                 // an upload's size; 0: no upload
    long replyBaseSec = 0;
    QElapsedTimer clock;              // from the upload's first byte
    bool lastByteGone = false;
};

int ftpProgress(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto *w = static_cast<FtpWatch *>(clientp);
    if (w->cancelled && w->cancelled->load())
        return 1;
    if (w->total <= 0)
        return 0;
    if (w->relay)
        w->relay->report(qint64(ulnow), w->total);
    if (ulnow > 0 && !w->clock.isValid())
        w->clock.start();
    if (ulnow >= w->total && !w->lastByteGone) {
        // The last byte is in the system's buffer: the server's "226" comes
        // once the line has carried what is still on its way. libcurl reads
        // the limit afresh while it waits.
        w->lastByteGone = true;
        const qint64 ms = w->clock.isValid() ? w->clock.elapsed() : 0;
        curl_easy_setopt(w->easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         UploadReplySeconds(w->replyBaseSec, qint64(ulnow), ms));
    }
    return 0;
}

// An upload's sockets get a small send buffer: the bytes leave the program
// at the pace the line takes them.
int smallSendBuffer(void *, curl_socket_t fd, curlsocktype)
{
    const int size = kUploadSendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return CURL_SOCKOPT_OK;
}

int downloadProgress(void *clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    static_cast<ProgressRelay *>(clientp)->report(qint64(dltotal), qint64(dlnow));
    return 0;
}

void applyLimits(CURL *e, const Limits &l)
{
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, l.connectTimeoutSec);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, l.lowSpeedBytes);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, l.lowSpeedTimeSec);
    if (l.totalTimeoutSec > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT, l.totalTimeoutSec);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
}

QString encodePath(const QString &absPath)
{
    // "/a/b c" -> "%2Fa/b%20c": %2F makes the path absolute for libcurl.
    QStringList parts = absPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList enc;
    for (const QString &p : parts)
        enc << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return QStringLiteral("%2F") + enc.join(QLatin1Char('/'));
}

bool hasControlChar(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// What the control connection showed during a login, read from libcurl's
// debug stream: only the verbs of the commands sent and the codes of the
// replies are looked at; no line (the PASS line among them) is copied, kept
// or logged.
struct LoginTrace {
    std::function<void()> authTaken;   // runs the moment the server takes AUTH (on the network thread)
    char lastVerb[5] = {};             // the last command sent, upper case
    int authRefusals = 0;              // AUTH answered 4xx or 5xx
    bool authAnsweredOtherwise = false;
    bool authTook = false;             // AUTH answered 234 or 334
    bool tlsBegan = false;             // TLS handshake records went either way
    bool protRefused = false;          // PROT answered with anything but 2xx

    bool lastWas(const char *verb) const { return qstrcmp(lastVerb, verb) == 0; }
    // The server refused AUTH itself and nothing of TLS began.
    bool authRefusedOnly() const
    {
        return lastWas("AUTH") && authRefusals > 0 && !authAnsweredOtherwise && !tlsBegan;
    }
};

int traceLogin(CURL *, curl_infotype type, char *data, size_t size, void *userp)
{
    auto *t = static_cast<LoginTrace *>(userp);
    switch (type) {
    case CURLINFO_HEADER_OUT: {
        size_t n = 0;
        while (n < size && n < 4 && data[n] != ' ' && data[n] != '\r' && data[n] != '\n') {
            t->lastVerb[n] = char(toupper(static_cast<unsigned char>(data[n])));
            ++n;
        }
        t->lastVerb[n] = 0;
        break;
    }
    case CURLINFO_HEADER_IN: {
        // The last line of a reply: three digits and a blank.
        if (size < 4 || data[3] != ' ')
            break;
        int code = 0;
        for (int i = 0; i < 3; ++i) {
            if (data[i] < '0' || data[i] > '9')
                return 0;
            code = code * 10 + (data[i] - '0');
        }
        if (t->lastWas("AUTH")) {
            if (code >= 400) {
                ++t->authRefusals;
            } else {
                t->authAnsweredOtherwise = true;
                if (code == 234 || code == 334) {
                    t->authTook = true;
                    if (t->authTaken)
                        t->authTaken();
                }
            }
        } else if (t->lastWas("PROT") && code / 100 != 2) {
            t->protRefused = true;
        }
        break;
    }
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
        t->tlsBegan = true;
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

long UploadReplySeconds(long baseSec, qint64 bytes, qint64 ms)
{
    // What may still be on its way after the last byte: the send buffer
    // (doubled by the system) and the receiving end's buffers.
    constexpr qint64 kInFlight = 2 * kUploadSendBuffer + 256 * 1024;
    constexpr long kMostSec = 3600;
    if (bytes <= 0 || ms <= 0)
        return baseSec;
    const qint64 drainSec = kInFlight * ms / (bytes * 1000) + 1;
    return long(std::min<qint64>(baseSec + drainSec, kMostSec));
}

bool splitHostPort(const QString &hostField, QString *host, int *port)
{
    QString f = hostField.trimmed();
    int p = 21;
    QString h = f;
    const int colon = f.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && f.count(QLatin1Char(':')) == 1) {
        h = f.left(colon);
        bool ok = false;
        p = f.mid(colon + 1).toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            return false;
    }
    if (h.isEmpty() || hasControlChar(h) || h.contains(QLatin1Char('/')) || h.contains(QLatin1Char('@')))
        return false;
    if (host)
        *host = h;
    if (port)
        *port = p;
    return true;
}

// ---------------------------------------------------------------- FTP

FtpSession::FtpSession(const FtpLogin &login, const QString &agent, Limits limits)
    : m_login(login), m_agent(agent), m_limits(limits)
{
}

FtpSession::~FtpSession()
{
    close();
}

void FtpSession::close()
{
    // The connection (its QUIT and the bounded wait for the answer) ends on
    // the session's thread; nothing here waits for it.
    if (m_thread)
        std::exchange(m_thread, nullptr)->close();
    m_connected = false;
}

QString FtpSession::urlFor(const QString &path, bool dir) const
{
    QString host = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    QString url = QStringLiteral("ftp://%1:%2/").arg(host).arg(m_port);
    const QString full = serverPath(path);
    if (full != QLatin1String("/") && !full.isEmpty())
        url += encodePath(full);
    if (dir && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString FtpSession::serverPath(const QString &name) const
{
    const QString path = absPath(name);
    if (m_home == QLatin1String("/"))
        return path;
    return path == QLatin1String("/") ? m_home : m_home + path;
}

QString FtpSession::absPath(const QString &name) const
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    QString base = m_cwd.endsWith(QLatin1Char('/')) ? m_cwd : m_cwd + QLatin1Char('/');
    return base + name;
}

bool FtpSession::ready(const QStringList &checked, const QString &refusal)
{
    if (!m_connected) {
        m_error = QStringLiteral("not connected");
        return false;
    }
    if (m_thread && m_thread->cancelled()) {
        m_error = QStringLiteral("cancelled");
        return false;
    }
    for (const QString &c : checked) {
        if (hasControlChar(c)) {
            m_error = refusal;
            return false;
        }
    }
    return true;
}

flow::Task<bool> FtpSession::run(QString path, bool dir, std::function<void(void *)> options,
                                 std::function<void(void *)> ended, std::shared_ptr<CallerQueue> queue)
{
    if (m_busy) {
        m_error = QStringLiteral("another transfer is running on this connection");
        co_return false;
    }
    m_busy = true;
    if (!queue)
        queue = CallerQueue::make();
    const QByteArray url = urlFor(path, dir).toUtf8();
    const QByteArray user = m_login.user.toUtf8();
    const QByteArray pass = m_login.password.toUtf8();
    const QByteArray ca = m_login.caFile.isEmpty() ? QByteArray() : QFile::encodeName(m_login.caFile);
    const long useSsl = m_useSsl;
    const Limits limits = m_limits;
    CURLcode result = CURLE_FAILED_INIT;
    QString why = QStringLiteral("the transfer could not start");
    if (!m_thread)
        m_thread = SessionThread::start();
    std::shared_ptr<SessionThread> thread = m_thread;
    FtpWatch watch;
    watch.cancelled = thread->cancelFlag();
    watch.relay = static_cast<ProgressRelay *>(m_upload.relay);
    watch.total = m_upload.total;
    watch.replyBaseSec = limits.replyTimeoutSec;
    // Everything below runs on the session's thread while this one waits.
    Transfer t;
    t.start = [&]() -> CURL * {
        CURL *e = thread->handle();
        if (!e)
            return nullptr;
        curl_easy_reset(e);
        curl_easy_setopt(e, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, pass.constData());
        curl_easy_setopt(e, CURLOPT_USE_SSL, useSsl);
        if (!ca.isEmpty())
            curl_easy_setopt(e, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
        applyLimits(e, limits);
        curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.replyTimeoutSec);
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        watch.easy = e;
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, ftpProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &watch);
        if (options)
            options(e);
        if (watch.total > 0)
            curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, smallSendBuffer);
        return e;
    };
    t.end = [&](CURL *e, CURLcode rc) {
        result = rc;
        if (ended)
            ended(e);
        why = rc == CURLE_OK                     ? QString()
              : rc == CURLE_ABORTED_BY_CALLBACK ? QStringLiteral("cancelled")
                                                : QString::fromUtf8(curl_easy_strerror(rc));
    };
    co_await thread->run(t, queue);
    queue->close();
    m_busy = false;
    m_result = result;
    m_error = why;
    co_return result == CURLE_OK;
}

bool FtpSession::cancelled() const
{
    return m_thread && m_thread->cancelled();
}

bool FtpSession::loginRefused() const { return m_result == CURLE_LOGIN_DENIED; }

flow::Task<bool> FtpSession::connect()
{
    if (!splitHostPort(m_login.host, &m_host, &m_port)) {
        m_error = QStringLiteral("bad FTP host");
        co_return false;
    }
    m_useSsl = CURLUSESSL_ALL;
    m_home = QStringLiteral("/");
    m_cwd = QStringLiteral("/");
    m_connected = co_await performLogin();
    co_return m_connected;
}

QString FtpSession::serverName() const
{
    const QString host = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return host.toLower() + QLatin1Char(':') + QString::number(m_port);
}

// The login with TLS required. Only a server that refuses AUTH itself,
// before any TLS handshake and any password, is logged in to again in clear
// text, and only when the record knows it never took TLS. A server that
// takes AUTH is remembered then and there (on the network thread, before the
// password goes); whatever fails after (the handshake, PROT P) ends the
// login. Every later command keeps the level the login got, so that a lost
// connection never comes back weaker.
flow::Task<bool> FtpSession::performLogin()
{
    const QString server = serverName();
    LoginTrace trace;
    if (FtpTlsMemory *tls = m_login.tls)
        trace.authTaken = [tls, server] { tls->tlsUsed(server); };
    QString entry;
    // The options run on the session's thread after this call has returned:
    // `traced` is copied into them.
    auto login = [&](bool traced) {
        return run(
            QStringLiteral("/"), true,
            [&trace, traced](void *h) {
                CURL *e = static_cast<CURL *>(h);
                curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
                if (traced) {
                    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, traceLogin);
                    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &trace);
                    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
                }
            },
            [&](void *h) {
                CURL *e = static_cast<CURL *>(h);
                curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
                curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, nullptr);
                curl_easy_setopt(e, CURLOPT_DEBUGDATA, nullptr);
                const char *path = nullptr;
                if (curl_easy_getinfo(e, CURLINFO_FTP_ENTRY_PATH, &path) == CURLE_OK && path)
                    entry = QString::fromUtf8(path);
            });
    };
    if (co_await login(true)) {
        takeLoginFolder(entry);
        co_return true;
    }
    if (trace.protRefused && m_login.tls)
        co_return refuseLogin(m_login.tls->protRefusedMessage(server));
    // libcurl's own words for these ("Weird server reply", "Failure when
    // receiving data from the peer") do not say what the server did.
    if (m_login.tls && trace.authTook && trace.lastWas("AUTH") && m_result == CURLE_WEIRD_SERVER_REPLY)
        co_return refuseLogin(m_login.tls->brokenLoginMessage(server, FtpTlsMemory::Break::PlainAfterAuth));
    if (m_login.tls && trace.authTook && trace.lastWas("PBSZ")
        && (m_result == CURLE_RECV_ERROR || m_result == CURLE_GOT_NOTHING || m_result == CURLE_SEND_ERROR))
        co_return refuseLogin(m_login.tls->brokenLoginMessage(server, FtpTlsMemory::Break::ClosedAtPbsz));
    if (m_result != CURLE_USE_SSL_FAILED || !trace.authRefusedOnly())
        co_return false;   // a certificate that fails verification stays here, and so does TLS once taken
    if (m_login.tls) {
        QString fault;
        if (m_login.tls->recordFault(&fault))
            co_return refuseLogin(fault);
    }
    if (m_login.tls && m_login.tls->hadTls(server)) {
        co_return refuseLogin(m_login.tls->refusedNowMessage(server));
    }
    m_useSsl = CURLUSESSL_NONE;
    if (!co_await login(false))
        co_return false;
    takeLoginFolder(entry);
    if (m_login.tls)
        m_login.tls->clearTextUsed(server);
    co_return true;
}

// The folder the login starts in, as the server's PWD named it. Every later
// command is counted from it; a server that names none (or no absolute path)
// is taken to start at its root.
void FtpSession::takeLoginFolder(QString entry)
{
    while (entry.size() > 1 && entry.endsWith(QLatin1Char('/')))
        entry.chop(1);
    if (entry.startsWith(QLatin1Char('/')) && !hasControlChar(entry))
        m_home = entry;
}

bool FtpSession::refuseLogin(const QString &message)
{
    m_error = message;
    m_login.tls->downgradeRefused(serverName(), m_error);
    return false;
}

flow::Task<bool> FtpSession::quote(QStringList commands)
{
    if (!ready(commands, QStringLiteral("refused: control character in an FTP command")))
        co_return false;
    QList<QByteArray> keep;
    for (const QString &c : commands)
        keep << c.toUtf8();
    curl_slist *list = nullptr;
    co_return co_await run(
        QStringLiteral("/"), true,
        [&](void *h) {
            CURL *e = static_cast<CURL *>(h);
            for (const QByteArray &c : keep)
                list = curl_slist_append(list, c.constData());
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(e, CURLOPT_QUOTE, list);
        },
        [&](void *h) {
            curl_easy_setopt(static_cast<CURL *>(h), CURLOPT_QUOTE, nullptr);
            curl_slist_free_all(list);
        });
}

flow::Task<bool> FtpSession::changeDir(QString path)
{
    QString target = absPath(path);
    if (!ready({target}, QStringLiteral("bad folder name")))
        co_return false;
    if (!co_await run(target, true, [](void *h) { curl_easy_setopt(static_cast<CURL *>(h), CURLOPT_NOBODY, 1L); }))
        co_return false;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    m_cwd = target;
    co_return true;
}

flow::Task<bool> FtpSession::makeDir(QString name)
{
    QStringList c(QStringLiteral("MKD ") + serverPath(name));
    co_return co_await quote(c);
}

flow::Task<bool> FtpSession::remove(QString name)
{
    QStringList c(QStringLiteral("DELE ") + serverPath(name));
    co_return co_await quote(c);
}

flow::Task<bool> FtpSession::rename(QString from, QString to)
{
    QStringList c;
    c << QStringLiteral("RNFR ") + serverPath(from) << QStringLiteral("RNTO ") + serverPath(to);
    co_return co_await quote(c);
}

flow::Task<bool> FtpSession::setModTime(QString name, QString stamp)
{
    QStringList c(QStringLiteral("MFMT ") + stamp + QLatin1Char(' ') + serverPath(name));
    co_return co_await quote(c);
}

flow::Task<bool> FtpSession::put(QString name, QByteArray data, std::function<void(qint64, qint64)> progress)
{
    const QString target = absPath(name);
    if (!ready({target}, QStringLiteral("bad file name")))
        co_return false;
    auto queue = CallerQueue::make();
    ProgressRelay relay(queue, progress);
    Source src{&data, 0};
    m_upload = {progress ? &relay : nullptr, data.size()};
    const bool ok = co_await run(
        target, false,
        [&](void *h) {
            CURL *e = static_cast<CURL *>(h);
            curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(e, CURLOPT_READFUNCTION, readSource);
            curl_easy_setopt(e, CURLOPT_READDATA, &src);
            curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
        },
        {}, queue);
    m_upload = {};
    co_return ok;
}

flow::Task<bool> FtpSession::putReplacing(QString name, QByteArray data, std::function<void(qint64, qint64)> progress)
{
    const QString part = PartName(name);
    if (!co_await put(part, data, progress)) {
        const QString why = m_error;
        co_await remove(part);   // often impossible: the connection may be gone
        m_error = why;
        co_return false;
    }
    if (co_await rename(part, name))
        co_return true;
    if (co_await remove(name)) {
        if (co_await rename(part, name))
            co_return true;
    }
    const QString why = m_error;
    co_await remove(part);
    m_error = why;
    co_return false;
}

flow::Task<bool> FtpSession::list(QStringList *names)
{
    if (!ready())
        co_return false;
    QByteArray body;
    Sink sink;
    sink.buffer = &body;
    sink.maxBytes = m_limits.maxBytes;
    const bool ok = co_await run(m_cwd, true, [&](void *h) {
        CURL *e = static_cast<CURL *>(h);
        curl_easy_setopt(e, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeSink);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    });
    if (!ok)
        co_return false;
    if (names) {
        names->clear();
        for (const QByteArray &line : body.split('\n')) {
            QString n = QString::fromUtf8(line).trimmed();
            if (!n.isEmpty())
                *names << n;
        }
    }
    co_return true;
}

// ---------------------------------------------------------------- HTTP

bool isWebAddress(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

HttpResult::Failure HttpFailure(int curlCode, long status, bool truncated, bool writeFailed)
{
    using F = HttpResult::Failure;
    const auto rc = CURLcode(curlCode);
    if (truncated)
        return F::TooLarge;
    if (writeFailed)
        return F::NotStored;
    if (rc == CURLE_OK) {
        if (status >= 200 && status < 300)
            return F::None;
        return status == 404 || status == 410 ? F::NotFound : F::Refused;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return F::Cancelled;
    if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT)
        return F::BadAddress;
    if (rc == CURLE_TOO_MANY_REDIRECTS)
        return F::Redirects;
    // Bytes were coming: the low-speed guard ended it (a time-out) or the
    // connection broke.
    if (status > 0)
        return rc == CURLE_OPERATION_TIMEDOUT ? F::TooSlow : F::Cut;
    return F::NoAnswer;
}

namespace {

CURL *makeHttpEasy(const QByteArray &url, const QByteArray &agent, const Limits &limits,
                   Sink *sink, curl_slist **headers)
{
    CURL *e = curl_easy_init();
    if (!e)
        return nullptr;
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    *headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    *headers = curl_slist_append(*headers, "Pragma: no-cache");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, *headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeSink);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, sink);
    applyLimits(e, limits);
    return e;
}

void finishHttp(CURL *e, CURLcode rc, const Sink &sink, HttpResult *r)
{
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r->status);
    const char *type = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        r->contentType = QString::fromLatin1(type);
    r->truncated = sink.truncated;
    r->storeFailed = sink.writeFailed;
    r->bytes = sink.written;
    r->ok = rc == CURLE_OK && r->status >= 200 && r->status < 300;
    r->failure = HttpFailure(rc, r->status, sink.truncated, sink.writeFailed);
    if (rc != CURLE_OK) {
        r->error = sink.truncated      ? QStringLiteral("too large")
                   : sink.writeFailed ? QStringLiteral("cannot store the download")
                                      : QString::fromUtf8(curl_easy_strerror(rc));
    } else if (!r->ok) {
        r->error = QStringLiteral("HTTP status %1").arg(r->status);
    }
}

// One synchronous GET into the given sink, run on the network thread.
// `open` runs there before the transfer (false: no transfer, `r` says why),
// `close` after it.
flow::Task<void> runHttp(QString url, QString agent, Limits limits, Sink *sink, HttpResult *r,
                         std::function<bool()> open = {}, std::function<void()> close = {})
{
    const QByteArray u = url.toUtf8();
    const QByteArray a = agent.toUtf8();
    curl_slist *headers = nullptr;
    Transfer t;
    t.start = [&]() -> CURL * {
        if (open && !open())
            return nullptr;
        CURL *e = makeHttpEasy(u, a, limits, sink, &headers);
        if (!e && close)
            close();
        return e;
    };
    t.end = [&](CURL *e, CURLcode rc) {
        finishHttp(e, rc, *sink, r);
        if (close)
            close();
        curl_easy_cleanup(e);
        curl_slist_free_all(headers);
    };
    auto queue = CallerQueue::make();
    co_await RunTransfer(t, queue);
    queue->close();
    if (!r->ok && r->error.isEmpty())
        r->error = QStringLiteral("the transfer could not start");
    if (!r->ok && r->failure == HttpResult::Failure::None)
        r->failure = HttpResult::Failure::NoAnswer;
}

QString cannotWrite(const QString &path)
{
    return QStringLiteral("cannot write ") + path;
}

} // namespace

flow::Task<HttpResult> httpGet(QString url, QString agent, Limits limits)
{
    HttpResult r;
    if (!isWebAddress(url)) {
        r.error = QStringLiteral("not an http or https address");
        r.failure = HttpResult::Failure::BadAddress;
        co_return r;
    }
    Sink sink;
    sink.buffer = &r.body;
    sink.maxBytes = limits.maxBytes;
    co_await runHttp(url, agent, limits, &sink, &r);
    co_return r;
}

flow::Task<HttpResult> httpGetToFile(QString url, QString path, QString agent, Limits limits)
{
    HttpResult r;
    if (!isWebAddress(url)) {
        r.error = QStringLiteral("not an http or https address");
        r.failure = HttpResult::Failure::BadAddress;
        co_return r;
    }
    // Made, written, committed (with its sync to disk) and dropped on the
    // network thread.
    std::unique_ptr<QSaveFile> file;
    Sink sink;
    sink.maxBytes = limits.maxBytes;
    auto open = [&] {
        file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            file.reset();
            r.error = cannotWrite(path);
            r.storeFailed = true;
            r.failure = HttpResult::Failure::NotStored;
            return false;
        }
        sink.file = file.get();
        return true;
    };
    auto close = [&] {
        if (r.ok) {
            if (!CommitWholeFile(*file)) {
                r.ok = false;
                r.storeFailed = true;
                r.failure = HttpResult::Failure::NotStored;
                r.error = cannotWrite(path);
            }
        } else {
            file->cancelWriting();
        }
        file.reset();
    };
    co_await runHttp(url, agent, limits, &sink, &r, open, close);
    co_return r;
}

// ---------------------------------------------------------------- async HTTP

// What the network thread works on for one request. Set up here, then
// touched only on the network thread until the end is handed back.
struct HttpJob {
    QByteArray url, agent;
    Limits limits;
    QString path;
    QThread *owner = nullptr;   // the requester's thread, which gets the file
    Sink sink;
    HttpResult result;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<ProgressRelay> progress;
    curl_slist *headers = nullptr;
    CURL *easy = nullptr;

    void cleanup()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
        easy = nullptr;
        headers = nullptr;
    }
};

struct HttpRequest::Impl {
    std::shared_ptr<HttpJob> job;
    std::shared_ptr<CallerQueue> queue;
    std::function<void(const HttpResult &)> done;
    HttpResult result;
    std::unique_ptr<QSaveFile> file;
    bool finished = false;
};

namespace {

// On the network thread: starts the request's transfer; `end` hands the
// result back.
void startRequest(const std::shared_ptr<HttpJob> &job, const std::function<void()> &end)
{
    if (!job->path.isEmpty()) {
        job->file = std::make_unique<QSaveFile>(job->path);
        if (!job->file->open(QIODevice::WriteOnly)) {
            job->file.reset();
            job->result.error = cannotWrite(job->path);
            job->result.storeFailed = true;
            job->result.failure = HttpResult::Failure::NotStored;
            end();
            return;
        }
        job->sink.file = job->file.get();
    } else {
        job->sink.buffer = &job->result.body;
    }
    job->easy = makeHttpEasy(job->url, job->agent, job->limits, &job->sink, &job->headers);
    if (!job->easy) {
        job->cleanup();
        job->file.reset();
        job->result.error = QStringLiteral("the transfer could not start");
        job->result.failure = HttpResult::Failure::NoAnswer;
        end();
        return;
    }
    if (job->progress) {
        curl_easy_setopt(job->easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(job->easy, CURLOPT_XFERINFOFUNCTION, downloadProgress);
        curl_easy_setopt(job->easy, CURLOPT_XFERINFODATA, job->progress.get());
    }
    HttpDriver().add(job->easy, [job, end](CURLcode rc) {
        finishHttp(job->easy, rc, job->sink, &job->result);
        job->cleanup();
        if (job->file) {
            job->sink.file = nullptr;
            if (job->result.ok)
                job->file->moveToThread(job->owner);
            else
                job->file.reset();
        }
        end();
    });
}

} // namespace

HttpRequest::HttpRequest(const QString &url, const QString &agent, Limits limits,
                         std::function<void(const HttpResult &)> done,
                         std::function<void(qint64, qint64)> progress, const QString &file)
    : d(new Impl)
{
    d->queue = CallerQueue::make();
    d->done = std::move(done);
    auto job = std::make_shared<HttpJob>();
    job->url = url.toUtf8();
    job->agent = agent.toUtf8();
    job->limits = limits;
    job->path = file;
    job->owner = QThread::currentThread();
    job->sink.maxBytes = limits.maxBytes;
    if (progress)
        job->progress = std::make_unique<ProgressRelay>(d->queue, std::move(progress));
    d->job = job;
    Impl *impl = d.get();
    // Completion is always reported from the event loop, never inside the
    // constructor, so callers see one order of events. It runs only while
    // this request lives (the queue closes with it).
    auto end = [job, queue = d->queue, impl] {
        queue->post([job, impl] {
            impl->result = job->result;
            impl->file = std::move(job->file);
            impl->finished = true;
            auto done = impl->done;
            if (done)
                done(impl->result); // may destroy this request
        });
    };
    if (!isWebAddress(url)) {
        job->result.error = QStringLiteral("not an http or https address");
        job->result.failure = HttpResult::Failure::BadAddress;
        end();
        return;
    }
    if (!PostToNetworkThread([job, end] { startRequest(job, end); })) {
        d->result.error = QStringLiteral("no event loop to run the request");
        d->finished = true;
    }
}

HttpRequest::~HttpRequest()
{
    cancel();
}

void HttpRequest::cancel()
{
    d->done = nullptr;
    d->queue->close();
    const bool running = !d->finished;
    d->finished = true;
    if (running && d->job) {
        // The transfer stops on the network thread; a thread that ended has
        // ended it already.
        PostToNetworkThread(
            [job = std::move(d->job)] {
                if (job->easy)
                    HttpDriver().remove(job->easy);
            },
            false);
    }
}

bool HttpRequest::finished() const
{
    return d->finished;
}

std::unique_ptr<QSaveFile> HttpRequest::takeFile()
{
    if (!d->finished || !d->result.ok)
        return nullptr;
    return std::move(d->file);
}

} // namespace net
