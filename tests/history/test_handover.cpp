// The hand-over to transmit against a real FTP server, with a recording TX
// pane: what is uploaded, what the pane shows, and the refusals.
#include "services/flowwait.h"
#include "history/handover.h"
#include "panes/panetext.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/currentitem.h"
#include "services/language.h"
#include "testservers.h"

#include <QtTest>
#include <optional>

using namespace history;

namespace {
// Each test writes an item into a temporary data folder, starts a flow on it, and lets the flow
// call back into a pane that stores what it is told and uploads through its own server record.
// Afterwards the result, the stored calls and the bytes at Talvo/image1 are compared. The test
// slots share one application state, one folder and one server, so a test that changes the
// password or the info box hook has to put it back. The server's file also stays from one test to
// the next. initTestCase must run first, as it fills in the server login and the texts.
const QLocale en{QLocale::English, QLocale::UnitedStates};

// Returns the path only if the save succeeded. A failed save gives an empty path, which the
// hand-over answers with NoFile, so the test fails on the result.
QString writePicture(const QString &path, int w, int h, const char *format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img.save(path, format, 90) ? path : QString();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for the flow's result, so the pane and the server can be checked on the next line. Tests
// that need to look in the middle of a hand-over call HandOverToTx instead.
HandOverResult handOver(AppState &app, TxHandOverTarget &tx, const QString &path, const HandOverOptions &o,
                        const QLocale &locale)
{
    return flow::WaitFor(HandOverFlow(app, tx, path, o, locale));
}

HandOverResult pasteToTx(AppState &app, TxHandOverTarget &tx, const QImage &capture)
{
    return flow::WaitFor(PasteFlow(app, tx, capture));
}

// Stands in for the TX pane. Texts and pictures keep the last value set, while the counters add up
// over several hand-overs to the same pane.
struct RecordingPane : TxHandOverTarget {
    AppState &app;
    ServerItem server;
    explicit RecordingPane(AppState &a) : app(a) {}

    QString status;
    bool green = false;
    QString item, itemName, animation, sender, itemLine;
    QRectF fit;
    QImage still;
    int failures = 0, pages = 0, focus = 0, clears = 0;
    QSize videoSize{320, 240};
    QString uploadedAs;
    bool busyAtUploadEnd = false;
    // Null except in the test that destroys the owner during a hand-over.
    QObject *owner = nullptr;
    QObject *handOverOwner() override { return owner; }

    void setUploadStatus(const QString &text, bool done) override
    {
        status = text;
        green = done;
    }
    // Drops both the still and the animation. showTxAnimation leaves the still alone, so a null
    // still after a GIF shows that the pane was cleared first.
    void clearTxPicture() override
    {
        ++clears;
        still = QImage();
        animation.clear();
    }
    void setTxItem(const QString &path, const QString &name) override
    {
        item = path;
        itemName = name;
    }
    void showTxStill(const QImage &picture, const QRectF &f) override
    {
        still = picture;
        fit = f;
    }
    void showTxAnimation(const QString &path, const QRectF &f) override
    {
        animation = path;
        fit = f;
    }
    QSize playTxVideo(const QString &) override { return videoSize; }
    void showTxPage() override { ++pages; }
    // The paths are taken by value because the coroutine suspends during the upload, when a
    // caller's strings could already be gone.
    flow::Task<bool> uploadCurrentItem(QString uploadPath, QString itemPath) override
    {
        uploadedAs = itemPath;
        app.setUploadFailed(false);
        const bool ok = co_await server.upload(app, uploadPath, itemPath);
        // Sampled after the upload has ended but before the flow resumes, to show that the item is
        // still held at that point.
        busyAtUploadEnd = app.itemBusy();
        // Cleared again whatever the outcome, because the state is shared with the tests that
        // follow.
        app.setUploadFailed(false);
        co_return ok;
    }
    void showUploadFailure() override { ++failures; }
    // A null sender means that the sender label stays as it is, which a paste relies on.
    void setTxCaptions(const QString *s, const QString &line) override
    {
        if (s)
            sender = *s;
        itemLine = line;
    }
    void focusTxButton() override { ++focus; }
};
} // namespace

class TestHandOver : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;

    // Temporary copies a hand-over has left in the data folder. The list must be empty once a
    // hand-over has ended, however it ended.
    QStringList leftovers() const
    {
        return QDir(data.path()).entryList({QStringLiteral("handover-*")}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        app.DataFolder = data.path();
        app.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
        // 179 entries make the indexes 0 to 178 valid. The two filled below are the ones the
        // status checks compare.
        app.LangText = QStringList(179, QString());
        app.LangText[90] = QStringLiteral("Uploading");
        app.LangText[108] = QStringLiteral("Upload done");
    }

    void pngIsUploadedAsJpeg()
    {
        const QString png = writePicture(data.filePath("tower.png"), 480, 640, "PNG");
        RecordingPane pane(app);
        // The second value puts the file size into the item line, and the third moves the focus to
        // the Tx button after a successful upload.
        const HandOverOptions o{QStringLiteral("de DL1ABC"), true, false};
        QCOMPARE(handOver(app, pane, png, o, en), HandOverResult::Done);
        const QByteArray onServer = srv.readFile(QStringLiteral("Talvo/image1"));
        QCOMPARE(FileKindOfBytes(onServer), QStringLiteral("jpg"));
        QCOMPARE(QImage::fromData(onServer).size(), QSize(480, 640));
        QCOMPARE(pane.item, png);
        QCOMPARE(pane.itemName, QStringLiteral("tower.png"));
        // The item keeps the path of the PNG even though the bytes sent are a converted JPEG.
        QCOMPARE(pane.uploadedAs, png);
        // The size shown is that of the JPEG on the server, not of the PNG on disk.
        QCOMPARE(pane.itemLine, QStringLiteral("tower.png  480 x 640  ") + panes::fileSize(onServer.size(), en));
        QCOMPARE(pane.sender, QStringLiteral("de DL1ABC"));
        QCOMPARE(pane.status, QStringLiteral("Upload done"));
        QVERIFY(pane.green);
        QCOMPARE(pane.pages, 1);
        QCOMPARE(pane.focus, 0);
        QCOMPARE(pane.still.size(), QSize(480, 640));
        QVERIFY(!app.uploadFailed());
        QVERIFY(leftovers().isEmpty());
        QVERIFY(!app.itemBusy());
        // The Tx button's check knows that the server holds this item.
        QVERIFY(pane.server.holds(app, png));
        QVERIFY(!pane.server.holds(app, data.filePath("other.png")));
    }

    void fitAndKinds()
    {
        RecordingPane pane(app);
        const HandOverOptions o{QStringLiteral("de QQ9QQ"), true, true};
        QVERIFY(handOver(app, pane, writePicture(data.filePath("w.jpg"), 400, 300, "JPEG"), o, en) ==
                HandOverResult::Done);
        // At 685 wide, 400 x 300 becomes 513.75 high and just fits, so the width is the limit. One
        // more row, 400 x 301, would need 515.46, so below the height of 514 becomes the limit.
        QCOMPARE(pane.fit, FitPicture(400, 300, panes::kPaneWidth, panes::kPaneHeight));
        QCOMPARE(pane.fit.width(), 685.0);
        QCOMPARE(pane.focus, 1);
        QVERIFY(handOver(app, pane, writePicture(data.filePath("h.bmp"), 400, 301, "BMP"), o, en) ==
                HandOverResult::Done);
        QCOMPARE(pane.fit.height(), 514.0);
        // A BMP goes up byte for byte, without conversion.
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readAll(data.filePath("h.bmp")));

        const QString gif = data.filePath("a.gif");
        {
            QImage g(40, 30, QImage::Format_RGB32);
            g.fill(Qt::red);
            // The file closes at the end of this block, which writes its buffer to disk before the
            // hand-over reads it.
            QFile f(gif);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(EncodeGif(g));
        }
        QVERIFY(handOver(app, pane, gif, o, en) == HandOverResult::Done);
        QCOMPARE(pane.animation, gif);
        QVERIFY(pane.still.isNull());

        QFile v(data.filePath("clip.mp4"));
        QVERIFY(v.open(QIODevice::WriteOnly));
        // The explicit length keeps the leading zero bytes, which would otherwise end the string.
        // The literal is split because the f of ftyp is a hex digit and would be read as part of
        // the escape before it.
        v.write(QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(2000, 'v'));
        v.close();
        QVERIFY(handOver(app, pane, v.fileName(), o, en) == HandOverResult::Done);
        // 12 + 2000 bytes are 2012, and 2012 / 1024 gives 1.96 KB. The 320 x 240 is the pane's
        // answer from playTxVideo.
        QCOMPARE(pane.itemLine, QStringLiteral("clip.mp4  320 x 240  1.96 KB"));
    }

    void logBookHasNoFileSize()
    {
        RecordingPane pane(app);
        const HandOverOptions o{QStringLiteral("de QQ9QQ"), false, false};
        QVERIFY(handOver(app, pane, writePicture(data.filePath("Temp.bmp"), 200, 100, "BMP"), o, en) ==
                HandOverResult::Done);
        // Without the size the line still ends in the two separating spaces.
        QCOMPARE(pane.itemLine, QStringLiteral("Temp.bmp  200 x 100  "));
    }

    // Nothing that cannot be shown is uploaded, and the pane keeps its item.
    void noPictureUploadsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text message") << QByteArray("\xff\xfet\0x\0t\0_\0", 10);
        QTest::newRow("404 page") << QByteArray("<html>404 Not Found</html>");
        QTest::newRow("empty") << QByteArray();
        // Starts like a JPEG but cannot be decoded, so recognising the kind by its first bytes is
        // not enough to let an item through.
        QTest::newRow("damaged jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0garbage", 17);
        QTest::newRow("png named but none") << QByteArray("\x89PNG\r\n\x1a\n", 8);
    }
    void noPictureUploadsNothing()
    {
        QFETCH(QByteArray, bytes);
        // Without an extension, the name gives no hint of the kind.
        const QString p = data.filePath("bad-item");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Earlier tests may have left a picture here, so the check is that the file is unchanged,
        // not that it is missing.
        const QByteArray before = srv.readFile(QStringLiteral("Talvo/image1"));
        RecordingPane pane(app);
        pane.item = QStringLiteral("previous");
        QCOMPARE(handOver(app, pane, p, {}, en), HandOverResult::NoPicture);
        QCOMPARE(pane.failures, 1);
        QCOMPARE(pane.item, QStringLiteral("previous"));
        // The item has to be judged before the pane is cleared, or a bad file would cost the
        // operator the picture already there.
        QCOMPARE(pane.clears, 0);
        QCOMPARE(pane.pages, 0);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), before);
        QVERIFY(!app.uploadFailed());
        QVERIFY(leftovers().isEmpty());
    }

    // While another item is being prepared or uploaded, a hand-over or a
    // paste changes nothing and says why.
    void refusedWhileAnItemIsBusy_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("reason");
        QTest::newRow("upload running") << true << kTextUploadStillRunning;
        QTest::newRow("item prepared") << false << kTextItemStillPreparing;
    }
    void refusedWhileAnItemIsBusy()
    {
        QFETCH(bool, upload);
        QFETCH(int, reason);
        QStringList infos;
        app.showInfoBox = [&infos](const QString &p) { infos << p; };
        const QString jpg = writePicture(data.filePath("r.jpg"), 64, 48, "JPEG");
        RecordingPane pane(app);
        {
            // Marks the item as busy for as long as it exists. It is filled in only one of the two
            // rows, and the end of the block releases it.
            std::optional<PreparingItem> preparing;
            if (upload)
                app.setUploadRunning(true);
            else
                preparing.emplace(app);
            QCOMPARE(handOver(app, pane, jpg, {}, en), HandOverResult::Refused);
            QCOMPARE(pasteToTx(app, pane, QImage(8, 8, QImage::Format_RGB32)), HandOverResult::Refused);
            app.setUploadRunning(false);
        }
        // The hook refers to the local list, and the application state outlives this test.
        app.showInfoBox = nullptr;
        // Two entries, one from the hand-over and one from the paste.
        QCOMPARE(infos, QStringList(2, LanguageText(app, reason)));
        QVERIFY(pane.item.isEmpty() && pane.clears == 0 && pane.failures == 0 && pane.status.isEmpty());
        QVERIFY(!app.itemBusy());
        QCOMPARE(handOver(app, pane, QString(), {}, en), HandOverResult::NoFile);
    }

    // A hand-over runs on the event loop: the press returns at once, and the
    // item stays busy from the conversion to the upload's end, so a second
    // press meanwhile is refused with the reason. When the hand-over's owner
    // goes first, the preparation and the upload's copy go with it.
    void preparationHeldForTheWholeHandOver()
    {
        QStringList infos;
        app.showInfoBox = [&infos](const QString &p) { infos << p; };
        const QString png = writePicture(data.filePath("held.png"), 320, 240, "PNG");
        const QString jpg = writePicture(data.filePath("other.jpg"), 64, 48, "JPEG");
        RecordingPane pane(app);
        // Returns before the event loop has run again, so the checks and the second press below
        // meet a hand-over that is still converting.
        HandOverToTx(app, pane, png, {}, en);
        QVERIFY(app.itemBusy());
        QVERIFY(pane.status.isEmpty() && pane.item.isEmpty());   // converting on a picture thread
        HandOverToTx(app, pane, jpg, {}, en);
        QCOMPARE(infos, QStringList{LanguageText(app, kTextItemStillPreparing)});
        QTRY_VERIFY_WITH_TIMEOUT(!app.itemBusy(), 30000);
        QVERIFY(pane.green);
        QVERIFY(pane.busyAtUploadEnd);
        // The refused second press has not replaced the first item.
        QCOMPARE(pane.item, png);
        QVERIFY(leftovers().isEmpty());

        RecordingPane gone(app);
        auto owner = std::make_unique<QObject>();
        gone.owner = owner.get();
        HandOverToTx(app, gone, png, {}, en);
        QVERIFY(app.itemBusy());
        // Destroyed before the event loop runs again, so the flow cannot have reached the pane
        // yet.
        owner.reset();
        // Waits for the flow itself to end, since the checks for leftovers make sense only after
        // it has cleaned up.
        QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 30000);
        QVERIFY(!app.itemBusy());
        QVERIFY(gone.item.isEmpty() && gone.uploadedAs.isEmpty());
        QVERIFY(leftovers().isEmpty());
        app.showInfoBox = nullptr;
    }

    void failedUploadShowsTheBox()
    {
        const QString jpg = writePicture(data.filePath("f.jpg"), 64, 48, "JPEG");
        app.settings.TxServerPassword = QStringLiteral("wrong");
        RecordingPane pane(app);
        const HandOverOptions o{QStringLiteral("de QQ9QQ"), true, true};
        QCOMPARE(handOver(app, pane, jpg, o, en), HandOverResult::UploadFailed);
        // Restored ahead of the remaining checks, because a failing check leaves the function at
        // once and later tests need the login.
        app.settings.TxServerPassword = srv.ftpPassword();
        QCOMPARE(pane.failures, 1);
        QCOMPARE(pane.focus, 0);
        // The text from the start of the upload stays, as the done text belongs to success alone.
        QCOMPARE(pane.status, QStringLiteral("Uploading"));
        QVERIFY(!pane.green);
        QVERIFY(!app.uploadFailed());
    }

    void mapPaste()
    {
        QImage map(300, 200, QImage::Format_RGB32);
        map.fill(Qt::blue);
        RecordingPane pane(app);
        pane.sender = QStringLiteral("kept");
        QCOMPARE(pasteToTx(app, pane, map), HandOverResult::Done);
        const QString paste = app.dataPath(QStringLiteral("Paste.jpg"));
        QCOMPARE(pane.item, paste);
        QCOMPARE(pane.itemName, QStringLiteral("Paste.jpg"));
        // A paste's line starts with a space and carries no file size.
        QCOMPARE(pane.itemLine, QStringLiteral(" Paste.jpg  300 x 200  "));
        QCOMPARE(pane.sender, QStringLiteral("kept"));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readAll(paste));
        QCOMPARE(FileKindOfBytes(readAll(paste)), QStringLiteral("jpg"));
        // A null image is turned down as no picture, even though a paste has just succeeded.
        QCOMPARE(pasteToTx(app, pane, QImage()), HandOverResult::NoPicture);
    }
};

QTEST_MAIN(TestHandOver)
#include "test_handover.moc"
