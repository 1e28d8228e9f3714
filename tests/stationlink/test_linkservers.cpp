// The fetch and Digi-Sites publishing against real FTP and web servers.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/sharedserver.h"
#include "services/upload.h"
#include "stationlink/blocklist.h"
#include "services/digisitespublish.h"
#include "stationlink/fetch.h"
#include "testservers.h"

#include <QtTest>

using namespace stationlink;

class TestLinkServers : public QObject {
    Q_OBJECT
    TestServers srv;

    net::FtpLogin login(const QString &pass = {}) const
    {
        return {srv.ftpHost(), srv.ftpUser(), pass.isEmpty() ? srv.ftpPassword() : pass};
    }

private Q_SLOTS:
    void initTestCase() { TALVO_START_SERVERS(srv); }

    void planFetch()
    {
        BlockList blocks;
        blocks.add(QStringLiteral("QB2BB"));
        const QString row = QStringLiteral("QQ9QQ     14.230\tJan Doe\t http://st.example/qq \t202406151545");
        FetchPlan p = PlanFetch(row, QStringLiteral("QQ9QQ"), blocks);
        QVERIFY(!p.blocked);
        QCOMPARE(p.callLabel, QStringLiteral("QQ9QQ  Jan Doe"));
        QCOMPARE(p.operatorName, QStringLiteral("Jan Doe"));
        QCOMPARE(p.address, QStringLiteral("http://st.example/qq/Talvo/image1"));
        p = PlanFetch(QStringLiteral("QB2BB      7.100\tBob\thttp://b/\t1"), QStringLiteral("qb2bb"), blocks);
        QVERIFY(p.blocked);
        QVERIFY(p.address.isEmpty());
        // Field 0 without a blank (callsign and frequency of 16 characters or more).
        p = PlanFetch(QStringLiteral("QA1ABCDE1296.20000\tAl\thttps://a/x/\t1"), QStringLiteral("QA1ABCDE"), blocks);
        QCOMPARE(p.callLabel, QStringLiteral("QA1ABCDE1296.20000  Al"));
        QCOMPARE(p.address, QStringLiteral("https://a/x/Talvo/image1"));
    }

    void itemAddressAcceptsOnlyWebFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("address");
        QTest::newRow("slash added") << "http://h/st" << "http://h/st/Talvo/image1";
        QTest::newRow("no second slash") << "http://h/st/" << "http://h/st/Talvo/image1";
        QTest::newRow("https") << "https://h:8443/" << "https://h:8443/Talvo/image1";
        QTest::newRow("file") << "file:///etc/" << "";
        QTest::newRow("ftp") << "ftp://h/" << "";
        QTest::newRow("no host") << "http:///x" << "";
        QTest::newRow("not an address") << "hello" << "";
        QTest::newRow("empty") << "" << "";
    }
    void itemAddressAcceptsOnlyWebFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, address);
        QCOMPARE(ItemAddress(folder), address);
    }

    void downloadIntoArrivalSlot()
    {
        QByteArray jpeg(70000, '\0');
        for (int i = 0; i < jpeg.size(); ++i)
            jpeg[i] = char(i * 7);
        srv.writeFile(QStringLiteral("qq/Talvo/image1"), jpeg);
        QTemporaryDir dir;
        const QString slot = dir.filePath(QStringLiteral("image31"));
        const QString url = WithCacheStamp(ItemAddress(srv.webBase() + QStringLiteral("qq")),
                                           QStringLiteral("20240615154530"));
        QVERIFY(url.endsWith(QStringLiteral("/qq/Talvo/image1?d=20240615154530")));
        net::HttpResult r = flow::WaitFor(DownloadItem(url, slot, QStringLiteral("Talvo")));
        QVERIFY2(r.ok, qPrintable(r.error));
        QFile f(slot);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), jpeg);
        f.close();

        // A station without an item: the slot keeps what it held.
        r = flow::WaitFor(DownloadItem(ItemAddress(srv.webBase() + QStringLiteral("nobody")), slot, QStringLiteral("Talvo")));
        QVERIFY(!r.ok);
        QCOMPARE(r.failure, net::HttpResult::Failure::NotFound);
        QCOMPARE(QFileInfo(slot).size(), qint64(jpeg.size()));

        // Guards against a stalled or endless peer, but no clock on a fetch
        // that goes on.
        const net::Limits l = ItemDownloadLimits();
        QVERIFY(l.connectTimeoutSec > 0 && l.lowSpeedTimeSec > 0 && l.lowSpeedBytes > 0 && l.maxBytes > 0);
        QCOMPARE(l.totalTimeoutSec, 0L);
    }

    void publishToDigiSites()
    {
        QTemporaryDir dir;
        const QString pic = dir.filePath(QStringLiteral("image1"));
        auto write = [&](const QByteArray &b) {
            QFile f(pic);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        net::FtpSession ftp(login(), QStringLiteral("Talvo"));
        QVERIFY(flow::WaitFor(ftp.connect()));
        // 2,500 bytes, then 3,000, then an empty file; "photos" and "photos/"
        // name the same folder.
        const QList<QByteArray> items = {QByteArray(2500, 'a'), QByteArray(3000, 'b'), QByteArray()};
        const QStringList folders = {"photos", "photos/", "/photos"};
        for (int i = 0; i < items.size(); ++i) {
            write(items[i]);
            int pumps = 0;
            QVERIFY(flow::WaitFor(PublishPicture(ftp, folders[i], pic, ChangeMarkerJpeg(true, 17), [&] { ++pumps; })));
            // The window's events run after each step on the server: the
            // transfer, its naming, the marker, each picture moved up, image1.
            QCOMPARE(pumps, 4 + i);
        }
        QCOMPARE(srv.readFile(QStringLiteral("photos/image1")), QByteArray());
        QCOMPARE(srv.readFile(QStringLiteral("photos/image2")), items[1]);
        QCOMPARE(srv.readFile(QStringLiteral("photos/image3")), items[0]);
        QVERIFY(!srv.exists(QStringLiteral("photos/image4")));
        QImage marker;
        QVERIFY(marker.loadFromData(srv.readFile(QStringLiteral("photos/checknew.jpg")), "JPEG"));
        QCOMPARE(marker.size(), QSize(1, 17));

        // A full folder drops its oldest picture.
        for (int i = 4; i <= 30; ++i)
            srv.writeFile(QStringLiteral("photos/image%1").arg(i), QByteArray::number(i));
        write("newest");
        QVERIFY(flow::WaitFor(PublishPicture(ftp, QStringLiteral("photos"), pic, ChangeMarkerJpeg(true, 3))));
        QCOMPARE(srv.readFile(QStringLiteral("photos/image1")), QByteArray("newest"));
        QCOMPARE(srv.readFile(QStringLiteral("photos/image30")), QByteArray("29"));

        // Shut-down marker: 2 pixels wide.
        QVERIFY(flow::WaitFor(PutChangeMarker(ftp, QStringLiteral("photos/"), ChangeMarkerJpeg(false, 80))));
        QVERIFY(marker.loadFromData(srv.readFile(QStringLiteral("photos/checknew.jpg")), "JPEG"));
        QCOMPARE(marker.size(), QSize(2, 80));
        for (int i = 0; i < 200; ++i) {
            const int hgt = RandomMarkerHeight();
            QVERIFY(hgt >= 1 && hgt <= 80);
        }
    }

    // A publish cut off after any of its steps on the server (the session
    // ends there, as when the program is killed or the line is lost), then
    // the next publish: the board holds the next picture, the cut-off one
    // under it once it was sent whole, and every older picture one or two
    // places up; none lost, no gap, nothing left over. Boards full, with a
    // gap of their own, and empty.
    void publishCutOffIsCompletedByTheNext_data()
    {
        QTest::addColumn<QList<int>>("board");
        QList<int> full;
        for (int i = 1; i <= 30; ++i)
            full << i;
        QTest::newRow("full") << full;
        QTest::newRow("with a gap") << QList<int>{1, 2, 3, 5, 6, 7, 29};
        QTest::newRow("empty") << QList<int>{};
    }
    void publishCutOffIsCompletedByTheNext()
    {
        QFETCH(QList<int>, board);
        QTemporaryDir dir;
        const auto picture = [&](const QByteArray &bytes) {
            const QString path = dir.filePath(QString::fromLatin1(bytes));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path;
        };
        const QString cutOff = picture("cut off");
        const QString next = picture("next");
        const auto old = [](int i) { return "old " + QByteArray::number(i); };
        const QByteArray marker = ChangeMarkerJpeg(true, 9);
        // Publishes `file` into a fresh session, ending the session after
        // `endAfter` steps (never when 0); the steps taken.
        const auto publish = [&](const QString &folder, const QString &file, int endAfter) {
            net::FtpSession ftp(login(), QStringLiteral("Talvo"));
            if (!flow::WaitFor(ftp.connect()))
                return -1;
            int steps = 0;
            flow::WaitFor(PublishPicture(ftp, folder, file, marker, [&] {
                if (ftp.isConnected() && ++steps == endAfter)
                    ftp.close();
            }));
            ftp.close();
            return steps;
        };
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const auto setUp = [&](const QString &folder) {
            for (int i : board)
                srv.writeFile(folder + QStringLiteral("/image%1").arg(i), old(i));
        };
        setUp(QStringLiteral("whole-") + tag);
        const int steps = publish(QStringLiteral("whole-") + tag, cutOff, 0);
        QVERIFY(steps >= 4);

        for (int endAfter = 1; endAfter <= steps; ++endAfter) {
            const QString folder = QStringLiteral("cut-%1-%2").arg(tag).arg(endAfter);
            setUp(folder);
            QCOMPARE(publish(folder, cutOff, endAfter), endAfter);
            // Whatever was cut off, image1 is there or the next publish
            // puts it there.
            QVERIFY(publish(folder, next, 0) >= 4);

            // The first step is the transfer: a picture not yet named whole
            // is sent again by its publish, not kept.
            QList<QByteArray> front{"next"};
            if (endAfter >= 2)
                front << "cut off";
            QStringList want{QStringLiteral("checknew.jpg")};
            for (int k = 0; k < front.size(); ++k) {
                QCOMPARE(srv.readFile(folder + QStringLiteral("/image%1").arg(k + 1)), front[k]);
                want << QStringLiteral("image%1").arg(k + 1);
            }
            for (int i : board) {
                const int at = i + int(front.size());
                if (at <= 30) {
                    QVERIFY2(srv.readFile(folder + QStringLiteral("/image%1").arg(at)) == old(i),
                             qPrintable(QStringLiteral("cut after step %1: image%2").arg(endAfter).arg(at)));
                    want << QStringLiteral("image%1").arg(at);
                }
            }
            QStringList names = QDir(srv.root() + u'/' + folder).entryList(QDir::Files);
            names.sort();
            want.sort();
            QVERIFY2(names == want, qPrintable(QStringLiteral("cut after step %1: %2").arg(endAfter).arg(names.join(u' '))));
        }
    }

    // A login that starts in the user's home below the server's root (as many
    // web spaces do): the current item, the shared server's files and the
    // Digi-Sites pictures all land below that folder, none at the root.
    void loginStartingBelowTheRoot()
    {
        QTemporaryDir data;
        AppState app;
        QStringList infos;
        app.DataFolder = data.path();
        app.showInfoBox = [&](const QString &p) { infos << p; };
        const QString home = srv.ftpHomeFolder() + u'/';
        app.ServerUrl = srv.webBase() + home;
        app.ServerFtpHost = srv.ftpHost();
        app.ServerFtpUser = srv.ftpHomeUser();
        app.ServerFtpPassword = srv.ftpHomePassword();
        SettingsRecord &s = app.settings;
        s.OwnCallsign = QStringLiteral("QQ9QQ");
        s.OperatorName = QStringLiteral("Jan");
        s.CurrentFrequency = QStringLiteral("14.230");
        s.Latitude = QStringLiteral("48.1");
        s.Longitude = QStringLiteral("11.6");
        s.TxServerUrl = srv.webBase() + home;
        s.TxServerAddress = s.DigiSitesAddress = srv.ftpHost();
        s.TxServerUser = s.DigiSitesUser = srv.ftpHomeUser();
        s.TxServerPassword = s.DigiSitesPassword = srv.ftpHomePassword();
        s.DigiSitesFolder = QStringLiteral("board");
        s.DigiSitesUploadOn = 1;
        srv.makeDir(home + QStringLiteral("TalvoOnAir"));
        srv.makeDir(home + QStringLiteral("TalvoRxOk"));

        net::FtpSession ftp({srv.ftpHost(), srv.ftpHomeUser(), srv.ftpHomePassword()}, QStringLiteral("Talvo"));
        QVERIFY(flow::WaitFor(ftp.connect()));
        QCOMPARE(ftp.loginFolder(), QStringLiteral("/home/qq9qq"));
        ftp.close();

        const QByteArray item(3000, 'i');
        const QString path = data.filePath(QStringLiteral("item.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(item) == item.size());
        f.close();
        flow::WaitFor(UploadCurrentItem(app, path));
        flow::WaitFor(UploadToDigiSites(app, path));
        QVERIFY(!app.uploadFailed());
        QCOMPARE(srv.readFile(home + QStringLiteral("Talvo/image1")), item);
        QCOMPARE(srv.readFile(home + QStringLiteral("board/image1")), item);
        QVERIFY(srv.exists(home + QStringLiteral("board/checknew.jpg")));

        flow::WaitFor(PublishOnAirEntry(app));
        flow::WaitFor(PostRxOkReport(app, QStringLiteral("QA1ABC")));
        const QString entry = QStringLiteral("TalvoOnAir/") + OnAirEntryName(s);
        const QString report = QStringLiteral("TalvoRxOk/") + RxOkReportName(s, QStringLiteral("QA1ABC"));
        QVERIFY(srv.exists(home + entry));
        QVERIFY(srv.exists(home + report));
        for (const QString &atRoot : {QStringLiteral("board"), entry, report})
            QVERIFY2(!srv.exists(atRoot), qPrintable(atRoot));
        QVERIFY(srv.readFile(QStringLiteral("Talvo/image1")) != item);

        // Deleting by the listing finds the entry below the start folder too.
        flow::WaitFor(WithdrawOnAirEntry(app, QStringLiteral("QQ9QQ")));
        QVERIFY(!srv.exists(home + entry));
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(u'|')));
    }

    void publishFailsWithoutLogin()
    {
        QTemporaryDir dir;
        const QString pic = dir.filePath(QStringLiteral("p"));
        QFile f(pic);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        net::FtpSession ftp(login(QStringLiteral("wrong")), QStringLiteral("Talvo"));
        QVERIFY(!flow::WaitFor(ftp.connect()));
        QVERIFY(!flow::WaitFor(PublishPicture(ftp, QStringLiteral("photos2"), pic, ChangeMarkerJpeg(true, 5))));
        QVERIFY(!srv.exists(QStringLiteral("photos2")));
    }
};

QTEST_MAIN(TestLinkServers)
#include "test_linkservers.moc"
