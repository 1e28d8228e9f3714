// FTP logins and TLS, against the test FTP server with and without TLS: a
// login in clear text works and is told once per server and run; a server
// that took TLS once is refused when it later answers without it; a
// certificate that fails verification is refused and never falls back to
// clear text.
#include "services/language.h"
#include "services/appstate.h"
#include "services/ftptls.h"
#include "services/net.h"
#include "testservers.h"

#include <QFile>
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
            QVERIFY2(s.connect(), qPrintable(s.lastError()));
            QVERIFY2(s.put(QLatin1String(name), "clear"), qPrintable(s.lastError()));
            QCOMPARE(srv.readFile(QLatin1String(name)), QByteArray("clear"));
        }
        QCOMPARE(run.notices, QStringList{FtpTlsRecord::clearTextNotice(run.app, srv.ftpHost())});
        QVERIFY(!QFile::exists(run.recordFile()));
        // The next run tells again.
        Run next(data.path());
        QVERIFY(net::FtpSession(loginTo(srv, next.app), QStringLiteral("test")).connect());
        QCOMPARE(next.notices.size(), 1);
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
            QVERIFY2(s.connect(), qPrintable(s.lastError()));
            QVERIFY2(s.put(QStringLiteral("a.txt"), "over TLS"), qPrintable(s.lastError()));
            QStringList names;
            QVERIFY2(s.list(&names), qPrintable(s.lastError()));
            QVERIFY(names.contains(QStringLiteral("a.txt")));
            QCOMPARE(srv.readFile(QStringLiteral("a.txt")), QByteArray("over TLS"));
            QVERIFY(run.notices.isEmpty());
            QVERIFY(QFile::exists(run.recordFile()));
        }

        // A later run: the server (or someone between) now answers without TLS.
        srv.setFtpTls(false);
        Run later(data.path());
        net::FtpSession s(loginTo(srv, later.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY(!s.connect());
        QVERIFY2(s.lastError().contains(srv.ftpHost()) && s.lastError().contains(QStringLiteral("refused")),
                 qPrintable(s.lastError()));
        QCOMPARE(later.notices.size(), 1);
        QCOMPARE(later.notices.first().trimmed(), LanguageText(later.app, kTextFtpTlsRefusedNow, {srv.ftpHost()}));
        QVERIFY(!s.put(QStringLiteral("b.txt"), "never"));
        QVERIFY(!srv.exists(QStringLiteral("b.txt")));

        // With TLS again the login goes through.
        srv.setFtpTls(true);
        net::FtpSession again(loginTo(srv, later.app, srv.ftpCertificate()), QStringLiteral("test"));
        QVERIFY2(again.connect(), qPrintable(again.lastError()));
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
        QVERIFY(!s.connect());
        QVERIFY(!s.lastError().isEmpty());
        QVERIFY(run.notices.isEmpty());   // no login in clear text behind it
        QVERIFY(!QFile::exists(run.recordFile()));
    }
};

QTEST_GUILESS_MAIN(TestFtpTls)
#include "test_ftptls.moc"
