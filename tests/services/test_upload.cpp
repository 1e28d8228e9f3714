// The current-item upload against a real FTP server.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/upload.h"
#include "curlthreads.h"
#include "testservers.h"

#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

struct RecordingView : UploadProgressView {
    QList<qint64> scales, fills;
    int txEnabled = 0;
    bool offThread = false;   // a call came on another thread than the window's
    void setUploadScale(qint64 total) override { scales << total; note(); }
    void setUploadFilled(qint64 bytes) override { fills << bytes; note(); }
    void enableTx() override { ++txEnabled; note(); }
    void note() { offThread |= QThread::currentThread() != qApp->thread(); }
};

QByteArray jpegLike(int size)
{
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    while (b.size() < size)
        b.append(char(b.size() * 7));
    return b.left(size);
}

} // namespace

class TestUpload : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;

    void configure(AppState &app, RecordingView *view, const QString &password = {})
    {
        app.DataFolder = data.path();
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = password.isEmpty() ? srv.ftpPassword() : password;
        app.TxProgress = view;
    }
    QString source(const QByteArray &bytes)
    {
        const QString path = data.filePath(QStringLiteral("source.jpg"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QByteArray tempCopy() const
    {
        QFile f(data.filePath(QStringLiteral("imgTxTemp")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void initTestCase() { TALVO_START_SERVERS(srv); }

    void uploads_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("2500") << 2500;
        QTest::newRow("3000") << 3000;
        QTest::newRow("empty") << 0;
        QTest::newRow("large") << 700000;
    }
    void uploads()
    {
        QFETCH(int, size);
        AppState app;
        RecordingView view;
        configure(app, &view);
        const QByteArray bytes = jpegLike(size);
        flow::WaitFor(UploadCurrentItem(app, source(bytes)));
        QVERIFY(!app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), bytes);
        QCOMPARE(tempCopy(), bytes);
        QVERIFY(!view.scales.isEmpty());
        QCOMPARE(view.scales.last(), qint64(size));
        for (qint64 f : view.fills)
            QVERIFY(f >= 0 && f <= size);
        QCOMPARE(view.fills.last(), qint64(0));   // the bar ends empty
        QCOMPARE(view.txEnabled, 1);
        QVERIFY(!app.uploadRunning());
    }

    void workingCopyCanBeSentAgain()
    {
        AppState app;
        configure(app, nullptr);
        const QByteArray bytes = jpegLike(1500);
        flow::WaitFor(UploadCurrentItem(app, source(bytes)));
        flow::WaitFor(UploadCurrentItem(app, data.filePath(QStringLiteral("imgTxTemp"))));
        QVERIFY(!app.uploadFailed());
        QCOMPARE(tempCopy(), bytes);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), bytes);
    }

    void failures()
    {
        srv.writeFile(QStringLiteral("Talvo/image1"), "before");
        AppState app;
        RecordingView view;
        configure(app, &view, QStringLiteral("wrong"));
        flow::WaitFor(UploadCurrentItem(app, source(jpegLike(2500))));
        QVERIFY(app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("before"));
        QCOMPARE(view.fills, QList<qint64>{0});
        QCOMPARE(view.txEnabled, 1);

        // A missing source: failed, bar empty, Tx enabled, nothing sent.
        AppState app2;
        RecordingView view2;
        configure(app2, &view2);
        flow::WaitFor(UploadCurrentItem(app2, data.filePath(QStringLiteral("nothere"))));
        QVERIFY(app2.uploadFailed());
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("imgTxTemp"))));
        QCOMPARE(view2.txEnabled, 1);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("before"));
    }

    // The connection is lost in mid-transfer: receivers keep fetching the
    // previous item whole, never half of the new one.
    void interruptedUploadKeepsThePreviousItem()
    {
        TestServers lost;
        TALVO_START_SERVERS(lost);
        const QByteArray previous = jpegLike(5000);
        lost.writeFile(QStringLiteral("Talvo/image1"), previous);
        AppState app;
        struct CutOff : UploadProgressView {
            TestServers *server = nullptr;
            void setUploadScale(qint64) override {}
            void setUploadFilled(qint64 bytes) override
            {
                if (bytes > 0 && server) {
                    server->killFtp();
                    server = nullptr;
                }
            }
            void enableTx() override {}
        } view;
        view.server = &lost;
        configure(app, nullptr);
        app.TxProgress = &view;
        app.settings.TxServerAddress = lost.ftpHost();
        flow::WaitFor(UploadCurrentItem(app, source(jpegLike(20 * 1024 * 1024))));
        QVERIFY(!view.server);   // the transfer had begun
        QVERIFY(app.uploadFailed());
        QCOMPARE(lost.readFile(QStringLiteral("Talvo/image1")), previous);
    }

    // The Talvo folder cannot be entered (a plain file stands in its place):
    // nothing may land in the starting folder.
    void neverTheWrongFolder()
    {
        TestServers other;
        TALVO_START_SERVERS(other);
        other.writeFile(QStringLiteral("Talvo"), "a file, not a folder");
        AppState app;
        configure(app, nullptr);
        app.settings.TxServerAddress = other.ftpHost();
        flow::WaitFor(UploadCurrentItem(app, source(jpegLike(1200))));
        QVERIFY(app.uploadFailed());
        QVERIFY(!other.exists(QStringLiteral("image1")));
    }

    // The line drains at 30 kB/s, far slower than the kernel takes the
    // bytes (12 s for the item): the window's thread serves a character from
    // the modem's thread and a click all through the upload, libcurl runs on
    // none of its calls there, the bar follows the bytes from the window's
    // thread, and the item arrives whole. A window held by the transfer
    // handles nothing until the upload returns (7.8 s on this line); how long
    // it waits on a given machine is upload_bench's figure.
    void slowLineKeepsTheWindowServed()
    {
        TestServers slow;
        slow.setFtpSlow(30000, 0);
        TALVO_START_SERVERS(slow);
        AppState app;
        RecordingView view;
        configure(app, &view);
        app.settings.TxServerAddress = slow.ftpHost();
        const QByteArray bytes = jpegLike(360 * 1000);
        const QString path = source(bytes);

        QElapsedTimer clock;
        clock.start();
        bool uploading = false;
        // From outside, every 250 ms: a received character (queued from the
        // modem's thread) and a click on a button (as the window system
        // posts it); each notes how long it waited.
        struct Arrivals {
            int count = 0;
            qint64 longestWait = 0;
            void take(qint64 postedAt, qint64 now)
            {
                ++count;
                longestWait = std::max(longestWait, now - postedAt);
            }
        } characters, clicks;
        QObject modem;
        QPushButton button(QStringLiteral("Tx"));
        button.resize(80, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        std::atomic<qint64> clickPostedAt{0};
        connect(&button, &QPushButton::clicked, this, [&] {
            if (uploading)
                clicks.take(clickPostedAt, clock.elapsed());
        });
        std::atomic<bool> outsideRuns{true};
        std::thread outside([&] {
            while (outsideRuns) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                const qint64 at = clock.elapsed();
                QMetaObject::invokeMethod(
                    &modem, [&, at] {
                        if (uploading)
                            characters.take(at, clock.elapsed());
                    },
                    Qt::QueuedConnection);
                clickPostedAt = at;
                const QPointF inside(10, 10);
                QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, inside, inside,
                                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, inside, inside,
                                                                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            }
        });

        curlthreads::markWindowThread();
        uploading = true;
        const qint64 started = clock.elapsed();
        flow::WaitFor(UploadCurrentItem(app, path));
        const qint64 took = clock.elapsed() - started;
        uploading = false;
        const int curlOnWindow = curlthreads::onWindowThread, curlElsewhere = curlthreads::elsewhere;
        outsideRuns = false;
        outside.join();
        QCoreApplication::sendPostedEvents();

        QVERIFY(!app.uploadFailed());
        QCOMPARE(slow.readFile(QStringLiteral("Talvo/image1")), bytes);
        QVERIFY2(took > 5000, qPrintable(QString::number(took)));   // the line was slow indeed
        QVERIFY2(curlOnWindow == 0 && curlElsewhere > 0,
                 qPrintable(QStringLiteral("libcurl called %1 times on the window's thread, %2 times elsewhere")
                                .arg(curlOnWindow)
                                .arg(curlElsewhere)));
        // Twenty and more of each were posted while the upload ran: they
        // were handled inside it, none held for the transfer.
        QVERIFY2(characters.count > 10 && clicks.count > 10,
                 qPrintable(QStringLiteral("handled during the upload: %1 characters, %2 clicks")
                                .arg(characters.count)
                                .arg(clicks.count)));
        QVERIFY2(characters.longestWait < 2000 && clicks.longestWait < 2000,
                 qPrintable(QStringLiteral("waits %1 and %2 ms").arg(characters.longestWait).arg(clicks.longestWait)));
        // The bar reached the whole item, set from the window's thread only.
        QVERIFY(view.fills.contains(qint64(bytes.size())));
        QVERIFY(!view.offThread);
    }

    // A handler that runs inside the upload must not start a second one.
    void secondUploadRefused()
    {
        AppState app;
        configure(app, nullptr);
        bool innerFailed = false;
        int runs = 0;
        struct Reentrant : UploadProgressView {
            std::function<void()> onFill;
            void setUploadScale(qint64) override {}
            void setUploadFilled(qint64 b) override { if (b > 0 && onFill) onFill(); }
            void enableTx() override {}
        } view;
        view.onFill = [&] {
            if (runs++ == 0) {
                AppState *a = &app;
                bool before = a->uploadFailed();
                flow::WaitFor(UploadCurrentItem(*a, source(jpegLike(10))));
                innerFailed = a->uploadFailed() && !before;
                a->setUploadFailed(false);
            }
        };
        app.TxProgress = &view;
        const QByteArray bytes = jpegLike(300000);
        flow::WaitFor(UploadCurrentItem(app, source(bytes)));
        QVERIFY(runs > 0);
        QVERIFY(innerFailed);
        QVERIFY(!app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), bytes);
    }
};

QTEST_MAIN(TestUpload)
#include "test_upload.moc"
