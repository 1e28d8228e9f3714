#include "sharedserver.h"
#include "language.h"

#include "appstate.h"
#include "filesave.h"
#include "htmltext.h"
#include "net.h"
#include "waitcursor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QLocale>
#include <functional>
#include <memory>

namespace {

const QString kOnAir = QStringLiteral("TalvoOnAir");
const QString kRxOk = QStringLiteral("TalvoRxOk");

struct EscapePair { const char *plain; const char *escaped; };
const EscapePair kEscapes[] = {
    {".", "--1"}, {",", "--2"}, {":", "--3"}, {"/", "--4"}, {" ", "--5"}, {"=", "--6"}, {"\r\n", "--7"},
};

QDateTime nowOr(const QDateTime &when)
{
    return when.isValid() ? when : QDateTime::currentDateTime();
}

// One FTP connection to the shared server, in the given folder. Null when the
// login or the change of folder fails: nothing is then written anywhere else.
flow::Task<std::unique_ptr<net::FtpSession>> openServerFolder(const AppState &app, QString folder)
{
    const net::Limits limits;
    auto s = std::make_unique<net::FtpSession>(
        net::FtpLogin{app.ServerFtpHost, app.ServerFtpUser, app.ServerFtpPassword, app.ftpTls()}, QStringLiteral("Talvo"),
        limits);
    if (!co_await s->connect()) {
        qWarning().noquote() << "Shared server: cannot log in:" << s->lastError();
        // Wrong credentials in Server.txt: the server was reached and said so.
        if (s->loginRefused())
            app.info(LanguageText(app, kTextServerLoginRefused, {QStringLiteral("530")}));
        co_return nullptr;
    }
    if (!co_await s->changeDir(QLatin1Char('/') + folder)) {
        qWarning().noquote() << "Shared server: no folder" << folder << ":" << s->lastError();
        co_return nullptr;
    }
    co_return s;
}

flow::Task<bool> deleteListed(net::FtpSession &s, QString name)
{
    if (!IsDeletableServerName(name)) {
        // Quoted, so that control characters show escaped in the log.
        qWarning() << "Shared server: not deleting odd listing name" << name;
        co_return false;
    }
    const bool ok = co_await s.remove(name);
    if (!ok)
        qWarning().noquote() << "Shared server: cannot delete" << name << ":" << s.lastError();
    co_return ok;
}

// Uploads one entry or report into the folder, replacing one of that name.
flow::Task<void> putEntry(const AppState &app, QString folder, QString name, QByteArray content)
{
    if (!SharedServerSet(app))
        co_return;
    auto ftp = co_await openServerFolder(app, folder);
    if (!ftp)
        co_return;
    if (!co_await ftp->put(name, content))
        qWarning().noquote() << "Shared server:" << folder << "entry not uploaded:" << ftp->lastError();
}

// A folder's listing read and the folder opened for changes: `ftp` is null
// when there is nothing to change. An invalid listing shows the
// server-unreachable message and changes nothing. Without a shared server
// nothing happens: start-up and the settings window say so.
struct ListedFolder {
    std::unique_ptr<net::FtpSession> ftp;
    QStringList lines;   // the entry lines
};

flow::Task<ListedFolder> openListedFolder(AppState &app, QString folder)
{
    ListedFolder out;
    if (!SharedServerSet(app))
        co_return out;
    WaitCursor wait;
    long status = 0;
    const QString text = co_await ReadFolderListing(app, folder, QDateTime(), &status);
    if (!ListingIsValid(text, folder)) {
        ShowServerUnreachable(app, status);
        co_return out;
    }
    out.ftp = co_await openServerFolder(app, folder);
    if (out.ftp)
        out.lines = ListingEntryLines(text);
    co_return out;
}

flow::Task<void> purge(AppState &app, QString folder, QDateTime now, bool (*tooOld)(const QDateTime &, const QDateTime &))
{
    ListedFolder listed = co_await openListedFolder(app, folder);
    if (!listed.ftp)
        co_return;
    for (const QString &line : std::as_const(listed.lines)) {
        const QString name = ListingEntryName(line);
        const QDateTime when = ListingEntryTime(line);
        // The entries stand before the page's footer rows: the first line that
        // is no entry ends the purge.
        if (name.isEmpty() || !when.isValid())
            break;
        if (tooOld(when, now))
            co_await deleteListed(*listed.ftp, name);
    }
}

} // namespace

// ---------------------------------------------------------------- names

QString EscapedName(const QString &text)
{
    QString t = text;
    for (const auto &e : kEscapes)
        t.replace(QLatin1String(e.plain), QLatin1String(e.escaped));
    return t;
}

QString UnescapedName(const QString &text)
{
    // One pass over the text (an on-air list reads thousands of names). The
    // same as replacing each escape in turn: no replacement holds a "-", so
    // none can form a new escape, and no two escapes can overlap.
    if (!text.contains(QLatin1String("--")))
        return text;
    QString t;
    t.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'-' && i + 2 < n && text[i + 1] == u'-') {
            const EscapePair *hit = nullptr;
            for (const auto &e : kEscapes)
                if (text[i + 2] == QLatin1Char(e.escaped[2]))
                    hit = &e;
            if (hit) {
                t += QLatin1String(hit->plain);
                i += 2;
                continue;
            }
        }
        t += text[i];
    }
    return t;
}

QString UnescapedShownName(const QString &text)
{
    QString t = UnescapedName(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : t)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return t;
}

bool IsCallsignField(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'/')
            return false;
    return true;
}

QString EscapeNameField(QString &text)
{
    text = EscapedName(text);
    return text;
}

QString UnescapeNameField(QString &text)
{
    text = UnescapedName(text);
    return text;
}

QString CallsignFileName(const QString &callsign)
{
    return EscapedName(callsign);
}

QString CallsignOfFileName(const QString &part)
{
    return UnescapedName(part);
}

QString CompactTimeStamp(const QDateTime &when)
{
    return nowOr(when).toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString CacheBustingStamp(const QDateTime &when)
{
    return QStringLiteral("?d=") + CompactTimeStamp(when);
}

bool OwnStationSettingsComplete(const SettingsRecord &s)
{
    const QString call = s.OwnCallsign.trimmed();
    bool digit = false;
    for (QChar c : call)
        digit = digit || c.isDigit();
    if (!digit)
        return false;
    return call.size() >= 4 && call.size() <= 8 && !s.OperatorName.trimmed().isEmpty()
        && !s.TxServerUrl.trimmed().isEmpty() && !s.TxServerPassword.trimmed().isEmpty()
        && !s.TxServerUser.trimmed().isEmpty() && !s.TxServerAddress.trimmed().isEmpty();
}

QByteArray ServerEntryContent(const QDate &date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + "\r\n";
}

QString NameFieldText(const QString &operatorName)
{
    QString t = operatorName;
    return t.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString AddressFieldText(const QString &webAddress)
{
    QString t = webAddress;
    return t.replace(QLatin1Char('_'), QStringLiteral("%5F"));
}

QString OnAirEntryName(const SettingsRecord &s)
{
    return EscapedName(s.OwnCallsign + QLatin1Char('_') + s.CurrentFrequency + QLatin1Char('_')
                       + NameFieldText(s.OperatorName) + QLatin1Char('_') + AddressFieldText(s.TxServerUrl))
        + QStringLiteral("_.txt");
}

QString RxOkReportName(const SettingsRecord &s, const QString &receivedCallsign)
{
    return EscapedName(s.OwnCallsign + QLatin1Char('_') + receivedCallsign + QLatin1Char('_') + s.Latitude
                       + QLatin1Char('_') + s.Longitude + QLatin1Char('_') + NameFieldText(s.OperatorName))
        + QStringLiteral("_.txt");
}

QString FieldsHoldingUnderscore(const QStringList &namedFields)
{
    QStringList bad;
    for (int i = 0; i + 1 < namedFields.size(); i += 2)
        if (namedFields.at(i + 1).contains(QLatin1Char('_')))
            bad << namedFields.at(i);
    return bad.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- listings

flow::Task<QString> ReadFolderListing(const AppState &app, QString folder, QDateTime now, long *status)
{
    co_return co_await HttpGetText(app.ServerUrl + folder + QLatin1Char('/') + CacheBustingStamp(now), status);
}

bool ListingIsValid(const QString &text, const QString &folder)
{
    return !folder.isEmpty() && text.contains(folder, Qt::CaseSensitive);
}

QStringList ListingEntryLines(const QString &text)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    return lines.size() > 6 ? lines.mid(6) : QStringList();
}

QString ListingEntryName(const QString &line)
{
    const int at = line.indexOf(QStringLiteral(".txt"));
    return at < 0 ? QString() : line.left(at + 4);
}

QDateTime ListingEntryTime(const QString &line)
{
    const int at = line.indexOf(QStringLiteral(".txt"));
    if (at < 0)
        return {};
    const QString text = line.mid(at + 4, 17).trimmed();
    return QLocale::c().toDateTime(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool IsDeletableServerName(const QString &name)
{
    if (!name.endsWith(QStringLiteral("_.txt")) || name.contains(QLatin1Char('/')))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool SharedServerSet(const AppState &app)
{
    const QUrl web(app.ServerUrl.trimmed(), QUrl::StrictMode);
    const bool webOk = web.isValid() && !web.host().isEmpty()
                       && (web.scheme() == QLatin1String("http") || web.scheme() == QLatin1String("https"));
    return webOk && !app.ServerFtpHost.trimmed().isEmpty() && !app.ServerFtpUser.trimmed().isEmpty()
           && !app.ServerFtpPassword.isEmpty();
}

QString NoSharedServerText(const AppState &app)
{
    // The data folder on a line of its own, the rest wrapped for the box.
    const QString text = app.LangText.value(179);
    const int at = text.indexOf(QStringLiteral("***"));
    if (at < 0)
        return WrapTextLines(text, 64).join(QStringLiteral("\r\n"));
    QStringList lines = WrapTextLines(text.left(at), 64);
    lines << QDir::toNativeSeparators(app.DataFolder);
    lines << WrapTextLines(text.mid(at + 3), 64);
    lines.removeAll(QString());
    return lines.join(QStringLiteral("\r\n"));
}

QString ServerUnreachableText(const AppState &app, long status)
{
    if (status == 404 || status == 410)
        return LanguageText(app, kTextServerListNotFound, {QString::number(status)});
    // A success that holds no listing (a page put in its place) tells
    // nothing more than no answer.
    if (status >= 300)
        return LanguageText(app, kTextServerListRefused, {QString::number(status)});
    return app.LangText.value(110) + QStringLiteral("\r\n") + app.LangText.value(111);
}

void ShowServerUnreachable(const AppState &app, long status)
{
    if (!SharedServerSet(app)) {
        app.info(NoSharedServerText(app));
        return;
    }
    app.info(ServerUnreachableText(app, status));
}

// ---------------------------------------------------------------- operations

flow::Task<void> PublishOnAirEntry(AppState &app)
{
    const SettingsRecord &s = app.settings;
    if (!OwnStationSettingsComplete(s) || !s.TxServerUrl.contains(QStringLiteral("http")))
        co_return;
    // A "_" inside a field would shift every reader's fields: the name and
    // the address have their own forms of it; in the others it is refused.
    const QString bad = FieldsHoldingUnderscore({QStringLiteral("callsign"), s.OwnCallsign,
                                                 QStringLiteral("frequency"), s.CurrentFrequency});
    if (!bad.isEmpty()) {
        app.info(LanguageText(app, kTextOnAirUnderscore));
        co_return;
    }
    WaitCursor wait;
    const QByteArray content = ServerEntryContent(QDate::currentDate());
    if (!WriteWholeFile(app.dataPath(QStringLiteral("CallFreq.txt")), content))
        qWarning("CallFreq.txt not written");
    co_await putEntry(app, kOnAir, OnAirEntryName(s), content);
}

flow::Task<void> WithdrawOnAirEntry(AppState &app, QString callsign)
{
    ListedFolder listed = co_await openListedFolder(app, kOnAir);
    if (!listed.ftp)
        co_return;
    for (const QString &line : std::as_const(listed.lines)) {
        const QString name = ListingEntryName(line);
        if (name.isEmpty())
            continue;
        const QStringList fields = name.split(QLatin1Char('_'));
        const QString call = UnescapedName(fields.value(0)).toUpper();
        const QString freq = UnescapedName(fields.value(1));
        // The frequency is read again for each line: a handler that ran
        // meanwhile may have changed it.
        if (fields.size() > 1 && call == callsign && freq == app.settings.CurrentFrequency)
            co_await deleteListed(*listed.ftp, name);
    }
}

flow::Task<void> PostRxOkReport(AppState &app, QString receivedCallsign)
{
    const SettingsRecord &s = app.settings;
    const QString bad = FieldsHoldingUnderscore({QStringLiteral("callsign"), s.OwnCallsign,
                                                 QStringLiteral("received callsign"), receivedCallsign,
                                                 QStringLiteral("latitude"), s.Latitude,
                                                 QStringLiteral("longitude"), s.Longitude});
    if (!bad.isEmpty()) {
        app.info(LanguageText(app, kTextRxOkUnderscore));
        co_return;
    }
    // Uploaded from memory under its remote name: a field that could not be a
    // local file name loses nothing.
    const QString name = RxOkReportName(s, receivedCallsign);
    const QByteArray content = ServerEntryContent(QDate::currentDate());
    co_await putEntry(app, kRxOk, name, content);
}

QStringList RxOkReportsTo(const QString &listingText, const QString &ownCallsign)
{
    QStringList names;
    for (const QString &line : ListingEntryLines(listingText)) {
        const QString name = ListingEntryName(line);
        if (name.isEmpty() || ownCallsign.isEmpty())
            continue;
        // Field 0 is the receiving station, field 1 the received one; a longer
        // callsign that merely contains ours is someone else's.
        const QStringList fields = UnescapedName(name.chopped(4)).split(QLatin1Char('_'));
        if (fields.size() > 1 && fields.at(1) == ownCallsign)
            names << name;
    }
    return names;
}

flow::Task<void> DeleteOwnRxOkReports(AppState &app, QStringList readReports)
{
    if (readReports.isEmpty())
        co_return;
    ListedFolder listed = co_await openListedFolder(app, kRxOk);
    if (!listed.ftp)
        co_return;
    for (const QString &line : std::as_const(listed.lines)) {
        const QString name = ListingEntryName(line);
        if (!name.isEmpty() && readReports.contains(name))
            co_await deleteListed(*listed.ftp, name);
    }
}

bool RxOkReportTooOld(const QDateTime &listed, const QDateTime &now)
{
    // The listing shows whole minutes: a report listed at 10:00 may have been
    // posted at 10:00:59, so its age counts from the end of that minute.
    return listed.addSecs(59).secsTo(now) > 60;
}

bool OnAirEntryTooOld(const QDateTime &listed, const QDateTime &now)
{
    return listed.date().daysTo(now.date()) > 10;
}

flow::Task<void> PurgeRxOkReports(AppState &app, QDateTime now)
{
    co_await purge(app, kRxOk, now, RxOkReportTooOld);
}

flow::Task<void> PurgeOnAirList(AppState &app, QDateTime now)
{
    co_await purge(app, kOnAir, now, OnAirEntryTooOld);
}
