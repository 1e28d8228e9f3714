#include "ftptls.h"

#include "appstate.h"
#include "filesave.h"
#include "language.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const int kMaxLineBytes = 1024;   // far longer than any "host:port"
// The short messages of the status panel name the record by its file name.
const QString kRecordName = QStringLiteral("FtpTlsServers.lst");

bool holds(const QByteArray &record, const QString &server)
{
    for (const QByteArray &line : record.split('\n'))
        if (line.size() <= kMaxLineBytes && QString::fromUtf8(line).trimmed().toLower() == server)
            return true;
    return false;
}

bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
} // namespace

QString FtpTlsRecord::filePath() const
{
    return m_app.dataPath(kRecordName);
}

QString FtpTlsRecord::markerPath(const QString &server) const
{
    // A server's name may be longer than a file name can be, and is never
    // part of a path as it stands.
    const QByteArray digest = QCryptographicHash::hash(server.toLower().toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_app.dataPath(QStringLiteral("FtpTlsServers.%1.pending").arg(QLatin1String(digest)));
}

QString FtpTlsRecord::clearTextNotice(const AppState &app, const QString &server)
{
    return QStringLiteral("  ") + LanguageText(app, kTextFtpClearText, {server}) + QStringLiteral("  ");
}

void FtpTlsRecord::notify(const QString &message) const
{
    const QString text = QStringLiteral("  ") + message + QStringLiteral("  ");
    if (QThread::currentThread() == m_app.thread()) {
        m_app.statusNotice(text, true);
        return;
    }
    const AppState *app = &m_app;
    QMetaObject::invokeMethod(
        const_cast<AppState *>(app), [app, text] { app->statusNotice(text, true); }, Qt::QueuedConnection);
}

// The file is read afresh for every question: it is small, logins are few,
// and the data folder may change under a running program (the tests' does).
FtpTlsRecord::Lookup FtpTlsRecord::find(const QString &server) const
{
    QByteArray record;
    int error = 0;
    if (!ReadRegularFile(filePath(), &record, &error))
        return error == ENOENT ? Lookup::NotFound : error == ELOOP ? Lookup::NotAFile : Lookup::Unreadable;
    return holds(record, server.toLower()) ? Lookup::Found : Lookup::NotFound;
}

QString FtpTlsRecord::writeFailure(int error) const
{
    if (IsNoRoomError(error))
        return LanguageText(m_app, kTextFtpTlsRecordDiskFull, {kRecordName});
    return LanguageText(m_app, kTextFtpTlsRecordUnwritable, {filePath()});
}

QString FtpTlsRecord::saveUnsaved()
{
    if (m_unsaved.isEmpty())
        return {};
    QByteArray record;
    int error = 0;
    QString failure;
    if (!ReadRegularFile(filePath(), &record, &error) && error != ENOENT) {
        // An existing file that cannot be read whole is never replaced.
        failure = error == ELOOP ? LanguageText(m_app, kTextFtpTlsRecordNotAFile, {kRecordName})
                                 : LanguageText(m_app, kTextFtpTlsRecordUnreadable, {filePath()});
    } else {
        QByteArray added;
        for (const QString &server : std::as_const(m_unsaved))
            if (!holds(record, server))
                added += server.toUtf8() + "\r\n";
        if (!added.isEmpty()) {
            if (!record.isEmpty() && !record.endsWith('\n'))
                record += "\r\n";
            if (!ReplaceRegularFile(filePath(), record + added, &error))
                failure = writeFailure(error);
        }
    }
    for (const QString &server : std::as_const(m_unsaved)) {
        if (failure.isEmpty())
            ::unlink(QFile::encodeName(markerPath(server)).constData());
        else
            CreateEmptyFile(markerPath(server));
    }
    if (failure.isEmpty())
        m_unsaved.clear();
    return failure;
}

QString FtpTlsRecord::fault() const
{
    const QString path = filePath();
    switch (find(QString())) {
    case Lookup::Unreadable:
        return LanguageText(m_app, kTextFtpTlsRecordUnreadable, {path});
    case Lookup::NotAFile:
        return LanguageText(m_app, kTextFtpTlsRecordNotAFile, {kRecordName});
    case Lookup::Found:
    case Lookup::NotFound:
        break;
    }
    // A server that took TLS in an earlier run is in the record or has its
    // marker, unless neither could be written then. What a write needs
    // besides room is checked, writing no byte: the record open for writing
    // and the folder taking a new entry (a full disk still takes an empty
    // file, and then costs no login in clear text).
    if (entryExists(path)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return writeFailure(errno);
        ::close(fd);
    }
    const QString probe = m_app.dataPath(QStringLiteral("FtpTlsServers.probe"));
    int error = 0;
    if (!CreateEmptyFile(probe, &error))
        return writeFailure(error);
    ::unlink(QFile::encodeName(probe).constData());
    return {};
}

// A record that cannot be read counts as holding the server; so does the
// marker of a server an earlier run could not write.
bool FtpTlsRecord::hadTls(const QString &server)
{
    const QString s = server.toLower();
    QString failure;
    {
        QMutexLocker lock(&m_mutex);
        if (m_known.contains(s))
            return true;
        if (find(s) != Lookup::NotFound)
            return true;
        if (!entryExists(markerPath(s)))
            return false;
        m_known.insert(s);
        m_unsaved << s;
        failure = saveUnsaved();
    }
    if (!failure.isEmpty())
        notify(failure);
    return true;
}

// Runs the moment a server takes AUTH, before the handshake. The server stays
// known for the run whatever the write does.
void FtpTlsRecord::tlsUsed(const QString &server)
{
    const QString s = server.toLower();
    QString failure;
    {
        QMutexLocker lock(&m_mutex);
        m_known.insert(s);
        if (!m_unsaved.contains(s))
            m_unsaved << s;
        failure = saveUnsaved();
    }
    if (!failure.isEmpty())
        notify(failure);
}

bool FtpTlsRecord::recordFault(QString *message)
{
    QString retry;
    QString blocked;
    {
        QMutexLocker lock(&m_mutex);
        retry = saveUnsaved();   // a server still missing is tried again, and told
        blocked = fault();
    }
    if (!retry.isEmpty() && retry != blocked)
        notify(retry);
    if (blocked.isEmpty())
        return false;
    *message = blocked;
    return true;
}

QString FtpTlsRecord::protRefusedMessage(const QString &server)
{
    return LanguageText(m_app, kTextFtpProtRefused, {server});
}

void FtpTlsRecord::clearTextUsed(const QString &server)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_told.contains(server.toLower()))
            return;
        m_told.insert(server.toLower());
    }
    notify(LanguageText(m_app, kTextFtpClearText, {server}));
}

QString FtpTlsRecord::refusedNowMessage(const QString &server)
{
    return LanguageText(m_app, kTextFtpTlsRefusedNow, {server});
}

QString FtpTlsRecord::brokenLoginMessage(const QString &server, Break why)
{
    return LanguageText(m_app, why == Break::PlainAfterAuth ? kTextFtpPlainAfterAuth : kTextFtpClosedAtPbsz, {server});
}

void FtpTlsRecord::downgradeRefused(const QString &, const QString &message)
{
    notify(message);
}
