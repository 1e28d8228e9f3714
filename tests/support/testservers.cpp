/*
 * Runs two real servers for tests, a Python FTP server and Apache, as child processes on loopback
 * ports that serve one shared folder tree. start() makes a fresh temporary folder with root for
 * content and logs for ports, configuration and records, then launches both through spawn() and
 * waits until each accepts connections. While they run, tests change the FTP server's behaviour by
 * replacing small files in logs, and learn what arrived by reading the log files there. The pids
 * are the shared state: zero means not running, and stopPid() sets them back to zero. m_dir
 * outlives stop(), so files and logs stay readable until the next start() or destruction.
 */
#include "testservers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Without the environment variable the script is looked for in the current working directory.
QString supportDir()
{
    QByteArray env = qgetenv("TALVO_TEST_SUPPORT");
    return env.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(env);
}

// Binds to port 0 so the system picks a free one, and returns 0 if even that fails. Nothing holds
// the port once the socket is closed, so another process may take it first; startApache()
// therefore draws a new port on each attempt.
int freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    int p = s.serverPort();
    s.close();
    return p;
}

void chmodTree(const QString &path, mode_t dirMode)
{
    ::chmod(QFile::encodeName(path).constData(), dirMode);
}

// Returns the child's pid, or 0 when fork fails. A program that cannot be executed still yields a
// pid: the child ends with status 127, which callers notice through alive().
qint64 spawn(const QString &program, const QStringList &args, const QString &logPath)
{
    // Plain fork/exec: the server is our child, stopped by its pid.
    QByteArray prog = QFile::encodeName(program);
    // argv below holds bare pointers into these arrays, so they must stay unchanged until execv.
    QList<QByteArray> argBytes;
    argBytes << prog;
    for (const QString &a : args)
        argBytes << a.toLocal8Bit();
    QByteArray log = QFile::encodeName(logPath);
    pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        // A process group of its own lets stopPid() signal the server together with the workers it
        // has started, without hitting the test.
        setpgid(0, 0);
        // A test that dies (a crash, a time-out) takes its servers with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Appending keeps the output of earlier attempts in the same log. If it cannot be opened,
        // the child goes on writing to the test's own output.
        FILE *f = fopen(log.constData(), "a");
        if (f) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        std::vector<char *> argv;
        for (QByteArray &a : argBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.constData(), argv.data());
        // _exit skips the exit handlers and buffered output copied from the test process, which
        // would otherwise run or appear twice.
        _exit(127);
    }
    return pid;
}

// Asks with SIGTERM, polls for up to five seconds, then kills the whole group. The child is reaped
// here, so no zombie is left, and the caller's pid becomes 0, which makes a second call do
// nothing.
void stopPid(qint64 &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer t;
    t.start();
    int status = 0;
    while (t.elapsed() < 5000) {
        // A negative result means there is no such child left to wait for, as when alive() has
        // already reaped it.
        pid_t r = waitpid(pid_t(pid), &status, WNOHANG);
        if (r == pid_t(pid) || r < 0)
            break;
        QThread::msleep(20);
    }
    // Zero means the child is still running after the grace period. If the loop has reaped it,
    // waitpid gives -1 here and the kill is skipped.
    if (waitpid(pid_t(pid), &status, WNOHANG) == 0) {
        ::kill(-pid_t(pid), SIGKILL);
        ::kill(pid_t(pid), SIGKILL);
        waitpid(pid_t(pid), &status, 0);
    }
    pid = 0;
}

// Not a pure query: when the child has ended, this call also collects its exit status, and later
// waits for that pid fail. Both cases count as not alive.
bool alive(qint64 pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid_t(pid), &status, WNOHANG) == 0;
}

} // namespace

TestServers::TestServers() = default;

TestServers::~TestServers()
{
    stop();
}

QString TestServers::root() const
{
    return m_dir ? m_dir->path() + QStringLiteral("/root") : QString();
}

QString TestServers::ftpHost() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_ftpPort);
}

QString TestServers::ftpCertificate() const
{
    return m_dir ? m_dir->path() + QStringLiteral("/logs/ftp-cert.pem") : QString();
}

// Before the server runs, the choice is stored and becomes a command-line argument in startFtp().
// On a running server it goes through the mode file instead and leaves m_ftpTls as it was, so the
// next start() uses the earlier choice.
void TestServers::setFtpTls(bool offered)
{
    if (m_ftpPid <= 0) {
        m_ftpTls = offered;
        return;
    }
    setFtpTlsMode(offered ? FtpTlsMode::Offered : FtpTlsMode::Refused);
}

void TestServers::setFtpTlsMode(FtpTlsMode mode)
{
    // Indexed by the enum's value, so the order here must match the order of FtpTlsMode.
    static const char *const names[] = {"tls", "off", "noprot", "nohandshake", "plain234", "pbszdrop"};
    // The server reads the file at every AUTH; it is replaced whole.
    const QString path = ftpCertificate() + QStringLiteral(".mode");
    // Written beside the target and renamed over it: a rename within one folder is atomic, so a
    // reader meets the old or the new content and never half of it.
    QFile f(path + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly) && f.write(names[int(mode)]) > 0 && f.flush()) {
        f.close();
        ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData());
    }
}

// Needs the folder that start() makes. Each start() uses a new folder, so a fault set earlier does
// not carry over.
void TestServers::setFtpFault(FtpFault fault)
{
    static const char *const names[] = {"", "no226", "noquit", "noreply"};
    // The server reads the file at every reply; it is replaced whole.
    const QString path = m_dir->path() + QStringLiteral("/logs/ftp.fault");
    QFile f(path + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly) && f.write(names[int(fault)]) >= 0 && f.flush()) {
        f.close();
        ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData());
    }
}

QStringList TestServers::ftpPassArrivals() const
{
    QFile f(m_dir ? m_dir->path() + QStringLiteral("/logs/ftp-pass.log") : QString());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TestServers::webBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_webPort);
}

// With 10, 2 and "a.jpg" the path is /trickle/10/2/a.jpg. The script behind it is configured only
// if m_webTrickle was set when Apache started.
QString TestServers::trickleAddress(int bytes, int seconds, const QString &name) const
{
    return webBase() + QStringLiteral("trickle/%1/%2/").arg(bytes).arg(seconds) + name;
}

// Lists paths in order of arrival, including requests still being answered, which the access log
// would not show yet.
QStringList TestServers::webArrivals() const
{
    QStringList paths;
    QFile f(m_dir ? m_dir->path() + QStringLiteral("/logs/forensic.log") : QString());
    if (!f.open(QIODevice::ReadOnly))
        return paths;
    // "+ID|GET /path HTTP/1.1|headers" as a request arrives, "-ID" when done.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.startsWith('+'))
            continue;
        // "+id|GET /a.png HTTP/1.1|Host:x" gives "GET /a.png HTTP/1.1" as field 1 and "/a.png" as
        // its second word. value(1) is empty for a line without a bar, so such a line is skipped.
        const QList<QByteArray> request = line.split('|').value(1).split(' ');
        if (request.size() >= 2)
            paths << QString::fromLatin1(request.at(1));
    }
    return paths;
}

QString TestServers::accessLog() const
{
    return m_dir ? m_dir->path() + QStringLiteral("/logs/access.log") : QString();
}

bool TestServers::start()
{
    stop();
    ::umask(022);
    // Replacing m_dir deletes the previous folder with all its content, which is why the old
    // servers are stopped first.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/talvo-srv-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    // QTemporaryDir creates a folder only its owner may enter; Apache's workers run as another
    // user when the test runs as root.
    chmodTree(m_dir->path(), 0755);
    QDir(m_dir->path()).mkpath(QStringLiteral("root"));
    QDir(m_dir->path()).mkpath(QStringLiteral("logs"));
    chmodTree(root(), 0755);
    chmodTree(m_dir->path() + QStringLiteral("/logs"), 0777);
    if (!startFtp() || !startApache()) {
        stop();
        return false;
    }
    return true;
}

void TestServers::stop()
{
    stopPid(m_ftpPid);
    stopPid(m_webPid);
}

// Gives the server no chance to say goodbye, so clients see their connections break. The blocking
// wait ensures the process is gone on return.
void TestServers::killFtp()
{
    if (m_ftpPid <= 0)
        return;
    ::kill(pid_t(m_ftpPid), SIGKILL);
    int status = 0;
    waitpid(pid_t(m_ftpPid), &status, 0);
    m_ftpPid = 0;
}

// Gives up early when the process ends, so a failed launch does not cost the full time.
bool TestServers::waitForPort(int port, int ms, qint64 pid)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && alive(pid)) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool TestServers::startFtp()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = supportDir() + QStringLiteral("/ftpserver.py");
    if (!QFileInfo::exists(script)) {
        m_error = QStringLiteral("FTP server script missing: ") + script;
        return false;
    }
    const QString portFile = m_dir->path() + QStringLiteral("/logs/ftp.port");
    const QString log = m_dir->path() + QStringLiteral("/logs/ftp.log");
    QStringList args{script};
    if (m_ftpTls)
        args << QStringLiteral("--tls") << ftpCertificate();
    args << QStringLiteral("--pass-log") << m_dir->path() + QStringLiteral("/logs/ftp-pass.log");
    // The option takes two numbers, so setting either passes both.
    if (m_ftpSlow > 0 || m_ftpLoginDelayMs > 0)
        args << QStringLiteral("--slow") << QString::number(m_ftpSlow) << QString::number(m_ftpLoginDelayMs);
    args << QStringLiteral("--fault") << m_dir->path() + QStringLiteral("/logs/ftp.fault");
    args << root() << ftpUser() << ftpPassword() << portFile << ftpHomeUser() << ftpHomePassword()
         << ftpHomeFolder();
    m_ftpPid = spawn(python, args, log);
    QElapsedTimer t;
    t.start();
    // The port is learned from a file that appears some time after launch; a missing or still
    // empty file just means another round. A port read late may still get its own 30 seconds, so
    // the total can exceed this limit.
    while (t.elapsed() < 60000) {  // room for a busy machine
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            m_ftpPort = f.readAll().trimmed().toInt();
            if (m_ftpPort > 0 && waitForPort(m_ftpPort, 30000, m_ftpPid))
                return true;
        }
        if (!alive(m_ftpPid))
            break;
        QThread::msleep(30);
    }
    QFile l(log);
    l.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("FTP server (pyftpdlib, python3-pyftpdlib; with TLS also python3-openssl) did not start: ")
              + QString::fromLocal8Bit(l.readAll().right(600));
    return false;
}

bool TestServers::startApache()
{
    const QString apache = QStringLiteral("/usr/sbin/apache2");
    if (!QFileInfo::exists(apache)) {
        m_error = QStringLiteral("Apache (/usr/sbin/apache2) is not installed");
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_webPort = freePort();
        const QString base = m_dir->path();
        const QString mods = QStringLiteral("/usr/lib/apache2/modules/");
        QString conf;
        conf += QStringLiteral("ServerRoot /etc/apache2\n");
        // For "mime" this gives "LoadModule mime_module /usr/lib/apache2/modules/mod_mime.so". The
        // two-argument arg() fills both places in one pass.
        for (const char *m : {"mpm_event", "authz_core", "mime", "dir", "autoindex", "alias", "log_forensic"})
            conf += QStringLiteral("LoadModule %1_module %2mod_%1.so\n").arg(QLatin1String(m), mods);
        if (m_webSlowKib > 0)
            for (const char *m : {"env", "ratelimit"})
                conf += QStringLiteral("LoadModule %1_module %2mod_%1.so\n").arg(QLatin1String(m), mods);
        if (m_webTrickle) {
            // "/trickle/BYTES/SECONDS/...": BYTES every SECONDS, for hours.
            const QString script = base + QStringLiteral("/cgi/trickle");
            QDir().mkpath(base + QStringLiteral("/cgi"));
            chmodTree(base + QStringLiteral("/cgi"), 0755);
            QFile sf(script);
            if (!sf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                m_error = QStringLiteral("cannot write the trickling script");
                return false;
            }
            // /trickle/10/2/a.jpg is split at the slashes into trickle, 10, 2 and a.jpg, so $2
            // makes a chunk of ten x and $3 sleeps two seconds. 20000 rounds then last about
            // eleven hours; a failed write ends the script sooner.
            sf.write("#!/bin/sh\n"
                     "set -- $(printf '%s' \"$REQUEST_URI\" | tr '/?' '  ')\n"
                     "chunk=$(printf \"%${2}s\" '' | tr ' ' 'x')\n"
                     "printf 'Content-Type: image/jpeg\\r\\n\\r\\n'\n"
                     "i=0\n"
                     "while [ $i -lt 20000 ]; do printf '%s' \"$chunk\" || exit 0; sleep \"$3\"; i=$((i+1)); done\n");
            sf.close();
            ::chmod(QFile::encodeName(script).constData(), 0755);
            conf += QStringLiteral("LoadModule cgid_module %1mod_cgid.so\n").arg(mods);
            conf += QStringLiteral("ScriptSock %1/logs/cgid.sock\n").arg(base);
            conf += QStringLiteral("ScriptAliasMatch \"^/trickle/\" \"%1\"\n").arg(script);
            conf += QStringLiteral("<Directory %1/cgi>\n  Require all granted\n</Directory>\n").arg(base);
        }
        // Only root can switch users, and Apache refuses to serve requests as root.
        if (geteuid() == 0)
            conf += QStringLiteral("User www-data\nGroup www-data\n");
        conf += QStringLiteral("Listen 127.0.0.1:%1\nServerName 127.0.0.1\n").arg(m_webPort);
        conf += QStringLiteral("PidFile %1/logs/httpd.pid\n").arg(base);
        conf += QStringLiteral("ErrorLog %1/logs/error.log\n").arg(base);
        conf += QStringLiteral("LogFormat \"%h %t \\\"%r\\\" %>s %b\" plain\n");
        conf += QStringLiteral("CustomLog %1/logs/access.log plain\n").arg(base);
        conf += QStringLiteral("ForensicLog %1/logs/forensic.log\n").arg(base);
        conf += QStringLiteral("TypesConfig /etc/mime.types\n");
        // Two processes of 16 threads make the 32 workers, so at most 32 requests are served at
        // once; a trickling one holds its worker throughout.
        conf += QStringLiteral("StartServers 1\nServerLimit 2\nThreadsPerChild 16\nMaxRequestWorkers 32\n");
        conf += QStringLiteral("DocumentRoot %1\n").arg(root());
        conf += QStringLiteral("<Directory %1>\n  Options +Indexes\n"
                               "  IndexOptions FancyIndexing HTMLTable NameWidth=*\n"
                               "  Require all granted\n</Directory>\n").arg(root());
        // The rate is in KiB per second for each response. A burst of 0 slows it from the first
        // byte.
        if (m_webSlowKib > 0)
            conf += QStringLiteral("<Location \"/\">\n  SetOutputFilter RATE_LIMIT\n  SetEnv rate-limit %1\n"
                                   "  SetEnv rate-initial-burst 0\n</Location>\n").arg(m_webSlowKib);
        const QString confPath = base + QStringLiteral("/logs/httpd.conf");
        QFile f(confPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = QStringLiteral("cannot write Apache configuration");
            return false;
        }
        f.write(conf.toUtf8());
        f.close();
        // In the foreground Apache stays our direct child. As a daemon it would fork away and the
        // pid kept here would end at once.
        m_webPid = spawn(apache, {QStringLiteral("-DFOREGROUND"), QStringLiteral("-f"), confPath},
                         base + QStringLiteral("/logs/apache.out"));
        // The port may have been answered by another process that took it first, while Apache
        // failed to bind; the second alive() check catches an Apache that has ended by then.
        if (waitForPort(m_webPort, 60000, m_webPid) && alive(m_webPid))
            return true;
        stopPid(m_webPid);
    }
    // Configuration errors go to the captured output and later ones to the error log, so the
    // message carries the tail of both.
    QFile l(m_dir->path() + QStringLiteral("/logs/error.log"));
    l.open(QIODevice::ReadOnly);
    QFile o(m_dir->path() + QStringLiteral("/logs/apache.out"));
    o.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("Apache did not start: ") + QString::fromLocal8Bit(o.readAll().right(400))
              + QString::fromLocal8Bit(l.readAll().right(400));
    return false;
}

QString TestServers::makeDir(const QString &rel)
{
    const QString p = root() + QLatin1Char('/') + rel;
    QDir().mkpath(p);
    // Every folder on the way must be readable by the web server.
    QString walk = root();
    // For "a/b" this sets the mode of root/a and then root/a/b, whether they are new or existed
    // before.
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walk += QLatin1Char('/') + part;
        chmodTree(walk, 0755);
    }
    return p;
}

QString TestServers::writeFile(const QString &rel, const QByteArray &bytes)
{
    const QString p = root() + QLatin1Char('/') + rel;
    // For a name without a folder, path() is ".", so this only sets the mode of root itself.
    makeDir(QFileInfo(rel).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    // Closing flushes the buffered bytes, so the servers see the whole content once this returns.
    f.close();
    ::chmod(QFile::encodeName(p).constData(), 0644);
    return p;
}

// A missing file and an empty one both give an empty array; exists() tells them apart.
QByteArray TestServers::readFile(const QString &rel) const
{
    QFile f(root() + QLatin1Char('/') + rel);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TestServers::exists(const QString &rel) const
{
    return QFileInfo::exists(root() + QLatin1Char('/') + rel);
}

// Sets access and modification time alike, in whole seconds: milliseconds are dropped. Returns
// false when the file does not exist.
bool TestServers::setModTime(const QString &rel, const QDateTime &local)
{
    const QByteArray p = QFile::encodeName(root() + QLatin1Char('/') + rel);
    struct utimbuf t;
    t.actime = t.modtime = time_t(local.toSecsSinceEpoch());
    return ::utime(p.constData(), &t) == 0;
}
