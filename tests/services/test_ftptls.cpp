// FTP logins and TLS, against the test FTP server with and without TLS: a
// login in clear text works and is told once per server and run; a server
// that took TLS once is refused when it later answers without it; a server
// that takes AUTH never gets the password in clear text, whatever fails
// after; a record that cannot be read or written allows no login in clear
// text; a certificate that fails verification is refused and never falls
// back to clear text.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/ftptls.h"
#include "services/language.h"
#include "services/net.h"
#include "filesizelimit.h"
#include "testmounts.h"
#include "testservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One run of the program over a data folder, with the notices it shows.
struct Run {
    AppState app;
    QStringList notices;
    explicit Run(const QString &dataFolder)
    {
        app.DataFolder = dataFolder;
        app.showStatusNotice = [this](const QString &text, bool red) {
            QVERIFY(red);
            notices << text;
        };
    }
    QString recordFile() const { return app.dataPath(QStringLiteral("FtpTlsServers.lst")); }
};

net::FtpLogin loginTo(const TestServers &srv, AppState &app, const QString &caFile = {})
{
    return {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), app.ftpTls(), caFile};
}

QString english(int text, const QString &insert)
{
    return QString::fromUtf8(kEnglishLines[text - 1].text).replace(QStringLiteral("***"), insert);
}

QString downgradeText(const QString &server)
{
    return server + QStringLiteral(" took TLS before and refuses it now: login refused");
}

QString panel(const QString &message)
{
    return QStringLiteral("  ") + message + QStringLiteral("  ");
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool recordHolds(const Run &run, const QString &server)
{
    QFile f(run.recordFile());
    return f.open(QIODevice::ReadOnly) && f.readAll().split('\n').contains(server.toUtf8() + '\r');
}

// A login of `run` to the test server, trusting its certificate: empty when
// it went through, else why not.
QString loginError(const TestServers &srv, Run &run)
{
    net::FtpSession s(loginTo(srv, run.app, srv.ftpCertificate()), QStringLiteral("test"));
    return flow::WaitFor(s.connect()) ? QString() : s.lastError();
}

using Mode = TestServers::FtpTlsMode;
} // namespace

class TestFtpTls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clearTextLoginIsToldOncePerServerAndRun()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        QTemporaryDir data;
        Run run(data.path());
        for (const char *name : {"a.txt", "b.txt"}) {
            net::FtpSession s(loginTo(srv, run.app), QStringLiteral("test"));
            QVERIFY2(flow::WaitFor(s.connect()), qPrintable(s.lastError()));
            QVERIFY2(flow::WaitFor(s.put(QLatin1String(name), "clear")), qPrintable(s.lastError()));
            QCOMPARE(srv.readFile(QLatin1String(name)), QByteArray("clear"));
        }
        QCOMPARE(run.notices, QStringList{FtpTlsRecord::clearTextNotice(run.app, srv.ftpHost())});
        QCOMPARE(srv.ftpPassArrivals(), QStringList(2, QStringLiteral("talvo clear")));
        QVERIFY(!QFile::exists(run.recordFile()));
        // The next run tells again.
        Run next(data.path());
        { net::FtpSession s(loginTo(srv, next.app), QStringLiteral("test")); QVERIFY(flow::WaitFor(s.connect())); }
        QCOMPARE(next.notices.size(), 1);
    }

    // The server in each of its ways of answering AUTH and PROT P; then,
    // where it took AUTH, once more refusing AUTH (as a proxy that strips
    // TLS would): the password never arrives in clear text after AUTH was
    // taken, and every message says what happened.
    void loginsByWayOfAnsweringTls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("passArrived");   // empty: no PASS reached the server
        QTest::addColumn<int>("message");           // 0: none, 1: clear-text notice, else a text number
        QTest::addColumn<bool>("remembered");
        QTest::newRow("TLS") << int(Mode::Offered) << true << "talvo tls" << 0 << true;
        QTest::newRow("no TLS") << int(Mode::Refused) << true << "talvo clear" << 1 << false;
        QTest::newRow("AUTH taken, PROT P refused")
            << int(Mode::ProtRefused) << false << "talvo tls" << kTextFtpProtRefused << true;
        QTest::newRow("AUTH taken, no handshake") << int(Mode::NoHandshake) << false << "" << 0 << true;
        // Worded from the table, not libcurl's "Weird server reply" and
        // "Failure when receiving data from the peer".
        QTest::newRow("234, then plain text")
            << int(Mode::PlainAfterAuth) << false << "" << kTextFtpPlainAfterAuth << true;
        QTest::newRow("dropped at PBSZ") << int(Mode::DropAtPbsz) << false << "talvo tls" << kTextFtpClosedAtPbsz << true;
    }
    void loginsByWayOfAnsweringTls()
    {
        QFETCH(int, mode);
        QFETCH(bool, connects);
        QFETCH(QString, passArrived);
        QFETCH(int, message);
        QFETCH(bool, remembered);
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        srv.setFtpTlsMode(Mode(mode));
        const QString server = srv.ftpHost();
        QTemporaryDir data;
        Run run(data.path());
        net::FtpSession s(loginTo(srv, run.app, srv.ftpCertificate()), QStringLiteral("test"));
        QCOMPARE(flow::WaitFor(s.connect()), connects);
        const QStringList passes = passArrived.isEmpty() ? QStringList() : QStringList{passArrived};
        QCOMPARE(srv.ftpPassArrivals(), passes);
        QStringList notices;
        if (message == 1)
            notices << FtpTlsRecord::clearTextNotice(run.app, server);
        else if (message)
            notices << panel(english(message, server));
        QCOMPARE(run.notices, notices);
        if (message > 1)
            QCOMPARE(s.lastError(), english(message, server));
        if (!connects)
            QVERIFY(!s.lastError().isEmpty());
        QCOMPARE(recordHolds(run, server), remembered);
        if (!remembered)
            return;

        srv.setFtpTlsMode(Mode::Refused);
        Run later(data.path());
        net::FtpSession again(loginTo(srv, later.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY(!flow::WaitFor(again.connect()));
        QCOMPARE(again.lastError(), downgradeText(server));
        QCOMPARE(later.notices, QStringList{panel(downgradeText(server))});
        QCOMPARE(srv.ftpPassArrivals(), passes);
    }

    // A record that cannot be read allows no login in clear text. One that
    // cannot be written (a full disk: a file-size limit here) keeps the
    // server that took TLS for the run, says so at every later login, and
    // takes the server as soon as it can.
    void recordThatFailsAllowsNoClearText()
    {
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        const QString server = srv.ftpHost();
        const QString cert = srv.ftpCertificate();
        QTemporaryDir data;
        Run run(data.path());
        const QString full = panel(english(kTextFtpTlsRecordDiskFull, QStringLiteral("FtpTlsServers.lst")));
        {
            FileSizeLimit limit(0);
            QVERIFY(limit.active());
            net::FtpSession tls(loginTo(srv, run.app, cert), QStringLiteral("test"));
            QVERIFY2(flow::WaitFor(tls.connect()), qPrintable(tls.lastError()));   // the password went over TLS
            QCOMPARE(run.notices, QStringList{full});
            QVERIFY(!QFile::exists(run.recordFile()));
        }
        srv.setFtpTlsMode(Mode::Refused);
        {
            FileSizeLimit limit(0);
            net::FtpSession clear(loginTo(srv, run.app, cert), QStringLiteral("test"));
            QVERIFY(!flow::WaitFor(clear.connect()));
            QCOMPARE(clear.lastError(), downgradeText(server));
            QCOMPARE(run.notices, (QStringList{full, full, panel(downgradeText(server))}));
        }
        net::FtpSession clear(loginTo(srv, run.app, cert), QStringLiteral("test"));
        QVERIFY(!flow::WaitFor(clear.connect()));
        QCOMPARE(clear.lastError(), downgradeText(server));
        QVERIFY(recordHolds(run, server));
        QCOMPARE(run.notices.size(), 4);   // written: nothing more to say
        QCOMPARE(srv.ftpPassArrivals(), QStringList{QStringLiteral("talvo tls")});

        // A record that cannot be read, for a server never seen with TLS.
        QTemporaryDir other;
        Run unread(other.path());
        QVERIFY(QDir().mkpath(unread.recordFile()));   // a folder in its place
        net::FtpSession blocked(loginTo(srv, unread.app, cert), QStringLiteral("test"));
        QVERIFY(!flow::WaitFor(blocked.connect()));
        const QString unreadable = english(kTextFtpTlsRecordUnreadable, unread.recordFile());
        QCOMPARE(blocked.lastError(), unreadable);
        QCOMPARE(unread.notices, QStringList{panel(unreadable)});
        QCOMPARE(srv.ftpPassArrivals(), QStringList{QStringLiteral("talvo tls")});
    }

    // A full data disk across runs. A server that never offered TLS is
    // logged in to in clear text on a full disk (the report it carries is
    // not lost to a list of TLS servers it has nothing to do with). A server
    // that takes TLS while the disk is full is told and kept: after a
    // restart on the still full disk, and again after room was made, a
    // proxy that strips TLS gets no password in clear text, and the record
    // takes the server then.
    void fullDiskLosesNoServerAcrossRuns()
    {
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        const QString server = srv.ftpHost();
        QTemporaryDir data;
        {
            Run never(data.path());
            srv.setFtpTlsMode(Mode::Refused);
            FileSizeLimit limit(0);
            QVERIFY(limit.active());
            QCOMPARE(loginError(srv, never), QString());
            QCOMPARE(never.notices, QStringList{FtpTlsRecord::clearTextNotice(never.app, server)});
        }
        const QStringList clearOnce{QStringLiteral("talvo clear")};
        QCOMPARE(srv.ftpPassArrivals(), clearOnce);
        {
            Run first(data.path());
            srv.setFtpTlsMode(Mode::Offered);
            FileSizeLimit limit(0);
            QCOMPARE(loginError(srv, first), QString());
            QCOMPARE(first.notices, QStringList{panel(english(kTextFtpTlsRecordDiskFull, QStringLiteral("FtpTlsServers.lst")))});
        }
        srv.setFtpTlsMode(Mode::Refused);
        {
            Run stillFull(data.path());
            FileSizeLimit limit(0);
            QCOMPARE(loginError(srv, stillFull), downgradeText(server));
        }
        Run roomMade(data.path());
        for (int i = 0; i < 2; ++i)
            QCOMPARE(loginError(srv, roomMade), downgradeText(server));
        QCOMPARE(srv.ftpPassArrivals(), clearOnce + QStringList{QStringLiteral("talvo tls")});
        QVERIFY(recordHolds(roomMade, server));
        QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{QStringLiteral("FtpTlsServers.lst")});
    }

    // A link in the record's place is neither written through nor read: what
    // it points to stays as it was, the server that took TLS is kept for the
    // run and after a restart, and no login in clear text happens while the
    // link is there (nor after it is gone).
    void recordThatIsALinkIsNotFollowed_data()
    {
        QTest::addColumn<QString>("target");   // empty: a file outside the data folder
        QTest::newRow("link to /dev/null") << QStringLiteral("/dev/null");
        QTest::newRow("link to a file outside") << QString();
    }
    void recordThatIsALinkIsNotFollowed()
    {
        QFETCH(QString, target);
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        const QString server = srv.ftpHost();
        QTemporaryDir data;
        QTemporaryDir outside;
        const QByteArray elsewhere = "10.1.2.3:21\r\n";
        if (target.isEmpty()) {
            target = outside.filePath(QStringLiteral("elsewhere.lst"));
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(elsewhere) == elsewhere.size());
        }
        const QString record = Run(data.path()).recordFile();
        QVERIFY(QFile::link(target, record));
        const QString notAFile = english(kTextFtpTlsRecordNotAFile, QStringLiteral("FtpTlsServers.lst"));
        {
            Run first(data.path());
            QCOMPARE(loginError(srv, first), QString());   // over TLS
            QCOMPARE(first.notices, QStringList{panel(notAFile)});
            srv.setFtpTlsMode(Mode::Refused);    // a proxy that strips TLS, in the same run
            QCOMPARE(loginError(srv, first), notAFile);
            srv.setFtpTlsMode(Mode::Offered);
        }
        QVERIFY(QFileInfo(record).isSymLink());
        if (target != QLatin1String("/dev/null"))
            QCOMPARE(readBytes(target), elsewhere);
        srv.setFtpTlsMode(Mode::Refused);
        Run restarted(data.path());
        for (int i = 0; i < 2; ++i)
            QCOMPARE(loginError(srv, restarted), notAFile);
        QVERIFY(QFile::remove(record));
        Run linkGone(data.path());
        QCOMPARE(loginError(srv, linkGone), downgradeText(server));
        QCOMPARE(srv.ftpPassArrivals(), QStringList{QStringLiteral("talvo tls")});
        QVERIFY(recordHolds(linkGone, server));
    }

    // The record cannot be written when the server takes TLS, and a proxy
    // that strips TLS (the server refusing AUTH) answers after a restart:
    // the restarted program does not know the server, but a record that
    // cannot be written now may have missed it, so no password goes out in
    // clear text in either run, and the message names the record. The
    // record is kept from root's writing as root meets it: a read-only data
    // folder (nothing can be created in it), and a read-only file holding
    // other servers (mode 0444 alone would not stop root; a folder in the
    // record's place is unreadable, covered above).
    void unwritableRecordAllowsNoClearTextAfterRestart_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("read-only data folder") << false;
        QTest::newRow("read-only record") << true;
    }
    void unwritableRecordAllowsNoClearTextAfterRestart()
    {
        QFETCH(bool, fileExists);
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        const QString server = srv.ftpHost();
        const QString cert = srv.ftpCertificate();
        QTemporaryDir data;
        const QString record = Run(data.path()).recordFile();
        const QByteArray others = "10.1.2.3:21\r\n";
        if (fileExists) {
            QFile f(record);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(others) == others.size());
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        const TestMount readOnly(fileExists ? TestMount::ReadOnlyFile : TestMount::ReadOnlyFolder,
                                 fileExists ? record : data.path());
        if (!readOnly.ok())
            QSKIP(qPrintable(QStringLiteral("no read-only %1 on this machine: %2")
                                 .arg(fileExists ? QStringLiteral("record file") : QStringLiteral("data folder"),
                                      readOnly.why())));
        const QString unwritable = english(kTextFtpTlsRecordUnwritable, record);
        {
            Run first(data.path());
            net::FtpSession tls(loginTo(srv, first.app, cert), QStringLiteral("test"));
            QVERIFY2(flow::WaitFor(tls.connect()), qPrintable(tls.lastError()));   // over TLS
            QCOMPARE(first.notices, QStringList{panel(unwritable)});
            QVERIFY(!recordHolds(first, server));
        }
        srv.setFtpTlsMode(Mode::Refused);
        Run restarted(data.path());
        for (int i = 0; i < 2; ++i) {
            net::FtpSession clear(loginTo(srv, restarted.app, cert), QStringLiteral("test"));
            QVERIFY(!flow::WaitFor(clear.connect()));
            QCOMPARE(clear.lastError(), unwritable);
        }
        QCOMPARE(restarted.notices, (QStringList{panel(unwritable), panel(unwritable)}));
        QCOMPARE(srv.ftpPassArrivals(), QStringList{QStringLiteral("talvo tls")});
        QCOMPARE(readBytes(record), fileExists ? others : QByteArray());   // left as it was
    }

    // Every line of the record counts, however far into the file, after a
    // line far too long to be a server and without a last line end.
    void recordIsReadWhole()
    {
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        srv.setFtpTlsMode(Mode::Refused);
        const QString server = srv.ftpHost();
        QTemporaryDir data;
        Run run(data.path());
        QByteArray record = QByteArray(100 * 1024, 'x') + "\r\n";
        for (int i = 0; record.size() < 200 * 1024; ++i)
            record += QStringLiteral("10.%1.%2.1:21\r\n").arg(i / 250).arg(i % 250).toUtf8();
        QFile f(run.recordFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(record + server.toUtf8()) == record.size() + server.size());
        f.close();
        net::FtpSession s(loginTo(srv, run.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY(!flow::WaitFor(s.connect()));
        QCOMPARE(s.lastError(), downgradeText(server));
        QVERIFY(srv.ftpPassArrivals().isEmpty());

        // A server that takes TLS is added behind the last line, which has no
        // line end yet.
        srv.setFtpTlsMode(Mode::Offered);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(record.chopped(2)) == record.size() - 2);
        f.close();
        net::FtpSession tls(loginTo(srv, run.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY2(flow::WaitFor(tls.connect()), qPrintable(tls.lastError()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), record + server.toUtf8() + "\r\n");
        QVERIFY(run.notices.size() == 1);   // the refusal above only
    }

    void serverThatTookTlsIsRefusedWithoutIt()
    {
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        QTemporaryDir data;
        {
            Run run(data.path());
            net::FtpSession s(loginTo(srv, run.app, srv.ftpCertificate()), QStringLiteral("test"));
            QVERIFY2(flow::WaitFor(s.connect()), qPrintable(s.lastError()));
            QVERIFY2(flow::WaitFor(s.put(QStringLiteral("a.txt"), "over TLS")), qPrintable(s.lastError()));
            QStringList names;
            QVERIFY2(flow::WaitFor(s.list(&names)), qPrintable(s.lastError()));
            QVERIFY(names.contains(QStringLiteral("a.txt")));
            QCOMPARE(srv.readFile(QStringLiteral("a.txt")), QByteArray("over TLS"));
            QVERIFY(run.notices.isEmpty());
            QVERIFY(QFile::exists(run.recordFile()));
        }

        // A later run: the server (or someone between) now answers without TLS.
        srv.setFtpTls(false);
        Run later(data.path());
        net::FtpSession s(loginTo(srv, later.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY(!flow::WaitFor(s.connect()));
        QVERIFY2(s.lastError().contains(srv.ftpHost()) && s.lastError().contains(QStringLiteral("refused")),
                 qPrintable(s.lastError()));
        QCOMPARE(later.notices.size(), 1);
        QCOMPARE(later.notices.first().trimmed(), LanguageText(later.app, kTextFtpTlsRefusedNow, {srv.ftpHost()}));
        QVERIFY(!flow::WaitFor(s.put(QStringLiteral("b.txt"), "never")));
        QVERIFY(!srv.exists(QStringLiteral("b.txt")));

        // With TLS again the login goes through.
        srv.setFtpTls(true);
        net::FtpSession again(loginTo(srv, later.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY2(flow::WaitFor(again.connect()), qPrintable(again.lastError()));
        QCOMPARE(later.notices.size(), 1);
    }

    void certificateThatFailsVerificationStaysRefused()
    {
        TestServers srv;
        srv.setFtpTls(true);
        TALVO_START_SERVERS(srv);
        QTemporaryDir data;
        Run run(data.path());
        // The system's authorities do not know the test server's certificate.
        net::FtpSession s(loginTo(srv, run.app), QStringLiteral("test"));
        QVERIFY(!flow::WaitFor(s.connect()));
        QVERIFY(!s.lastError().isEmpty());
        QVERIFY(run.notices.isEmpty());   // no login in clear text behind it
        QVERIFY(srv.ftpPassArrivals().isEmpty());
        QVERIFY(recordHolds(run, srv.ftpHost()));   // it took AUTH
    }
};

QTEST_GUILESS_MAIN(TestFtpTls)
#include "test_ftptls.moc"
