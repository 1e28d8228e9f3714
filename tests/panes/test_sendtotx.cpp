// Send to TX without the window: kinds, fit, caption, upload and failure.
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/flowwait.h"
#include "services/language.h"
#include "testservers.h"

#include <QtTest>

using namespace panes;

namespace {
// Returns the path on success and an empty string when the picture could not be saved.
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
    // QtTest runs all slots on one object, so the servers, this folder and the settings in app are
    // shared. A slot that changes a setting has to put it back.
    QTemporaryDir data;
    AppState app;
    const QLocale en{QLocale::English, QLocale::UnitedStates};

private Q_SLOTS:
    // QtTest calls this once before the other slots. The settings take their address and login
    // from the servers just started.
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
        // The kind is the last three characters in lower case, not the whole extension, so mpeg
        // gives peg.
        QCOMPARE(KindByExtension(QStringLiteral("/p/clip.mpeg")), QStringLiteral("peg"));
        // Hides the member of the same name, so the text comes from a state with default settings.
        AppState app;
        QCOMPARE(UploadFailureText(app), QStringLiteral("Image upload failed!\r\nCheck TX image server settings."));
    }

    void landscapeJpegUploadedAsItIs()
    {
        const QString p = writePicture(data.filePath("sunset.jpg"), 640, 480, "JPEG");
        const TxItem t = flow::WaitFor(PrepareTxItemAsync(app, p, KindByExtension(p), en));
        QVERIFY(!t.pictureFailed);
        // The picture is scaled to fit 685 x 514 and centred. Here the width decides: 685 / 640 =
        // 1.0703125, the height becomes 480 * 1.0703125 = 513.75, and half of the 0.25 left over
        // is the top offset of 0.125.
        QCOMPARE(t.fit, QRectF(0, 0.125, 685, 513.75));
        QCOMPARE(t.itemName, QStringLiteral("sunset.jpg"));
        QCOMPARE(t.caption, QStringLiteral("sunset.jpg  640 x 480  ") + fileSize(QFileInfo(p).size(), en));
        QCOMPARE(t.senderLine, QStringLiteral("de QQ9QQ"));
        ServerItem server;
        QVERIFY(flow::WaitFor(UploadTxItemAsync(app, server, p)));
        // The item arrives under a fixed name, whatever the local file is called, and byte for
        // byte, so a JPEG is not encoded again on the way.
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readAll(p));
        QVERIFY(!app.uploadFailed());
    }

    void portraitAndPng()
    {
        const QString p = writePicture(data.filePath("tower.png"), 480, 640, "PNG");
        const TxItem t = flow::WaitFor(PrepareTxItemAsync(app, p, QStringLiteral("png"), en));
        // Here the height decides: 514 / 640 = 0.803125, the width becomes 480 * 0.803125 = 385.5,
        // and (685 - 385.5) / 2 = 149.75 is left on each side.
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
        // The bytes are filler, so no picture size can come from them; the kind passed in makes
        // this a video. Without a media size the caption says 0 x 0, and 2048 bytes read as 2.00
        // KB.
        v.write(QByteArray(2048, 'v'));
        v.close();
        TxItem t = flow::WaitFor(PrepareTxItemAsync(app, v.fileName(), QStringLiteral("mp4"), en));
        QVERIFY(!t.pictureFailed);
        QCOMPARE(t.caption, QStringLiteral("clip.mp4  0 x 0  2.00 KB"));
        // The size read from the media goes into the caption.
        t = flow::WaitFor(PrepareTxItemAsync(app, v.fileName(), QStringLiteral("mp4"), en, QSize(320, 240)));
        QCOMPARE(t.caption, QStringLiteral("clip.mp4  320 x 240  2.00 KB"));
        // A text message handed over as a picture fails before the upload.
        t = flow::WaitFor(PrepareTxItemAsync(app, v.fileName(), QStringLiteral("txt"), en));
        QVERIFY(t.pictureFailed);
    }

    // The Tx status after the upload tells how it ended: a refused or failed
    // upload never leaves "Uploading image..." up.
    void uploadNotices_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("uploaded");
        // An empty password column keeps the correct password from the settings.
        QTest::newRow("taken") << "running" << "" << true;
        QTest::newRow("wrong password") << "running" << "wrong" << false;
        QTest::newRow("connection refused") << "refusing" << "" << false;
    }
    void uploadNotices()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(bool, uploaded);
        TestServers refusing;
        if (server == QLatin1String("refusing")) {
            TALVO_START_SERVERS(refusing);
            // Started and then killed, so that its address is a real one where no FTP server
            // answers any more.
            refusing.killFtp();
            app.settings.TxServerAddress = refusing.ftpHost();
        }
        if (!password.isEmpty())
            app.settings.TxServerPassword = password;
        const QString p = writePicture(data.filePath("notice.jpg"), 64, 48, "JPEG");
        ServerItem item;
        QList<QPair<QString, bool>> notices;
        // The callback holds the local list by reference. That works because WaitFor stays in this
        // scope until the upload has ended.
        const bool ok = flow::WaitFor(UploadTxItemAsync(app, item, p, [&](const QString &text, bool done) {
            notices.append({text, done});
        }));
        // Put back before the first check: a failing QCOMPARE returns at once and would leave the
        // wrong login to the rows and slots that follow.
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerPassword = srv.ftpPassword();
        QCOMPARE(ok, uploaded);
        QVERIFY(!app.uploadFailed());  // cleared after the hand-over, whatever its outcome
        // The server item stands for this file only after an upload that went through.
        QCOMPARE(item.holds(app, p), uploaded);
        const QPair<QString, bool> running{QStringLiteral("Uploading image..."), false};
        const QPair<QString, bool> end = uploaded ? qMakePair(QStringLiteral("Image uploaded"), true)
                                                  : qMakePair(LanguageText(app, kTextUploadFailed), false);
        // Comparing the whole list checks order and count as well: one running notice, then
        // exactly one end notice, with the flag set only on success. The extra parentheses keep
        // the macro from splitting the type at its comma.
        QCOMPARE(notices, (QList<QPair<QString, bool>>{running, end}));
    }
};

QTEST_MAIN(TestSendToTx)
#include "test_sendtotx.moc"
