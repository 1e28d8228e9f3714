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
std::unique_ptr<net::FtpSession> openServerFolder(const AppState &app, const QString &folder)
{
    const net::Limits limits;
    auto s = std::make_unique<net::FtpSession>(
        net::FtpLogin{app.ServerFtpHost, app.ServerFtpUser, app.ServerFtpPassword, app.ftpTls()}, QStringLiteral("Talvo"),
        limits);
    if (!s->connect()) {
        qWarning().noquote() << "Shared server: cannot log in:" << s->lastError();
        // Wrong credentials in Server.txt: the server was reached and said so.
        if (s->loginRefused())
            app.info(LanguageText(app, kTextServerLoginRefused, {QStringLiteral("530")}));
        return nullptr;
    }
    if (!s->changeDir(QLatin1Char('/') + folder)) {
        qWarning().noquote() << "Shared server: no folder" << folder << ":" << s->lastError();
        return nullptr;
    }
    return s;
}

bool deleteListed(net::FtpSession &s, const QString &name)
{
    if (!IsDeletableServerName(name)) {
        // Quoted, so that control characters show escaped in the log.
        qWarning() << "Shared server: not deleting odd listing name" << name;
        return false;
    }
    const bool ok = s.remove(name);
    if (!ok)
        qWarning().noquote() << "Shared server: cannot delete" << name << ":" << s.lastError();
    return ok;
}

// Uploads one entry or report into the folder, replacing one of that name.
void putEntry(const AppState &app, const QString &folder, const QString &name, const QByteArray &content)
{
    if (!SharedServerSet(app))
        return;
    auto ftp = openServerFolder(app, folder);
    if (ftp && !ftp->put(name, content))
        qWarning().noquote() << "Shared server:" << folder << "entry not uploaded:" << ftp->lastError();
}

// Reads the folder's listing and, when it is valid, opens the folder and
// hands it each entry line in turn until `visit` returns false. An invalid
// listing shows the server-unreachable message and changes nothing. Without
// a shared server nothing happens: start-up and the settings window say so.
void withListedEntries(AppState &app, const QString &folder,
                       const std::function<bool(net::FtpSession &, const QString &)> &visit)
{
    if (!SharedServerSet(app))
        return;
    WaitCursor wait;
    long status = 0;
    const QString text = ReadFolderListing(app, folder, QDateTime(), &status);
    if (!ListingIsValid(text, folder)) {
        ShowServerUnreachable(app, status);
        return;
    }
    auto ftp = openServerFolder(app, folder);
    net::pumpEvents();
    if (!ftp)
        return;
    for (const QString &line : ListingEntryLines(text))
        if (!visit(*ftp, line))
            break;
}

void purge(AppState &app, const QString &folder, const QDateTime &now,
           const std::function<bool(const QDateTime &, const QDateTime &)> &tooOld)
{
    withListedEntries(app, folder, [&](net::FtpSession &ftp, const QString &line) {
        const QString name = ListingEntryName(line);
        const QDateTime listed = ListingEntryTime(line);
        // The entries stand before the page's footer rows: the first line that
        // is no entry ends the purge.
        if (name.isEmpty() || !listed.isValid())
            return false;
        if (tooOld(listed, now)) {
            net::pumpEvents();
            deleteListed(ftp, name);
            net::pumpEvents();
        }
        return true;
    });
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

QString ReadFolderListing(const AppState &app, const QString &folder, const QDateTime &now, long *status)
{
    return HttpGetText(app.ServerUrl + folder + QLatin1Char('/') + CacheBustingStamp(now), status);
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

void PublishOnAirEntry(AppState &app)
{
    const SettingsRecord &s = app.settings;
    if (!OwnStationSettingsComplete(s) || !s.TxServerUrl.contains(QStringLiteral("http")))
        return;
    // A "_" inside a field would shift every reader's fields: the name and
    // the address have their own forms of it; in the others it is refused.
    const QString bad = FieldsHoldingUnderscore({QStringLiteral("callsign"), s.OwnCallsign,
                                                 QStringLiteral("frequency"), s.CurrentFrequency});
    if (!bad.isEmpty()) {
        app.info(LanguageText(app, kTextOnAirUnderscore));
        return;
    }
    WaitCursor wait;
    const QByteArray content = ServerEntryContent(QDate::currentDate());
    if (!WriteWholeFile(app.dataPath(QStringLiteral("CallFreq.txt")), content))
        qWarning("CallFreq.txt not written");
    putEntry(app, kOnAir, OnAirEntryName(s), content);
}

void WithdrawOnAirEntry(AppState &app, const QString &callsign)
{
    withListedEntries(app, kOnAir, [&](net::FtpSession &ftp, const QString &line) {
        const QString name = ListingEntryName(line);
        if (name.isEmpty())
            return true;
        const QStringList fields = name.split(QLatin1Char('_'));
        const QString call = UnescapedName(fields.value(0)).toUpper();
        const QString freq = UnescapedName(fields.value(1));
        net::pumpEvents();
        // The frequency is read again for each line: a handler that ran
        // meanwhile may have changed it.
        if (fields.size() > 1 && call == callsign && freq == app.settings.CurrentFrequency) {
            deleteListed(ftp, name);
            net::pumpEvents();
        }
        return true;
    });
}

void PostRxOkReport(AppState &app, const QString &receivedCallsign)
{
    const SettingsRecord &s = app.settings;
    const QString bad = FieldsHoldingUnderscore({QStringLiteral("callsign"), s.OwnCallsign,
                                                 QStringLiteral("received callsign"), receivedCallsign,
                                                 QStringLiteral("latitude"), s.Latitude,
                                                 QStringLiteral("longitude"), s.Longitude});
    if (!bad.isEmpty()) {
        app.info(LanguageText(app, kTextRxOkUnderscore));
        return;
    }
    WaitCursor wait;
    // Uploaded from memory under its remote name: a field that could not be a
    // local file name loses nothing.
    const QString name = RxOkReportName(s, receivedCallsign);
    const QByteArray content = ServerEntryContent(QDate::currentDate());
    net::pumpEvents();
    putEntry(app, kRxOk, name, content);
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

void DeleteOwnRxOkReports(AppState &app, const QStringList &readReports)
{
    if (readReports.isEmpty())
        return;
    withListedEntries(app, kRxOk, [&](net::FtpSession &ftp, const QString &line) {
        const QString name = ListingEntryName(line);
        if (!name.isEmpty() && readReports.contains(name)) {
            deleteListed(ftp, name);
            net::pumpEvents();
        }
        return true;
    });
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

void PurgeRxOkReports(AppState &app, const QDateTime &now) { purge(app, kRxOk, now, RxOkReportTooOld); }

void PurgeOnAirList(AppState &app, const QDateTime &now)
{
    purge(app, kOnAir, now, OnAirEntryTooOld);
    net::pumpEvents();
}
