// Send to TX without the window: kinds, fit, caption, upload and failure.
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "testservers.h"

#include <QtTest>

using namespace panes;

namespace {
QString writePicture(const QString &path, int w, int h, const char *format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    if (!img.save(path, format, 90))
        return {};
    return path;
}
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestSendToTx : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;
    const QLocale en{QLocale::English, QLocale::UnitedStates};

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        app.DataFolder = data.path();
        app.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
    }

    void kinds()
    {
        QCOMPARE(KindByExtension(QStringLiteral("/p/Sunset.JPG")), QStringLiteral("jpg"));
        QCOMPARE(KindByExtension(QStringLiteral("/p/clip.mpeg")), QStringLiteral("peg"));
        AppState app;
        QCOMPARE(UploadFailureText(app), QStringLiteral("Image upload failed!\r\nCheck TX image server settings."));
    }

    void landscapeJpegUploadedAsItIs()
    {
        const QString p = writePicture(data.filePath("sunset.jpg"), 640, 480, "JPEG");
        const TxItem t = PrepareTxItem(app, p, KindByExtension(p), en);
        QVERIFY(!t.pictureFailed);
        QCOMPARE(t.fit, QRectF(0, 0.125, 685, 513.75));
        QCOMPARE(t.itemName, QStringLiteral("sunset.jpg"));
        QCOMPARE(t.caption, QStringLiteral("sunset.jpg  640 x 480  ") + fileSize(QFileInfo(p).size(), en));
        QCOMPARE(t.senderLine, QStringLiteral("de QQ9QQ"));
        ServerItem server;
        QVERIFY(UploadTxItem(app, server, p));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readAll(p));
        QVERIFY(!app.uploadFailed());
    }

    void portraitAndPng()
    {
        const QString p = writePicture(data.filePath("tower.png"), 480, 640, "PNG");
        const TxItem t = PrepareTxItem(app, p, QStringLiteral("png"), en);
        QCOMPARE(t.fit, QRectF(149.75, 0, 385.5, 514));
        // Shown from the conversion; named, sized and uploaded as the PNG.
        QCOMPARE(t.displayPath, app.dataPath(QStringLiteral("Temp.jpg")));
        QCOMPARE(QImage(t.displayPath).size(), QSize(480, 640));
        QCOMPARE(t.path, p);
        QVERIFY(t.caption.startsWith(QStringLiteral("tower.png  480 x 640  ")));
    }

    void videoAndNoPicture()
    {
        QFile v(data.filePath("clip.mp4"));
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write(QByteArray(2048, 'v'));
        v.close();
        TxItem t = PrepareTxItem(app, v.fileName(), QStringLiteral("mp4"), en);
        QVERIFY(!t.pictureFailed);
        QCOMPARE(t.caption, QStringLiteral("clip.mp4  0 x 0  2.00 KB"));
        // The size read from the media goes into the caption.
        t = PrepareTxItem(app, v.fileName(), QStringLiteral("mp4"), en, QSize(320, 240));
        QCOMPARE(t.caption, QStringLiteral("clip.mp4  320 x 240  2.00 KB"));
        // A text message handed over as a picture fails before the upload.
        t = PrepareTxItem(app, v.fileName(), QStringLiteral("txt"), en);
        QVERIFY(t.pictureFailed);
    }

    void wrongPasswordFails()
    {
        const QString p = writePicture(data.filePath("fail.jpg"), 64, 48, "JPEG");
        app.settings.TxServerPassword = QStringLiteral("wrong");
        ServerItem server;
        QVERIFY(!UploadTxItem(app, server, p));
        QVERIFY(!app.uploadFailed());  // cleared after the hand-over, whatever its outcome
        app.settings.TxServerPassword = srv.ftpPassword();
    }
};

QTEST_MAIN(TestSendToTx)
#include "test_sendtotx.moc"
