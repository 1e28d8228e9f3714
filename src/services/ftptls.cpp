#include "ftptls.h"

#include "appstate.h"
#include "filesave.h"
#include "language.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

namespace {
const qint64 kChunkBytes = 64 * 1024;
const int kMaxLineBytes = 1024;   // far longer than any "host:port"

bool sameServer(const QByteArray &line, const QString &server)
{
    return QString::fromUtf8(line).trimmed().toLower() == server;
}
} // namespace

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
// It is read in pieces, so that no length hides an entry.
FtpTlsRecord::Lookup FtpTlsRecord::find(const QString &server) const
{
    const QString path = filePath();
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? Lookup::NotFound : Lookup::Unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Lookup::Unreadable;
    const QString wanted = server.toLower();
    QByteArray line;
    bool overlong = false;   // a line too long to be a server, skipped to its end
    bool found = false;
    for (;;) {
        const QByteArray chunk = f.read(kChunkBytes);
        if (f.error() != QFileDevice::NoError)
            return Lookup::Unreadable;
        if (chunk.isEmpty())
            break;
        qsizetype from = 0;
        while (from < chunk.size()) {
            const qsizetype end = chunk.indexOf('\n', from);
            const qsizetype stop = end < 0 ? chunk.size() : end;
            if (!overlong) {
                line.append(chunk.constData() + from, stop - from);
                if (line.size() > kMaxLineBytes) {
                    overlong = true;
                    line.clear();
                }
            }
            if (end < 0)
                break;
            if (!overlong && sameServer(line, wanted))
                found = true;
            line.clear();
            overlong = false;
            from = end + 1;
        }
    }
    if (!overlong && sameServer(line, wanted))
        found = true;
    return found ? Lookup::Found : Lookup::NotFound;
}

bool FtpTlsRecord::writeRecord(const QStringList &added, bool keep)
{
    // The file as it is, then the new servers; an existing file that cannot
    // be read whole is never replaced.
    QSaveFile out(filePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char last = '\n';
    QFile in(filePath());
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) {
            out.cancelWriting();
            return false;
        }
        for (;;) {
            const QByteArray chunk = in.read(kChunkBytes);
            if (in.error() != QFileDevice::NoError || out.write(chunk) != chunk.size()) {
                out.cancelWriting();
                return false;
            }
            if (chunk.isEmpty())
                break;
            last = chunk.back();
        }
    }
    QByteArray tail = last == '\n' ? QByteArray() : QByteArray("\r\n");
    for (const QString &server : added)
        tail += server.toUtf8() + "\r\n";
    if (out.write(tail) != tail.size()) {
        out.cancelWriting();
        return false;
    }
    if (keep)
        return CommitWholeFile(out);
    // A trial: everything but taking the record's place, which needs the
    // record itself to be writable (a read-only file or mount is not).
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.cancelWriting();
    if (!written || !in.exists())
        return written;
    in.close();
    return in.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

bool FtpTlsRecord::saveUnsaved()
{
    QStringList missing;
    for (const QString &server : std::as_const(m_unsaved)) {
        const Lookup l = find(server);
        if (l == Lookup::Unreadable)
            return false;
        if (l == Lookup::NotFound)
            missing << server;
    }
    if (!missing.isEmpty() && !writeRecord(missing, true))
        return false;
    m_unsaved.clear();
    return true;
}

// A record that cannot be read counts as holding the server.
bool FtpTlsRecord::hadTls(const QString &server)
{
    return m_unsaved.contains(server.toLower()) || find(server) != Lookup::NotFound;
}

// Runs the moment a server takes AUTH, before the handshake. A server that
// cannot be written stays known for this run, and no login in clear text
// happens until it is written.
void FtpTlsRecord::tlsUsed(const QString &server)
{
    const QString s = server.toLower();
    if (!m_unsaved.contains(s))
        m_unsaved << s;
    if (!saveUnsaved())
        m_app.statusNotice(QStringLiteral("  ") + LanguageText(m_app, kTextFtpTlsRecordUnwritable, {filePath()})
                               + QStringLiteral("  "),
                           true);
}

bool FtpTlsRecord::recordFault(QString *message)
{
    if (!m_unsaved.isEmpty() && !saveUnsaved()) {
        *message = LanguageText(m_app, kTextFtpTlsRecordUnwritable, {filePath()});
        return true;
    }
    if (find(QString()) == Lookup::Unreadable) {
        *message = LanguageText(m_app, kTextFtpTlsRecordUnreadable, {filePath()});
        return true;
    }
    // A record that cannot take a server now may have failed to take one in
    // an earlier run, as well: the server asking for clear text may be one
    // that took TLS then. The write is tried, with room for one server more,
    // and the record left as it is.
    if (!writeRecord({QString(kMaxLineBytes / 16, u'x')}, false)) {
        *message = LanguageText(m_app, kTextFtpTlsRecordUnwritable, {filePath()});
        return true;
    }
    return false;
}

QString FtpTlsRecord::protRefusedMessage(const QString &server)
{
    return LanguageText(m_app, kTextFtpProtRefused, {server});
}

void FtpTlsRecord::clearTextUsed(const QString &server)
{
    if (m_told.contains(server.toLower()))
        return;
    m_told.insert(server.toLower());
    m_app.statusNotice(clearTextNotice(m_app, server), true);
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
    m_app.statusNotice(QStringLiteral("  ") + message + QStringLiteral("  "), true);
}
