// The shared-server exchange against real FTP and web servers.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "testservers.h"

#include <QtTest>

namespace {

// Columns a line takes in a fixed-pitch rendering: East Asian wide and
// full-width characters take two.
int columns(const QString &line)
{
    // "Aé" gives 2, "日本" gives 4. The loop goes by UTF-16 units, so a character outside the basic
    // plane arrives as two surrogates, neither in a wide range, and also adds up to 2.
    int n = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6);
        n += wide ? 2 : 1;
    }
    return n;
}

} // namespace

// One pair of servers and one data folder serve the whole run, so files left by one test are still
// there for the next. A test that counts files in a server folder therefore clears that folder
// first, and each test fills its own AppState through configure().
class TestSharedServer : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;

    // Gives app working settings for the test servers; an empty password means the right one. Only
    // the fields named here are written, so a second call within a test undoes changes to them but
    // keeps a showInfoBox handler set earlier.
    void configure(AppState &app, const QString &password = {})
    {
        app.DataFolder = data.path();
        app.ServerFtpHost = srv.ftpHost();
        app.ServerFtpUser = srv.ftpUser();
        app.ServerFtpPassword = password.isEmpty() ? srv.ftpPassword() : password;
        app.ServerUrl = srv.webBase();
        // unreachable() expects texts 110 and 111 joined by a line break as the message for a
        // server that gives no answer.
        app.LangText[110] = QStringLiteral("Server unreachable.");
        app.LangText[111] = QStringLiteral("Try later.");
        SettingsRecord &s = app.settings;
        // Callsign, frequency, operator name and address become the fields of an entry's file
        // name, so the names spelled out in the tests below depend on these exact values.
        s.OwnCallsign = QStringLiteral("QA1ABC");
        s.CurrentFrequency = QStringLiteral("14.230");
        s.OperatorName = QStringLiteral("John Smith");
        s.TxServerUrl = QStringLiteral("http://example.com/qa1abc/");
        s.TxServerAddress = QStringLiteral("ftp.example.com");
        s.TxServerUser = QStringLiteral("u");
        s.TxServerPassword = QStringLiteral("p");
        s.Latitude = QStringLiteral("52.1");
        s.Longitude = QStringLiteral("-4.25");
    }
    // Reads the server's folder straight from disk, not through FTP or the web listing, so a check
    // does not lean on the code under test. A folder that does not exist also gives an empty list.
    QStringList files(const QString &folder) const
    {
        return QDir(srv.root() + QLatin1Char('/') + folder).entryList(QDir::Files, QDir::Name);
    }
    void clear(const QString &folder)
    {
        // files() hands back a finished list, so removing files does not disturb the loop.
        for (const QString &f : files(folder))
            QFile::remove(srv.root() + QLatin1Char('/') + folder + QLatin1Char('/') + f);
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests. Both folders have to exist before anything is
    // posted or written into them.
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
    }

    void escapeRoundTrip()
    {
        QString t = QStringLiteral("14.230_http://a.b/c d=e,f\r\n");
        const QString escaped = EscapeNameField(t);
        // The codes, by this example: "." is --1, "," --2, ":" --3, "/" --4, a blank --5, "=" --6
        // and a line break --7. "_" passes unchanged, because it separates the fields of a name.
        QCOMPARE(escaped, QStringLiteral("14--1230_http--3--4--4a--1b--4c--5d--6e--2f--7"));
        // EscapeNameField changes its argument as well as returning the result; a caller that
        // still needs the plain text has to keep a copy.
        QCOMPARE(t, escaped);
        QCOMPARE(UnescapeNameField(t), QStringLiteral("14.230_http://a.b/c d=e,f\r\n"));
        // Single-digit months, days, hours and seconds are padded with a zero, which keeps the
        // stamp at 14 digits.
        QCOMPARE(CompactTimeStamp(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9))), QStringLiteral("20240305170409"));
        QCOMPARE(CacheBustingStamp(QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9))), QStringLiteral("?d=20240305070409"));
    }

    void unescapeOddRuns_data()
    {
        // Runs of "-" and unknown codes read as replacing each escape in turn.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        // Replacing "--1" finds it at the second dash and leaves the first one standing: "-", ".",
        // "1". A reader that took the first two dashes as the start of a code would get this
        // wrong.
        QTest::newRow("three dashes") << "---11" << "-.1";
        QTest::newRow("four dashes") << "----12" << "--.2";
        QTest::newRow("two escapes") << "--2--1" << ",.";
        QTest::newRow("unknown code, dashes at the end") << "a--8b--" << "a--8b--";
        // A code is one digit long, so the text right after it is kept as it is.
        QTest::newRow("line break") << "--7QZ9ZZ" << "\r\nQZ9ZZ";
    }

    void unescapeOddRuns()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QCOMPARE(UnescapedName(name), plain);
    }

    // The length limits are tried from both sides: 3 and 9 characters fail, 4 (between blanks) and
    // 8 pass. "QAABC" has an allowed length, so the missing digit alone makes it fail.
    void settingsComplete_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("complete");
        QTest::newRow("good") << "QA1ABC" << "John" << true;
        QTest::newRow("padded") << "  QA1A  " << "John" << true;
        QTest::newRow("3 chars") << "QA1" << "John" << false;
        QTest::newRow("9 chars") << "QA1ABCDEF" << "John" << false;
        QTest::newRow("8 chars") << "QA1ABCDE" << "John" << true;
        QTest::newRow("no digit") << "QAABC" << "John" << false;
        QTest::newRow("blank name") << "QA1ABC" << "   " << false;
    }
    void settingsComplete()
    {
        QFETCH(QString, call);
        QFETCH(QString, name);
        QFETCH(bool, complete);
        AppState app;
        configure(app);
        app.settings.OwnCallsign = call;
        app.settings.OperatorName = name;
        QCOMPARE(OwnStationSettingsComplete(app.settings), complete);
        // With a good name back in place, the rows that passed above now fail through the empty
        // password alone.
        app.settings.OperatorName = QStringLiteral("John");
        app.settings.TxServerPassword.clear();
        QVERIFY(!OwnStationSettingsComplete(app.settings));
    }

    void publishAndWithdraw()
    {
        clear(QStringLiteral("TalvoOnAir"));
        AppState app;
        configure(app);
        // WaitFor returns once the flow has ended, so the folder can be looked at on the next
        // lines.
        flow::WaitFor(PublishOnAirEntry(app));
        const QString name = QStringLiteral("QA1ABC_14--1230_John--5Smith_http--3--4--4example--1com--4qa1abc--4_.txt");
        QCOMPARE(files(QStringLiteral("TalvoOnAir")), QStringList{name});
        // An entry holds one line, the day it was made with the month first, such as 03/05/2024.
        // The same line is kept locally in CallFreq.txt.
        const QByteArray line = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + "\r\n";
        QCOMPARE(srv.readFile(QStringLiteral("TalvoOnAir/") + name), line);
        QFile local(data.filePath(QStringLiteral("CallFreq.txt")));
        QVERIFY(local.open(QIODevice::ReadOnly));
        QCOMPARE(local.readAll(), line);

        // A second entry on another frequency, and a portable callsign.
        app.settings.CurrentFrequency = QStringLiteral("7.171");
        // The frequency is part of the file name, so this entry stands beside the first instead of
        // replacing it.
        flow::WaitFor(PublishOnAirEntry(app));
        app.settings.OwnCallsign = QStringLiteral("QA1AB/P");
        // Back on the first entry's frequency, so the withdrawal below has to tell these two apart
        // by callsign.
        app.settings.CurrentFrequency = QStringLiteral("14.230");
        flow::WaitFor(PublishOnAirEntry(app));
        QCOMPARE(files(QStringLiteral("TalvoOnAir")).size(), 3);

        app.settings.OwnCallsign = QStringLiteral("QA1ABC");
        // Of the two QA1ABC entries only the one on the current frequency, 14.230, goes; the one
        // on 7.171 stays.
        flow::WaitFor(WithdrawOnAirEntry(app, QStringLiteral("QA1ABC")));
        QStringList left = files(QStringLiteral("TalvoOnAir"));
        QCOMPARE(left.size(), 2);
        QVERIFY(!left.contains(name));
        QVERIFY(left.contains(QStringLiteral("QA1ABC_7--1171_John--5Smith_http--3--4--4example--1com--4qa1abc--4_.txt")));
        // A file name cannot hold "/", so the callsign has to be matched in its escaped form,
        // QA1AB--4P. That leaves just the 7.171 entry.
        flow::WaitFor(WithdrawOnAirEntry(app, QStringLiteral("QA1AB/P")));
        QCOMPARE(files(QStringLiteral("TalvoOnAir")).size(), 1);
    }

    void refusedEntries()
    {
        clear(QStringLiteral("TalvoOnAir"));
        AppState app;
        configure(app);
        QStringList shown;
        app.showInfoBox = [&](const QString &p) { shown << p; };
        // The bare example.com address, here in capitals, is passed over without a message,
        // whereas the address with a path from configure() is published.
        app.settings.TxServerUrl = QStringLiteral("HTTP://EXAMPLE.COM/");
        flow::WaitFor(PublishOnAirEntry(app));
        QVERIFY(files(QStringLiteral("TalvoOnAir")).isEmpty());
        QVERIFY(shown.isEmpty());
        // "_" in the name is written as a blank, in the address as %5F; in the
        // frequency (or callsign) it would shift the fields and is refused.
        configure(app);
        app.settings.OperatorName = QStringLiteral("Jean_Luc");
        app.settings.TxServerUrl = QStringLiteral("http://example.com/my_space/");
        flow::WaitFor(PublishOnAirEntry(app));
        QCOMPARE(files(QStringLiteral("TalvoOnAir")),
                 QStringList{"QA1ABC_14--1230_Jean--5Luc_http--3--4--4example--1com--4my%5Fspace--4_.txt"});
        QVERIFY(shown.isEmpty());
        clear(QStringLiteral("TalvoOnAir"));
        // Split at "_", this would read as the two fields "14" and "230" and push the name and
        // address one place along. Unlike the bare address above, this refusal is told to the
        // user.
        app.settings.CurrentFrequency = QStringLiteral("14_230");
        flow::WaitFor(PublishOnAirEntry(app));
        QVERIFY(files(QStringLiteral("TalvoOnAir")).isEmpty());
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.at(0).contains(QStringLiteral("frequency")));
    }

    // Follows the reports through their whole round: post one, read the listing, pick those meant
    // for this station, delete exactly those.
    void rxOkReports()
    {
        clear(QStringLiteral("TalvoRxOk"));
        AppState app;
        configure(app);
        // A field that could never be a local file name still posts.
        app.settings.OperatorName = QStringLiteral("Jo*?\"<>& Zo\u00eb");
        flow::WaitFor(PostRxOkReport(app, QStringLiteral("QA9XYZ")));
        // Reporting station, station heard, latitude, longitude, name. 52.1 turns into 52--11, and
        // -4.25 into -4--125: its single leading dash is no code and stays.
        const QString mine = QStringLiteral("QA1ABC_QA9XYZ_52--11_-4--125_Jo*?\"<>&--5Zo\u00eb_.txt");
        QCOMPARE(files(QStringLiteral("TalvoRxOk")), QStringList{mine});
        // Posting leaves no file under the report's name in the data folder.
        QVERIFY(QDir(data.path()).entryList({QStringLiteral("*_.txt")}, QDir::Files).isEmpty());

        // Reports of others, two naming a longer callsign holding ours.
        srv.writeFile(QStringLiteral("TalvoRxOk/QA9XYZ_QA1ABC_1_2_Al_.txt"), "x\r\n");
        srv.writeFile(QStringLiteral("TalvoRxOk/QA1ABCD_QA9XYZ_1_2_Al_.txt"), "x\r\n");
        srv.writeFile(QStringLiteral("TalvoRxOk/QA7QQ_QA1ABCD_1_2_Al_.txt"), "x\r\n");
        srv.writeFile(QStringLiteral("TalvoRxOk/QA7QQ_QA9XYZ_1_2_Al_.txt"), "x\r\n");
        const QStringList read = RxOkReportsTo(flow::WaitFor(ReadFolderListing(app, QStringLiteral("TalvoRxOk"))), QStringLiteral("QA1ABC"));
        QCOMPARE(read, QStringList{QStringLiteral("QA9XYZ_QA1ABC_1_2_Al_.txt")});
        // Only the reports to this station that were read go: one posted
        // since, and those this station posted, stay.
        srv.writeFile(QStringLiteral("TalvoRxOk/QA8QQ_QA1ABC_1_2_Al_.txt"), "x\r\n");
        // The list in read dates from before QA8QQ's report arrived, which is how the deletion can
        // spare it. Of six files one goes and five stay.
        flow::WaitFor(DeleteOwnRxOkReports(app, read));
        QStringList left = files(QStringLiteral("TalvoRxOk"));
        QStringList kept{QStringLiteral("QA1ABCD_QA9XYZ_1_2_Al_.txt"), mine, QStringLiteral("QA7QQ_QA1ABCD_1_2_Al_.txt"),
                         QStringLiteral("QA7QQ_QA9XYZ_1_2_Al_.txt"), QStringLiteral("QA8QQ_QA1ABC_1_2_Al_.txt")};
        // Sorting both lists by the same string comparison keeps the check independent of the
        // order in which the directory is read.
        left.sort();
        kept.sort();
        QCOMPARE(left, kept);
    }

    void purges()
    {
        clear(QStringLiteral("TalvoRxOk"));
        clear(QStringLiteral("TalvoOnAir"));
        AppState app;
        configure(app);
        // The purges take the time they judge ages by.
        const QDateTime now(QDate::currentDate(), QTime(12, 0, 30));
        const QString oldReport = QStringLiteral("TalvoRxOk/QA1AA_QA2BB_1_2_A_.txt");
        const QString newReport = QStringLiteral("TalvoRxOk/QA3CC_QA2BB_1_2_A_.txt");
        srv.writeFile(oldReport, "x\r\n");
        const QString minuteOld = QStringLiteral("TalvoRxOk/QA4DD_QA2BB_1_2_A_.txt");
        srv.writeFile(newReport, "x\r\n");
        srv.writeFile(minuteOld, "x\r\n");
        QVERIFY(srv.setModTime(oldReport, now.addSecs(-300)));
        QVERIFY(srv.setModTime(newReport, now));
        // Listed a minute back, but perhaps posted a second ago: it stays.
        const QDateTime lastMinute = now.addSecs(-60);
        // now less 60 s is 11:59:30, set here to 11:59:59. A listing that shows only 11:59 cannot
        // tell this file, 31 s old, from one posted at 11:59:00, so the purge has to assume the
        // latest second.
        QVERIFY(srv.setModTime(minuteOld, QDateTime(lastMinute.date(), QTime(lastMinute.time().hour(), lastMinute.time().minute(), 59))));
        const QString days11 = QStringLiteral("TalvoOnAir/QA1AA_7--1_A_http--3--4--4a--4_.txt");
        const QString days10 = QStringLiteral("TalvoOnAir/QA2BB_7--1_B_http--3--4--4b--4_.txt");
        srv.writeFile(days11, "x\r\n");
        srv.writeFile(days10, "x\r\n");
        // Calendar days count, whatever the hours.
        QVERIFY(srv.setModTime(days11, QDateTime(now.date().addDays(-11), QTime(23, 59))));
        QVERIFY(srv.setModTime(days10, QDateTime(now.date().addDays(-10), QTime(0, 1))));
        flow::WaitFor(PurgeRxOkReports(app, now));
        flow::WaitFor(PurgeOnAirList(app, now));
        QVERIFY(!srv.exists(oldReport));
        QVERIFY(srv.exists(newReport));
        QVERIFY(srv.exists(minuteOld));
        QVERIFY(!srv.exists(days11));
        QVERIFY(srv.exists(days10));
    }

    // The limits of both age rules, tried without a server; listed times carry no seconds.
    void ageRules_data()
    {
        QTest::addColumn<QDateTime>("listed");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("reportTooOld");
        QTest::addColumn<bool>("entryTooOld");
        const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0));
        QTest::newRow("listed this minute") << noon << noon.addSecs(30) << false << false;
        // posted perhaps at 12:00:59: a minute after that is 12:01:59
        QTest::newRow("end of minute + 60 s") << noon << noon.addSecs(119) << false << false;
        QTest::newRow("end of minute + 61 s") << noon << noon.addSecs(120) << true << false;
        // 43000 s after noon is 23:56:40, so nearly eleven full days have passed since 24 February
        // (2024 has a 29th), yet the dates differ by ten and the entry stays.
        QTest::newRow("ten days, late hour") << QDateTime(QDate(2024, 2, 24), QTime(0, 1)) << noon.addSecs(43000)
                                             << true << false;
        // Only ten days and one minute have passed, less than in the row above, but the dates
        // differ by eleven and the entry is too old.
        QTest::newRow("eleven days, early hour") << QDateTime(QDate(2024, 2, 23), QTime(23, 59))
                                                 << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << true << true;
    }
    void ageRules()
    {
        QFETCH(QDateTime, listed);
        QFETCH(QDateTime, now);
        QFETCH(bool, reportTooOld);
        QFETCH(bool, entryTooOld);
        QCOMPARE(RxOkReportTooOld(listed, now), reportTooOld);
        QCOMPARE(OnAirEntryTooOld(listed, now), entryTooOld);
    }

    void listingRules()
    {
        // A listing line is the name, a tab, then date and time to the minute; the blanks after
        // the time and the further column do not matter.
        QCOMPARE(ListingEntryTime(QStringLiteral("a_.txt\t2024-03-05 17:04  \t1")),
                 QDateTime(QDate(2024, 3, 5), QTime(17, 4)));
        QVERIFY(!ListingEntryTime(QStringLiteral("a_.txt\tnot a date")).isValid());
        QVERIFY(ListingEntryLines(QStringLiteral("0\r\n1\r\n2\r\n3\r\n4\r\n5")).isEmpty());
        // A name may be deleted only if it ends in "_.txt" and holds neither a path nor a line
        // break. "../" would lead out of the folder, and since an FTP command ends at a line
        // break, the last name would send a second DELE.
        QVERIFY(IsDeletableServerName(QStringLiteral("QA1_x_.txt")));
        QVERIFY(!IsDeletableServerName(QStringLiteral("index.txt")));
        QVERIFY(!IsDeletableServerName(QStringLiteral("../x_.txt")));
        QVERIFY(!IsDeletableServerName(QStringLiteral("a\r\nDELE b_.txt")));
    }

    // Without Server.txt's values nothing is asked of any server; the
    // message that says so fits the information box in every language, as
    // the language files give it: lines of at most 72 columns (a wide
    // character takes two), the data folder whole on a line of its own.
    void noSharedServer_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *language : {"English", "Spanish", "German", "French", "Dutch", "Polish", "Japanese", "Russian"}) {
            // A fresh AppState for each language, so no text of the language before can stand in
            // for one that fails to load.
            AppState texts;
            texts.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
            texts.settings.LanguageName = QString::fromLatin1(language);
            QStringList boxes;
            texts.showInfoBox = [&](const QString &p) { boxes << p; };
            LoadLanguage(texts);
            QVERIFY2(boxes.isEmpty(), language);
            // "***" marks where the data folder is put in; the test below makes the same
            // replacement to know what to expect.
            QVERIFY(texts.LangText.value(179).contains(QStringLiteral("***")));
            QTest::newRow(language) << texts.LangText.value(179);
        }
    }
    void noSharedServer()
    {
        QFETCH(QString, text);
        AppState app;
        configure(app);
        // One missing value is enough to count as having no shared server.
        app.ServerFtpHost.clear();
        app.LangText[179] = text;
        QVERIFY(!SharedServerSet(app));
        QStringList shown;
        app.showInfoBox = [&](const QString &p) { shown << p; };
        clear(QStringLiteral("TalvoOnAir"));
        flow::WaitFor(PublishOnAirEntry(app));
        flow::WaitFor(WithdrawOnAirEntry(app, QStringLiteral("QA1ABC")));
        flow::WaitFor(PurgeOnAirList(app, QDateTime::currentDateTime()));
        // The flows end quietly in this state; the message appears only when
        // ShowServerUnreachable() is called.
        QVERIFY(shown.isEmpty());
        QVERIFY(files(QStringLiteral("TalvoOnAir")).isEmpty());
        ShowServerUnreachable(app);
        QCOMPARE(shown, QStringList{NoSharedServerText(app)});
        const QStringList lines = shown.first().split(QStringLiteral("\r\n"));
        const QString folder = QDir::toNativeSeparators(data.path());
        QVERIFY(lines.contains(folder));
        QString joined;
        for (const QString &line : lines) {
            // The folder stands whole on a line of its own, however long
            // (the information box breaks it to the screen's width).
            QVERIFY2((columns(line) <= 72 || line == folder) && !line.isEmpty(), qPrintable(line));
            joined += line;
        }
        // Nothing of the text is lost to the breaks.
        QString plain = text;
        plain.replace(QStringLiteral("***"), QDir::toNativeSeparators(data.path()));
        // A line break may take the place of a blank, so blanks are left out on both sides of the
        // comparison.
        plain.remove(u' ');
        QCOMPARE(joined.remove(u' '), plain);
        // Each of the four values is needed.
        configure(app);
        QVERIFY(SharedServerSet(app));
        app.ServerUrl = QStringLiteral("ftp://example.com/");
        QVERIFY(!SharedServerSet(app));
    }

    // An error page, or no server at all: the message once, saying what
    // happened, nothing changed.
    void unreachable()
    {
        clear(QStringLiteral("TalvoOnAir"));
        // Callsign and frequency match the settings, so a withdrawal that got past the failed
        // listing would have a file to delete. The count at the end shows that it did not.
        srv.writeFile(QStringLiteral("TalvoOnAir/QA1ABC_14--1230_J_http--3--4--4a--4_.txt"), "x\r\n");
        AppState app;
        configure(app);
        // Only the web address is wrong and the FTP login stays good: a failed listing alone has
        // to stop each flow.
        app.ServerUrl = srv.webBase() + QStringLiteral("nothere/");
        int shown = 0;
        QString prompt;
        app.showInfoBox = [&](const QString &p) { ++shown; prompt = p; };
        // The server answered "not found": never "cannot be reached".
        flow::WaitFor(WithdrawOnAirEntry(app, QStringLiteral("QA1ABC")));
        QCOMPARE(shown, 1);
        QCOMPARE(prompt, LanguageText(app, kTextServerListNotFound, {QStringLiteral("404")}));
        flow::WaitFor(PurgeOnAirList(app, QDateTime::currentDateTime()));
        flow::WaitFor(PurgeRxOkReports(app, QDateTime::currentDateTime()));
        flow::WaitFor(DeleteOwnRxOkReports(app, {QStringLiteral("QA9XYZ_QA1ABC_1_2_Al_.txt")}));
        // One message from each of the four flows so far, none repeated within a flow.
        QCOMPARE(shown, 4);
        QCOMPARE(prompt, LanguageText(app, kTextServerListNotFound, {QStringLiteral("404")}));
        QCOMPARE(ServerUnreachableText(app, 500), LanguageText(app, kTextServerListRefused, {QStringLiteral("500")}));
        // No answer at all: the server cannot be reached.
        app.ServerUrl = QStringLiteral("http://127.0.0.1:1/");
        flow::WaitFor(PurgeOnAirList(app, QDateTime::currentDateTime()));
        QCOMPARE(shown, 5);
        QCOMPARE(prompt, QStringLiteral("Server unreachable.\r\nTry later."));
        QCOMPARE(files(QStringLiteral("TalvoOnAir")).size(), 1);
    }

    // A password the FTP server refuses (530): the post, the entry and the
    // purge each say that the login was refused; nothing is written.
    void loginRefused()
    {
        clear(QStringLiteral("TalvoRxOk"));
        clear(QStringLiteral("TalvoOnAir"));
        AppState app;
        // The web listing still works here, so the purge gets as far as the FTP login before it
        // fails.
        configure(app, QStringLiteral("not-the-password"));
        QStringList shown;
        app.showInfoBox = [&](const QString &p) { shown << p; };
        const QString refused = LanguageText(app, kTextServerLoginRefused, {QStringLiteral("530")});
        flow::WaitFor(PostRxOkReport(app, QStringLiteral("QA9XYZ")));
        QCOMPARE(shown, QStringList{refused});
        flow::WaitFor(PublishOnAirEntry(app));
        srv.writeFile(QStringLiteral("TalvoRxOk/QA1AA_QA2BB_1_2_A_.txt"), "x\r\n");
        // Judged from a day ahead, the report just written is too old, so the purge has something
        // to delete and must log in. At the present time it would find nothing to do and the login
        // would not be tried.
        flow::WaitFor(PurgeRxOkReports(app, QDateTime::currentDateTime().addDays(1)));
        QCOMPARE(shown, QStringList({refused, refused, refused}));
        QVERIFY(files(QStringLiteral("TalvoOnAir")).isEmpty());
        // The old report survives the refused purge, and the refused post has left no file beside
        // it.
        QCOMPARE(files(QStringLiteral("TalvoRxOk")), QStringList{QStringLiteral("QA1AA_QA2BB_1_2_A_.txt")});
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it for the test to link.
QTEST_MAIN(TestSharedServer)
#include "test_sharedserver.moc"
