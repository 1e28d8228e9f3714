// Transfers that never wait on each other, against real servers: an FTP
// server that withholds an upload's "226" or never answers QUIT holds only
// its own session; a cancel (the main window closing) ends an upload at
// once and leaves the server's current item whole; an upload on a slow line
// shows what the line took; a server that falls silent is given up on by
// the reply limit, with nothing to cancel the wait; no download is cut by a
// clock.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "services/upload.h"
#include "testservers.h"
#include "widgets/downloader.h"

#include <QElapsedTimer>
#include <QtTest>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Far above what these steps take against the loopback servers, far below
// the faults they stand for (a 60 s wait for "226", 120 s for QUIT).
constexpr qint64 kOwnTimeMs = 2500;

QByteArray itemBytes(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 31 + seed);
    return b;
}

// The upload's bar; `full` runs from the event loop once the bar is full.
struct Bar : UploadProgressView {
    qint64 total = 0;
    qint64 filled = 0;
    std::function<void()> full;
    void setUploadScale(qint64 bytes) override { total = bytes; }
    void setUploadFilled(qint64 bytes) override
    {
        filled = std::max(filled, bytes);
        if (bytes > 0 && bytes >= total && full)
            QTimer::singleShot(0, std::exchange(full, nullptr));
    }
    void enableTx() override {}
};

// How long one call takes, in ms.
qint64 timed(const std::function<void()> &call)
{
    QElapsedTimer t;
    t.start();
    call();
    return t.elapsed();
}

} // namespace

class TestTransfers : public QObject {
    Q_OBJECT
    QTemporaryDir data;

    void configure(AppState &app, TestServers &srv, Bar *bar)
    {
        app.DataFolder = data.path();
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
        app.ServerUrl = srv.webBase();
        app.TxProgress = bar;
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.writeFile(QStringLiteral("TalvoOnAir/QA1AA"), "entry");
        srv.writeFile(QStringLiteral("page.txt"), "a page of the web server");
        // The station's current item, which a failed upload must leave whole.
        srv.writeFile(QStringLiteral("Talvo/image1"), "the item sent before");
    }
    QString source(const QByteArray &bytes)
    {
        const QString path = data.filePath(QStringLiteral("item.jpg"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // What other transfers take meanwhile: an HTTP read, an on-air refresh,
    // and a second FTP session on the same server (its QUIT is not waited for).
    struct Others {
        qint64 readMs = -1, refreshMs = -1, ftpMs = -1;
        bool readOk = false, refreshOk = false, ftpOk = false;
    };
    Others runOthers(AppState &app, TestServers &srv)
    {
        Others o;
        o.readMs = timed([&] {
            const net::HttpResult r = flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("page.txt"), QStringLiteral("Talvo")));
            o.readOk = r.ok && r.body == "a page of the web server";
        });
        o.refreshMs = timed([&] {
            o.refreshOk = ListingIsValid(flow::WaitFor(ReadFolderListing(app, QStringLiteral("TalvoOnAir"))),
                                         QStringLiteral("TalvoOnAir"));
        });
        o.ftpMs = timed([&] {
            net::FtpSession s({srv.ftpHost(), srv.ftpUser(), srv.ftpPassword()}, QStringLiteral("Talvo"));
            QStringList names;
            o.ftpOk = flow::WaitFor(s.connect()) && flow::WaitFor(s.changeDir(QStringLiteral("/TalvoOnAir"))) && flow::WaitFor(s.list(&names))
                      && names.contains(QStringLiteral("QA1AA"));
        });
        return o;
    }
    static void checkOthers(const Others &o)
    {
        QVERIFY(o.readOk);
        QVERIFY(o.refreshOk);
        QVERIFY(o.ftpOk);
        QVERIFY2(o.readMs < kOwnTimeMs, qPrintable(QStringLiteral("HTTP read took %1 ms").arg(o.readMs)));
        QVERIFY2(o.refreshMs < kOwnTimeMs, qPrintable(QStringLiteral("on-air refresh took %1 ms").arg(o.refreshMs)));
        QVERIFY2(o.ftpMs < kOwnTimeMs, qPrintable(QStringLiteral("other FTP session took %1 ms").arg(o.ftpMs)));
    }

private slots:
    void initTestCase() { QVERIFY(data.isValid()); }

    // The server takes the whole upload and never sends its "226": the
    // reads, a refresh and another session run meanwhile in their own time;
    // the cancel the closing window sends ends the upload at once, and the
    // server's item is the old one (the new bytes lie under a temporary name).
    void othersRunWhileAnUploadWaitsForItsReply()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.setFtpFault(TestServers::FtpFault::No226);
        AppState app;
        Bar bar;
        configure(app, srv, &bar);
        const QByteArray item = itemBytes(200 * 1000, 3);
        Others others;
        QElapsedTimer sinceCancel;
        bar.full = [&] {
            // The server's file is whole before the reply it withholds.
            QTRY_COMPARE_WITH_TIMEOUT(srv.readFile(QStringLiteral("Talvo/image1.part")).size(), item.size(), 10000);
            others = runOthers(app, srv);
            sinceCancel.start();
            net::CancelRunningTransfers();
        };
        flow::WaitFor(UploadCurrentItem(app, source(item)));
        QVERIFY2(sinceCancel.isValid(), "the bar never became full");
        const qint64 afterCancel = sinceCancel.elapsed();
        checkOthers(others);
        QVERIFY(app.uploadFailed());
        QVERIFY2(afterCancel < kOwnTimeMs, qPrintable(QStringLiteral("the upload ended %1 ms after its cancel").arg(afterCancel)));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("the item sent before"));
    }

    // A good upload whose server never answers QUIT: the upload returns
    // without waiting for that reply, and nothing after it waits either.
    void othersRunAfterAnUploadWhoseQuitIsNeverAnswered()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.setFtpFault(TestServers::FtpFault::NoQuit);
        AppState app;
        Bar bar;
        configure(app, srv, &bar);
        const QByteArray item = itemBytes(100 * 1000, 5);
        const qint64 uploadMs = timed([&] { flow::WaitFor(UploadCurrentItem(app, source(item))); });
        QVERIFY(!app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), item);
        QVERIFY2(uploadMs < 2 * kOwnTimeMs, qPrintable(QStringLiteral("the upload took %1 ms").arg(uploadMs)));
        checkOthers(runOthers(app, srv));
        if (QTest::currentTestFailed())
            return;
        // And once more, with the sessions of the first round still waiting.
        checkOthers(runOthers(app, srv));
    }

    // Closing in the middle of a slow upload: the upload ends at once, and
    // receivers still find the old item whole.
    void cancelInMidUploadKeepsTheOldItem()
    {
        TestServers srv;
        srv.setFtpSlow(30000, 0);
        TALVO_START_SERVERS(srv);
        AppState app;
        Bar bar;
        configure(app, srv, &bar);
        QElapsedTimer sinceCancel;
        qint64 filledAtCancel = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (sinceCancel.isValid() || bar.filled <= 0)
                return;
            filledAtCancel = bar.filled;
            sinceCancel.start();
            net::CancelRunningTransfers();
        });
        watch.start(20);
        flow::WaitFor(UploadCurrentItem(app, source(itemBytes(3000 * 1000, 7))));
        watch.stop();
        QVERIFY2(sinceCancel.isValid(), "the upload ended before its cancel");
        QVERIFY(filledAtCancel < 3000 * 1000);
        const qint64 afterCancel = sinceCancel.elapsed();
        QVERIFY(app.uploadFailed());
        QVERIFY2(afterCancel < kOwnTimeMs, qPrintable(QStringLiteral("the upload ended %1 ms after its cancel").arg(afterCancel)));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("the item sent before"));
        // A later upload runs as usual.
        const QByteArray next = itemBytes(20 * 1000, 9);
        srv.stop();
        TestServers fast;
        TALVO_START_SERVERS(fast);
        configure(app, fast, &bar);
        app.setUploadFailed(false);
        flow::WaitFor(UploadCurrentItem(app, source(next)));
        QVERIFY(!app.uploadFailed());
        QCOMPARE(fast.readFile(QStringLiteral("Talvo/image1")), next);
    }

    // A slow line: the bar follows what the line took, so when it is full
    // the server holds nearly all of the item (the system's send buffer no
    // longer swallows megabytes at once), and the upload arrives whole.
    void slowUploadShowsWhatTheLineTook()
    {
        TestServers srv;
        srv.setFtpSlow(150000, 0);
        TALVO_START_SERVERS(srv);
        AppState app;
        Bar bar;
        configure(app, srv, &bar);
        const QByteArray item = itemBytes(1500 * 1000, 11);
        qint64 onServerAtFull = -1;
        bar.full = [&] { onServerAtFull = srv.readFile(QStringLiteral("Talvo/image1.part")).size(); };
        flow::WaitFor(UploadCurrentItem(app, source(item)));
        QVERIFY(!app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), item);
        // What may lie between the two ends: the small send buffer and the
        // server's receive buffer, a fraction of the item.
        QVERIFY2(onServerAtFull >= item.size() - 400 * 1000,
                 qPrintable(QStringLiteral("%1 of %2 bytes on the server when the bar was full")
                                .arg(onServerAtFull)
                                .arg(item.size())));
    }

    // The reply after an upload's last byte waits as long as the line needs
    // to carry what is still on its way, however slow the line.
    void replyWaitFitsTheLine()
    {
        const long base = 30;
        QCOMPARE(net::UploadReplySeconds(base, 0, 0), base);
        const long fast = net::UploadReplySeconds(base, 3000000, 3000);        // 1 MB/s
        const long slow = net::UploadReplySeconds(base, 3000000, 100000);      // 30 kB/s
        const long crawl = net::UploadReplySeconds(base, 300000, 300000);      // 1 kB/s
        QVERIFY(fast >= base && fast <= base + 2);
        QVERIFY(slow > fast);
        // 1 kB/s needs minutes for a few hundred KB in flight.
        QVERIFY(crawl > 300);
    }

    // A server that falls silent, and nothing cancels the wait: the
    // session gives the reply up once its limit has passed (after an
    // upload's last byte, the limit and what the line needs to drain) and
    // says it timed out. A guard cancels at 30 s, so that a wait without a
    // limit fails here rather than hangs for minutes.
    void silentServerIsGivenUpByTheReplyLimit_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload's 226 never sent") << int(TestServers::FtpFault::No226) << true;
        QTest::newRow("command never answered") << int(TestServers::FtpFault::NoReply) << false;
    }
    void silentServerIsGivenUpByTheReplyLimit()
    {
        QFETCH(int, fault);
        QFETCH(bool, upload);
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.writeFile(QStringLiteral("Talvo/image1"), "the item sent before");
        net::Limits limits;
        limits.replyTimeoutSec = 3;
        net::FtpSession s({srv.ftpHost(), srv.ftpUser(), srv.ftpPassword()}, QStringLiteral("Talvo"), limits);
        QVERIFY(flow::WaitFor(s.connect()));
        QVERIFY(flow::WaitFor(s.changeDir(QStringLiteral("/Talvo"))));
        srv.setFtpFault(TestServers::FtpFault(fault));

        std::mutex lock;
        std::condition_variable over;
        bool ended = false;
        std::atomic<bool> guardCancelled{false};
        std::thread guard([&] {
            std::unique_lock hold(lock);
            if (!over.wait_for(hold, std::chrono::seconds(30), [&] { return ended; })) {
                guardCancelled = true;
                net::CancelRunningTransfers();
            }
        });
        QElapsedTimer clock;
        clock.start();
        const bool ok = upload ? flow::WaitFor(s.put(QStringLiteral("image1.part"), itemBytes(100 * 1000, 13)))
                               : flow::WaitFor(s.rename(QStringLiteral("image1"), QStringLiteral("image2")));
        const qint64 took = clock.elapsed();
        {
            std::lock_guard hold(lock);
            ended = true;
        }
        over.notify_all();
        guard.join();

        QVERIFY(!ok);
        QVERIFY2(!guardCancelled, qPrintable(QStringLiteral("still waiting for the server's reply after 30 s "
                                                            "(cancelled then: \"%1\")")
                                                 .arg(s.lastError())));
        QVERIFY2(took >= limits.replyTimeoutSec * 1000 - 500,
                 qPrintable(QStringLiteral("given up after %1 ms, before the reply limit").arg(took)));
        QVERIFY2(s.lastError().contains(QLatin1String("timeout"), Qt::CaseInsensitive)
                     || s.lastError().contains(QLatin1String("timed out"), Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("the session's error: \"%1\"").arg(s.lastError())));
    }

    // Downloads are ended by the size cap and the low-speed guard, never by
    // a clock; a failure says what happened.
    void downloadsHaveNoClockAndSayWhatFailed()
    {
        AppState app;
        KeyedDownloader tiles(app);
        QCOMPARE(tiles.limits().totalTimeoutSec, 0L);
        QVERIFY(tiles.limits().lowSpeedTimeSec > 0 && tiles.limits().maxBytes > 0);
        QCOMPARE(net::Limits().totalTimeoutSec, 0L);

        using F = net::HttpResult::Failure;
        struct Case {
            CURLcode rc;
            long status;
            bool truncated;
            F failure;
        } cases[] = {
            {CURLE_OK, 200, false, F::None},
            {CURLE_OK, 404, false, F::NotFound},
            {CURLE_OK, 410, false, F::NotFound},
            {CURLE_OK, 403, false, F::Refused},
            {CURLE_OPERATION_TIMEDOUT, 200, false, F::TooSlow},   // bytes came, then too few
            {CURLE_OPERATION_TIMEDOUT, 0, false, F::NoAnswer},    // nothing came
            {CURLE_COULDNT_CONNECT, 0, false, F::NoAnswer},
            {CURLE_WRITE_ERROR, 200, true, F::TooLarge},
            {CURLE_PARTIAL_FILE, 200, false, F::Cut},
            {CURLE_ABORTED_BY_CALLBACK, 200, false, F::Cancelled},
        };
        for (const Case &c : cases)
            QCOMPARE(net::HttpFailure(c.rc, c.status, c.truncated, false), c.failure);

        // The same from real servers.
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.writeFile(QStringLiteral("big"), QByteArray(50000, 'x'));
        QCOMPARE(flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("missing"), QStringLiteral("Talvo"))).failure, F::NotFound);
        net::Limits small;
        small.maxBytes = 1000;
        QCOMPARE(flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("big"), QStringLiteral("Talvo"), small)).failure, F::TooLarge);
        const QString gone = srv.webBase();
        srv.stop();
        QCOMPARE(flow::WaitFor(net::httpGet(gone + QStringLiteral("big"), QStringLiteral("Talvo"))).failure, F::NoAnswer);
    }

    // A server that trickles a few bytes a second is ended by the low-speed
    // guard of every read, a plain one and a picture's, and told as too
    // slow; one that sends slowly but usefully goes on meanwhile.
    void tricklingServerEndsAsTooSlow()
    {
        using F = net::HttpResult::Failure;
        TestServers srv;
        srv.setWebTrickle(true);
        TALVO_START_SERVERS(srv);
        F plain = F::None;
        bool plainEnded = false, usefulEnded = false;
        net::HttpRequest plainRead(srv.trickleAddress(5, 2, QStringLiteral("plain")), QStringLiteral("Talvo"),
                                   net::Limits{}, [&](const net::HttpResult &r) {
                                       plain = r.failure;
                                       plainEnded = true;
                                   });
        net::HttpRequest usefulRead(srv.trickleAddress(300, 1, QStringLiteral("useful")), QStringLiteral("Talvo"),
                                    net::Limits{}, [&](const net::HttpResult &) { usefulEnded = true; });
        AppState app;
        KeyedDownloader pictures(app);
        QStringList noImage;
        connect(&pictures, &KeyedDownloader::noImage, this, [&](const QString &key) { noImage << key; });
        pictures.DownloadFile(srv.trickleAddress(5, 2, QStringLiteral("picture")), KeyedDownloader::FreshCopy,
                              QStringLiteral("1"));
        QTRY_VERIFY2_WITH_TIMEOUT(plainEnded && noImage == QStringList{QStringLiteral("1")},
                                  "a read of 2.5 bytes a second still ran after 90 s", 90000);
        QCOMPARE(plain, F::TooSlow);
        QVERIFY(!usefulEnded);
    }
};

QTEST_MAIN(TestTransfers)
#include "test_transfers.moc"
