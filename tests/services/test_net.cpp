// The network layer against real servers.
#include "services/net.h"
#include "testservers.h"

#include <QtTest>

class TestNet : public QObject {
    Q_OBJECT
    TestServers srv;

    net::FtpLogin login(const QString &pass = {}) const
    {
        return {srv.ftpHost(), srv.ftpUser(), pass.isEmpty() ? srv.ftpPassword() : pass};
    }

private Q_SLOTS:
    void initTestCase() { TALVO_START_SERVERS(srv); }

    void hostField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "ftp.example.com" << true << "ftp.example.com" << 21;
        QTest::newRow("port") << "127.0.0.1:2121" << true << "127.0.0.1" << 2121;
        QTest::newRow("bad port") << "host:abc" << false << "" << 0;
        QTest::newRow("port zero") << "host:0" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("url") << "ftp://host/x" << false << "" << 0;
    }
    void hostField()
    {
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QString h;
        int p = 0;
        QCOMPARE(net::splitHostPort(field, &h, &p), ok);
        if (ok) {
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(h, host);
            QCOMPARE(p, port);
        }
    }

    void ftpOperations()
    {
        net::FtpSession s(login(), QStringLiteral("Talvo"));
        QVERIFY2(s.connect(), qPrintable(s.lastError()));
        QVERIFY(s.makeDir(QStringLiteral("Talvo")));
        QVERIFY(!s.makeDir(QStringLiteral("Talvo"))); // exists already
        QVERIFY(s.changeDir(QStringLiteral("Talvo")));
        QCOMPARE(s.currentDir(), QStringLiteral("/Talvo"));
        QByteArray data(2500, 'x');
        qint64 last = -1;
        QVERIFY(s.put(QStringLiteral("image1"), data, [&](qint64 done, qint64 total) {
            QCOMPARE(total, qint64(2500));
            last = done;
        }));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), data);
        QVERIFY(last <= 2500);
        QVERIFY(s.put(QStringLiteral("empty"), QByteArray()));
        QVERIFY(srv.exists(QStringLiteral("Talvo/empty")));
        QVERIFY(s.rename(QStringLiteral("image1"), QStringLiteral("image2")));
        QVERIFY(srv.exists(QStringLiteral("Talvo/image2")));
        QStringList names;
        QVERIFY(s.list(&names));
        QVERIFY(names.contains(QStringLiteral("image2")));
        QVERIFY(s.remove(QStringLiteral("image2")));
        QVERIFY(!srv.exists(QStringLiteral("Talvo/image2")));
        QVERIFY(!s.remove(QStringLiteral("image2")));
        QVERIFY(!s.changeDir(QStringLiteral("/nothere")));
        QCOMPARE(s.currentDir(), QStringLiteral("/Talvo"));
        // A name with a line break could smuggle a second command.
        QVERIFY(!s.remove(QStringLiteral("x\r\nDELE empty")));
        QVERIFY(srv.exists(QStringLiteral("Talvo/empty")));
        QVERIFY(s.setModTime(QStringLiteral("empty"), QStringLiteral("20200102030405")));
        QCOMPARE(QFileInfo(srv.root() + QStringLiteral("/Talvo/empty")).lastModified().toUTC(),
                 QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    }

    // Every command refuses to run before the login, and refuses a name with a
    // control character without reaching the server.
    void ftpRefusals()
    {
        using Op = std::function<bool(net::FtpSession &, const QString &)>;
        const QList<std::pair<QString, Op>> ops = {
            {"put", [](net::FtpSession &s, const QString &n) { return s.put(n, "abc"); }},
            {"changeDir", [](net::FtpSession &s, const QString &n) { return s.changeDir(n); }},
            {"makeDir", [](net::FtpSession &s, const QString &n) { return s.makeDir(n); }},
            {"rename", [](net::FtpSession &s, const QString &n) { return s.rename(QStringLiteral("keep"), n); }},
            {"list", [](net::FtpSession &s, const QString &) { QStringList l; return s.list(&l); }},
        };
        const QString folder = QStringLiteral("refusals");
        QVERIFY(QDir(srv.root()).mkpath(folder));
        QFile keep(srv.root() + u'/' + folder + QStringLiteral("/keep"));
        QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("k") == 1);
        keep.close();

        net::FtpSession s(login(), QStringLiteral("Talvo"));
        for (const auto &[name, op] : ops) {
            QVERIFY2(!op(s, QStringLiteral("plain")), qPrintable(name));
            QCOMPARE(s.lastError(), QStringLiteral("not connected"));
        }
        QVERIFY2(s.connect(), qPrintable(s.lastError()));
        QVERIFY(s.changeDir(folder));
        for (const auto &[name, op] : ops) {
            if (name == QLatin1String("list"))
                continue;   // names nothing
            QVERIFY2(!op(s, QStringLiteral("x\r\nDELE keep")), qPrintable(name));
            QVERIFY2(!s.lastError().isEmpty() && s.lastError() != QLatin1String("not connected"), qPrintable(name));
        }
        QCOMPARE(QDir(srv.root() + u'/' + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep")});
        QCOMPARE(s.currentDir(), QStringLiteral("/") + folder);
    }

    void ftpWrongPassword()
    {
        net::FtpSession s(login(QStringLiteral("wrong")), QStringLiteral("Talvo"));
        QVERIFY(!s.connect());
        QVERIFY(!s.lastError().contains(QStringLiteral("wrong")));
        QVERIFY(!s.put(QStringLiteral("x"), "abc"));
    }

    void httpGet()
    {
        srv.writeFile(QStringLiteral("web/a.bin"), QByteArray(1200, 'a'));
        auto r = net::httpGet(srv.webBase() + QStringLiteral("web/a.bin?d=1"), QStringLiteral("Talvo"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.body.size(), 1200);
        net::Limits small;
        small.maxBytes = 1000;
        r = net::httpGet(srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"), small);
        QVERIFY(!r.ok);
        QVERIFY(r.truncated);
        r = net::httpGet(srv.webBase() + QStringLiteral("web/missing"), QStringLiteral("Talvo"));
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 404L);
        r = net::httpGet(QStringLiteral("file:///etc/passwd"), QStringLiteral("Talvo"));
        QVERIFY(!r.ok);
        QVERIFY(r.body.isEmpty());
    }

    void httpToFileKeepsOldOnFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        auto r = net::httpGetToFile(srv.webBase() + QStringLiteral("web/missing"), path, QStringLiteral("Talvo"));
        QVERIFY(!r.ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        f.close();
        r = net::httpGetToFile(srv.webBase() + QStringLiteral("web/a.bin"), path, QStringLiteral("Talvo"));
        QVERIFY(r.ok);
        QCOMPARE(QFileInfo(path).size(), qint64(1200));
    }

    void httpAsync()
    {
        int done = 0;
        std::vector<std::unique_ptr<net::HttpRequest>> reqs;
        for (int i = 0; i < 10; ++i)
            reqs.push_back(std::make_unique<net::HttpRequest>(
                srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"), net::Limits{},
                [&](const net::HttpResult &r) { done += (r.ok && r.body.size() == 1200); }));
        QTRY_COMPARE_WITH_TIMEOUT(done, 10, 10000);
        bool called = false;
        net::HttpRequest cancelled(srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"),
                                   net::Limits{}, [&](const net::HttpResult &) { called = true; });
        cancelled.cancel();
        QTest::qWait(200);
        QVERIFY(!called);
    }
};

QTEST_MAIN(TestNet)
#include "test_net.moc"
