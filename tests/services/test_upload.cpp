// The current-item upload against a real FTP server.
#include "services/appstate.h"
#include "services/upload.h"
#include "testservers.h"

#include <QtTest>

namespace {

struct RecordingView : UploadProgressView {
    QList<qint64> scales, fills;
    int txEnabled = 0;
    void setUploadScale(qint64 total) override { scales << total; }
    void setUploadFilled(qint64 bytes) override { fills << bytes; }
    void enableTx() override { ++txEnabled; }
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
        UploadCurrentItem(app, source(bytes));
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
        UploadCurrentItem(app, source(bytes));
        UploadCurrentItem(app, data.filePath(QStringLiteral("imgTxTemp")));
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
        UploadCurrentItem(app, source(jpegLike(2500)));
        QVERIFY(app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("before"));
        QCOMPARE(view.fills, QList<qint64>{0});
        QCOMPARE(view.txEnabled, 1);

        // A missing source: failed, bar empty, Tx enabled, nothing sent.
        AppState app2;
        RecordingView view2;
        configure(app2, &view2);
        UploadCurrentItem(app2, data.filePath(QStringLiteral("nothere")));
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
        UploadCurrentItem(app, source(jpegLike(20 * 1024 * 1024)));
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
        UploadCurrentItem(app, source(jpegLike(1200)));
        QVERIFY(app.uploadFailed());
        QVERIFY(!other.exists(QStringLiteral("image1")));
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
                UploadCurrentItem(*a, source(jpegLike(10)));
                innerFailed = a->uploadFailed() && !before;
                a->setUploadFailed(false);
            }
        };
        app.TxProgress = &view;
        const QByteArray bytes = jpegLike(300000);
        UploadCurrentItem(app, source(bytes));
        QVERIFY(runs > 0);
        QVERIFY(innerFailed);
        QVERIFY(!app.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), bytes);
    }
};

QTEST_MAIN(TestUpload)
#include "test_upload.moc"
