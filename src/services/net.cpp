#include "net.h"

#include "filesave.h"
#include "transferdriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>
#include <cctype>
#include <mutex>

namespace net {

namespace {

void ensureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

struct Progress {
    std::function<void(qint64, qint64)> fn;
    qint64 total = 0;
};

int uploadProgress(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto *p = static_cast<Progress *>(clientp);
    if (p->fn)
        p->fn(qint64(ulnow), p->total);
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
    std::function<void()> authTaken;   // runs the moment the server takes AUTH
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

void pumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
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
    ensureCurl();
}

FtpSession::~FtpSession()
{
    close();
}

void FtpSession::close()
{
    if (m_easy) {
        curl_easy_cleanup(static_cast<CURL *>(m_easy));
        m_easy = nullptr;
    }
    delete static_cast<MultiDriver *>(m_multi);
    m_multi = nullptr;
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

bool FtpSession::prepare()
{
    if (m_busy) {
        m_error = QStringLiteral("another transfer is running on this connection");
        return false;
    }
    if (!m_easy) {
        m_easy = curl_easy_init();
        m_multi = new MultiDriver;
    }
    CURL *e = static_cast<CURL *>(m_easy);
    curl_easy_reset(e);
    const QByteArray user = m_login.user.toUtf8();
    const QByteArray pass = m_login.password.toUtf8();
    curl_easy_setopt(e, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(e, CURLOPT_USE_SSL, m_useSsl);
    if (!m_login.caFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, QFile::encodeName(m_login.caFile).constData());
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    applyLimits(e, m_limits);
    return true;
}

void *FtpSession::begin(const QString &path, bool dir, const QStringList &checked, const QString &refusal)
{
    if (!m_connected) {
        m_error = QStringLiteral("not connected");
        return nullptr;
    }
    for (const QString &c : checked) {
        if (hasControlChar(c)) {
            m_error = refusal;
            return nullptr;
        }
    }
    if (!prepare())
        return nullptr;
    CURL *e = static_cast<CURL *>(m_easy);
    const QByteArray url = urlFor(path, dir).toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    return e;
}

bool FtpSession::perform(void *)
{
    m_busy = true;
    CURLcode rc = static_cast<MultiDriver *>(m_multi)->run(static_cast<CURL *>(m_easy));
    m_busy = false;
    m_result = rc;
    if (rc != CURLE_OK) {
        m_error = QString::fromUtf8(curl_easy_strerror(rc));
        return false;
    }
    m_error.clear();
    return true;
}

bool FtpSession::connect()
{
    if (!splitHostPort(m_login.host, &m_host, &m_port)) {
        m_error = QStringLiteral("bad FTP host");
        return false;
    }
    m_useSsl = CURLUSESSL_ALL;
    if (!prepare())
        return false;
    CURL *e = static_cast<CURL *>(m_easy);
    m_home = QStringLiteral("/");
    m_cwd = QStringLiteral("/");
    const QByteArray url = urlFor(QStringLiteral("/"), true).toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    m_connected = performLogin(e);
    // The folder the login starts in, as the server's PWD named it. Every
    // later command is counted from it; a server that names none (or no
    // absolute path) is taken to start at its root.
    const char *entry = nullptr;
    if (m_connected && curl_easy_getinfo(e, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) {
        QString home = QString::fromUtf8(entry);
        while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
            home.chop(1);
        if (home.startsWith(QLatin1Char('/')) && !hasControlChar(home))
            m_home = home;
    }
    return m_connected;
}

QString FtpSession::serverName() const
{
    const QString host = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return host.toLower() + QLatin1Char(':') + QString::number(m_port);
}

// The login with TLS required. Only a server that refuses AUTH itself,
// before any TLS handshake and any password, is logged in to again in clear
// text, and only when the record knows it never took TLS. A server that
// takes AUTH is remembered then and there; whatever fails after (the
// handshake, PROT P) ends the login. Every later command keeps the level the
// login got, so that a lost connection never comes back weaker.
bool FtpSession::performLogin(void *easy)
{
    CURL *e = static_cast<CURL *>(easy);
    const QString server = serverName();
    LoginTrace trace;
    if (m_login.tls)
        trace.authTaken = [this, &server] { m_login.tls->tlsUsed(server); };
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, traceLogin);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    const bool ok = perform(e);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, nullptr);
    if (ok)
        return true;
    if (trace.protRefused && m_login.tls)
        return refuseLogin(m_login.tls->protRefusedMessage(server));
    // libcurl's own words for these ("Weird server reply", "Failure when
    // receiving data from the peer") do not say what the server did.
    if (m_login.tls && trace.authTook && trace.lastWas("AUTH") && m_result == CURLE_WEIRD_SERVER_REPLY)
        return refuseLogin(m_login.tls->brokenLoginMessage(server, FtpTlsMemory::Break::PlainAfterAuth));
    if (m_login.tls && trace.authTook && trace.lastWas("PBSZ")
        && (m_result == CURLE_RECV_ERROR || m_result == CURLE_GOT_NOTHING || m_result == CURLE_SEND_ERROR))
        return refuseLogin(m_login.tls->brokenLoginMessage(server, FtpTlsMemory::Break::ClosedAtPbsz));
    if (m_result != CURLE_USE_SSL_FAILED || !trace.authRefusedOnly())
        return false;   // a certificate that fails verification stays here, and so does TLS once taken
    if (m_login.tls) {
        QString fault;
        if (m_login.tls->recordFault(&fault))
            return refuseLogin(fault);
    }
    if (m_login.tls && m_login.tls->hadTls(server)) {
        return refuseLogin(m_login.tls->refusedNowMessage(server));
    }
    m_useSsl = CURLUSESSL_NONE;
    curl_easy_setopt(e, CURLOPT_USE_SSL, m_useSsl);
    if (!perform(e))
        return false;
    if (m_login.tls)
        m_login.tls->clearTextUsed(server);
    return true;
}

bool FtpSession::refuseLogin(const QString &message)
{
    m_error = message;
    m_login.tls->downgradeRefused(serverName(), m_error);
    return false;
}

bool FtpSession::quote(const QStringList &commands)
{
    CURL *e = static_cast<CURL *>(
        begin(QStringLiteral("/"), true, commands, QStringLiteral("refused: control character in an FTP command")));
    if (!e)
        return false;
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    curl_slist *list = nullptr;
    QList<QByteArray> keep;
    for (const QString &c : commands) {
        keep << c.toUtf8();
        list = curl_slist_append(list, keep.last().constData());
    }
    curl_easy_setopt(e, CURLOPT_QUOTE, list);
    bool ok = perform(e);
    curl_easy_setopt(e, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    return ok;
}

bool FtpSession::changeDir(const QString &path)
{
    QString target = absPath(path);
    CURL *e = static_cast<CURL *>(begin(target, true, {target}, QStringLiteral("bad folder name")));
    if (!e)
        return false;
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    if (!perform(e))
        return false;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    m_cwd = target;
    return true;
}

bool FtpSession::makeDir(const QString &name)
{
    return quote({QStringLiteral("MKD ") + serverPath(name)});
}

bool FtpSession::remove(const QString &name)
{
    return quote({QStringLiteral("DELE ") + serverPath(name)});
}

bool FtpSession::rename(const QString &from, const QString &to)
{
    return quote({QStringLiteral("RNFR ") + serverPath(from), QStringLiteral("RNTO ") + serverPath(to)});
}

bool FtpSession::setModTime(const QString &name, const QString &stamp)
{
    return quote({QStringLiteral("MFMT ") + stamp + QLatin1Char(' ') + serverPath(name)});
}

bool FtpSession::put(const QString &name, const QByteArray &data,
                     const std::function<void(qint64, qint64)> &progress)
{
    const QString target = absPath(name);
    CURL *e = static_cast<CURL *>(begin(target, false, {target}, QStringLiteral("bad file name")));
    if (!e)
        return false;
    Source src{&data, 0};
    Progress prog{progress, data.size()};
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, readSource);
    curl_easy_setopt(e, CURLOPT_READDATA, &src);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    if (progress) {
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, uploadProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &prog);
    }
    return perform(e);
}

bool FtpSession::putReplacing(const QString &name, const QByteArray &data,
                              const std::function<void(qint64, qint64)> &progress)
{
    const QString part = PartName(name);
    if (!put(part, data, progress)) {
        const QString why = m_error;
        remove(part);   // often impossible: the connection may be gone
        m_error = why;
        return false;
    }
    if (rename(part, name))
        return true;
    if (remove(name) && rename(part, name))
        return true;
    const QString why = m_error;
    remove(part);
    m_error = why;
    return false;
}

bool FtpSession::list(QStringList *names)
{
    CURL *e = static_cast<CURL *>(begin(m_cwd, true));
    if (!e)
        return false;
    QByteArray body;
    Sink sink;
    sink.buffer = &body;
    sink.maxBytes = m_limits.maxBytes;
    curl_easy_setopt(e, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeSink);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    if (!perform(e))
        return false;
    if (names) {
        names->clear();
        for (const QByteArray &line : body.split('\n')) {
            QString n = QString::fromUtf8(line).trimmed();
            if (!n.isEmpty())
                *names << n;
        }
    }
    return true;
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

namespace {

CURL *makeHttpEasy(const QByteArray &url, const QByteArray &agent, const Limits &limits,
                   Sink *sink, curl_slist **headers)
{
    CURL *e = curl_easy_init();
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
    if (rc != CURLE_OK) {
        r->error = sink.truncated      ? QStringLiteral("too large")
                   : sink.writeFailed ? QStringLiteral("cannot store the download")
                                      : QString::fromUtf8(curl_easy_strerror(rc));
        r->ok = false;
    } else {
        r->ok = r->status >= 200 && r->status < 300;
        if (!r->ok)
            r->error = QStringLiteral("HTTP status %1").arg(r->status);
    }
}

} // namespace

namespace {

// One synchronous GET into the given sink.
void runHttpSync(const QString &url, const QString &agent, const Limits &limits, Sink *sink,
                 HttpResult *r)
{
    curl_slist *headers = nullptr;
    const QByteArray u = url.toUtf8();
    const QByteArray a = agent.toUtf8();
    CURL *e = makeHttpEasy(u, a, limits, sink, &headers);
    CURLcode rc;
    {
        MultiDriver transfer;
        rc = transfer.run(e);
    }
    finishHttp(e, rc, *sink, r);
    curl_easy_cleanup(e);
    curl_slist_free_all(headers);
}

} // namespace

HttpResult httpGet(const QString &url, const QString &agent, Limits limits)
{
    ensureCurl();
    HttpResult r;
    if (!isWebAddress(url)) {
        r.error = QStringLiteral("not an http or https address");
        return r;
    }
    Sink sink;
    sink.buffer = &r.body;
    sink.maxBytes = limits.maxBytes;
    runHttpSync(url, agent, limits, &sink, &r);
    return r;
}

HttpResult httpGetToFile(const QString &url, const QString &path, const QString &agent,
                         Limits limits)
{
    ensureCurl();
    HttpResult r;
    if (!isWebAddress(url)) {
        r.error = QStringLiteral("not an http or https address");
        return r;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = QStringLiteral("cannot write ") + path;
        r.storeFailed = true;
        return r;
    }
    Sink sink;
    sink.file = &file;
    sink.maxBytes = limits.maxBytes;
    runHttpSync(url, agent, limits, &sink, &r);
    if (r.ok) {
        if (!CommitWholeFile(file)) {
            r.ok = false;
            r.storeFailed = true;
            r.error = QStringLiteral("cannot write ") + path;
        }
    } else {
        file.cancelWriting();
    }
    return r;
}

// ---------------------------------------------------------------- async HTTP

struct HttpRequest::Impl {
    QByteArray url, agent;
    Limits limits;
    std::function<void(const HttpResult &)> done;
    std::function<void(qint64, qint64)> progress;
    HttpResult result;
    Sink sink;
    std::unique_ptr<QSaveFile> file;
    curl_slist *headers = nullptr;
    CURL *easy = nullptr;
    CURLM *multi = nullptr;
    QTimer timer;
    bool finished = false;

    void cleanup()
    {
        timer.stop();
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (headers)
            curl_slist_free_all(headers);
        easy = nullptr;
        multi = nullptr;
        headers = nullptr;
    }
};

namespace {
int downloadProgress(void *clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *fn = static_cast<std::function<void(qint64, qint64)> *>(clientp);
    if (*fn)
        (*fn)(qint64(dltotal), qint64(dlnow));
    return 0;
}
} // namespace

HttpRequest::HttpRequest(const QString &url, const QString &agent, Limits limits,
                         std::function<void(const HttpResult &)> done,
                         std::function<void(qint64, qint64)> progress, const QString &file)
    : d(new Impl)
{
    ensureCurl();
    d->url = url.toUtf8();
    d->agent = agent.toUtf8();
    d->limits = limits;
    d->done = std::move(done);
    d->sink.maxBytes = limits.maxBytes;
    bool opened = true;
    if (file.isEmpty()) {
        d->sink.buffer = &d->result.body;
    } else {
        d->file = std::make_unique<QSaveFile>(file);
        opened = d->file->open(QIODevice::WriteOnly);
        d->sink.file = d->file.get();
    }
    Impl *impl = d.get();
    if (!isWebAddress(url) || !opened) {
        d->result.error = opened ? QStringLiteral("not an http or https address") : QStringLiteral("cannot write ") + file;
        d->result.storeFailed = !opened;
        d->finished = true;
        // Completion is always reported from the event loop, never inside the
        // constructor, so callers see one order of events.
        QTimer::singleShot(0, &d->timer, [impl] {
            if (impl->done)
                impl->done(impl->result);
        });
        return;
    }
    d->easy = makeHttpEasy(d->url, d->agent, limits, &d->sink, &d->headers);
    // Each poll takes at most a hundred of these pieces from a transfer: with
    // thirty fast reads at once, small pieces keep a poll of all of them
    // short on the window's thread (4 KB: 400 KB a transfer each 10 ms).
    curl_easy_setopt(d->easy, CURLOPT_BUFFERSIZE, 4096L);
    if (progress) {
        d->progress = std::move(progress);
        curl_easy_setopt(d->easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(d->easy, CURLOPT_XFERINFOFUNCTION, downloadProgress);
        curl_easy_setopt(d->easy, CURLOPT_XFERINFODATA, &d->progress);
    }
    d->multi = curl_multi_init();
    curl_multi_add_handle(d->multi, d->easy);
    d->timer.setInterval(10);
    QObject::connect(&d->timer, &QTimer::timeout, [impl] {
        int running = 0;
        curl_multi_perform(impl->multi, &running);
        if (running)
            return;
        CURLcode rc = CURLE_OK;
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(impl->multi, &queued))
            if (msg->msg == CURLMSG_DONE)
                rc = msg->data.result;
        finishHttp(impl->easy, rc, impl->sink, &impl->result);
        impl->finished = true;
        impl->cleanup();
        auto done = impl->done;
        HttpResult r = impl->result;
        if (done)
            done(r); // may destroy this request
    });
    d->timer.start();
}

HttpRequest::~HttpRequest()
{
    d->done = nullptr;
    d->cleanup();
}

void HttpRequest::cancel()
{
    d->done = nullptr;
    d->cleanup();
    d->finished = true;
}

bool HttpRequest::finished() const
{
    return d->finished;
}

std::unique_ptr<QSaveFile> HttpRequest::takeFile()
{
    if (!d->file || !d->finished || !d->result.ok)
        return nullptr;
    d->sink.file = nullptr;
    return std::move(d->file);
}

} // namespace net
