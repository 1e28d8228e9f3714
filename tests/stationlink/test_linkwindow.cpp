// Two full stations in one process: main windows started from their data
// folders, modems on the in-memory air, the real FTP and web servers. A
// loads a picture and presses Tx; B hears the announcement, fetches, shows,
// archives, publishes and confirms; A's RX-OK list shows B.
#include "videowait.h"
#include "services/picturerefusal.h"
#include "digisites/digisites.h"
#include "digisites/mapwindow.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainlayout.h"
#include "mainwindow/mainwindow.h"
#include "widgets/anipicture.h"
#include "widgets/popupmenu.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "services/sharedserver.h"
#include "stationlink/announcement.h"
#include "stationlink/stationlink.h"
#include "widgets/mediabackend.h"
#include "widgets/unicontrols.h"
#include "widgets/videoplayer.h"
#include "linktest.h"
#include "stationfixture.h"
#include "testpictures.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace stationlink;

namespace {

// A clip made by ffmpeg (run directly, no shell) from its input arguments;
// empty when ffmpeg could not make it.
QString makeClip(const QString &path, const QStringList &input)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-loglevel", "error", "-y", "-f", "lavfi", "-i"} + input +
                                               QStringList{path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}

QRect unitsToPixels(const QRectF &f, QSize pane)
{
    return mainlayout::unitRect(f.x(), f.y(), f.width(), f.height(), pane, panes::kPaneWidth, panes::kPaneHeight);
}

} // namespace

class TestLinkWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchangeOverTheAir_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("mode");
        QTest::newRow("GMSK") << "14.230" << "GMSK";
        QTest::newRow("FSK-W") << "144.800" << "FSK-W";
    }
    void exchangeOverTheAir()
    {
        QFETCH(QString, frequency);
        QFETCH(QString, mode);
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        QTemporaryDir archive;
        ModemAir::Settings as;
        as.snrDb = 30;
        auto air = ModemAir::create(as);

        Station a(srv, {"QQ9QQ", "Jan Doe", frequency, "", {}, {}, {}}, air);
        Station b(srv, {"QB2BB", "Bob", frequency, "qb/", {}, "bob", archive.path() + "/"}, air);
        QCOMPARE(a.state.modemMode(), mode);
        QCOMPARE(a.modem->Mode(), mode);
        // B sees A, which started after it, once its on-air count is clicked.
        QTest::mouseClick(b.w->panes().onAirFrame->lblOnAir, Qt::LeftButton);
        QVERIFY(flowsEnded());
        QCOMPARE(b.w->panes().onAirFrame->lstOnAir->count(), 2);

        // A loads a 640 x 480 JPEG.
        const QByteArray pic = pictureBytes(640, 480);
        const QString file = a.dir.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(writeBytes(file, pic));
        a.link->openPictureDialog = [&] { return file; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        QVERIFY(flowsEnded());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), pic);
        QCOMPARE(a.state.txItemPath(), file);
        QCOMPARE(a.w->panes().tx->captionLabel()->text(),
                 panes::TxCaption(QStringLiteral("sunset.jpg"), 640, 480, panes::fileSize(pic.size())));
        QCOMPARE(a.w->panes().tx->picture()->geometry(), unitsToPixels(QRectF(0, 0.125, 685, 513.75), a.w->panes().tx->size()));
        QCOMPARE(a.w->panes().txFrame->lblUploading->text(), a.state.LangText.value(108));
        QVERIFY(a.link->failureBoxesShown.isEmpty());

        // Tx: the progress bar's scale is the announcement's length, and the
        // echoes fill the bar exactly.
        int widest = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { widest = std::max(widest, a.w->panes().txFrame->lblTxProg->width()); });
        watch.start(5);
        a.w->panes().txFrame->transmitButton.cmd->click();
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().txFrame->transmitButton.cmd->text(), a.state.LangText.value(11), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(a.link->transmitter().progress().scale(), 96, 30000);
        QCOMPARE(readBytes(a.path(QStringLiteral("Last30Tx/image1"))), pic);

        const QString bImage1 = b.path(QStringLiteral("Last30Rx/image1"));
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(bImage1).endsWith("\r\n"), 120000);
        // Shown, archived, published and reported once B's flows have ended.
        QTRY_VERIFY_WITH_TIMEOUT(b.w->panes().rx->captionLabel()->text().contains(QStringLiteral("640 x 480 pixels")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(srv.exists(QStringLiteral("bob/checknew.jpg")), 60000);
        const QByteArray got = readBytes(bImage1);
        QVERIFY(got.startsWith(pic));
        QVERIFY(QRegularExpression(QStringLiteral(
                    R"(^\*\*\*QQ9QQ-TALVO-\*S/N=\d+dB\*\d\d/\d\d/\d{4}  \d{1,2}:\d\d [ap]m\r\n$)"))
                    .match(QString::fromLatin1(got.mid(pic.size())))
                    .hasMatch());
        QCOMPARE(b.w->panes().rx->senderLabel()->text(), QStringLiteral("de QQ9QQ"));
        QVERIFY(b.w->panes().rx->captionLabel()->text().contains(QStringLiteral("640 x 480 pixels")));
        QVERIFY(b.w->panes().rx->senderLabel()->isVisible() || !b.w->isVisible());
        QCOMPARE(b.w->panes().rx->picture()->geometry(), unitsToPixels(QRectF(0, 0.125, 685, 513.75), b.w->panes().rx->size()));
        QCOMPARE(QDir(archive.path()).entryList(QDir::Files).size(), 1);
        QCOMPARE(srv.readFile(QStringLiteral("bob/image1")), got);
        QVERIFY(srv.exists(QStringLiteral("bob/checknew.jpg")));
        QVERIFY(!b.state.uploadFailed());
        // TALVO_SHOTS=folder keeps pictures of both windows for a look.
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty()) {
            a.w->grab().save(shots + QStringLiteral("/tx-") + mode + QStringLiteral(".png"));
            b.w->grab().save(shots + QStringLiteral("/rx-") + mode + QStringLiteral(".png"));
        }

        // The report is there until A's poll has made its four passes.
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().txFrame->transmitButton.cmd->text(), a.state.LangText.value(3), 120000);
        QCOMPARE(widest, a.w->panes().txFrame->picTxProg->width() - 4);
        QCOMPARE(a.w->panes().txFrame->lblTxProg->width(), 0);
        QVERIFY(QDir(srv.root() + QStringLiteral("/TalvoRxOk")).entryList(QDir::Files).join(u' ').contains(
            QStringLiteral("QB2BB_QQ9QQ")));
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().onAirFrame->lblRxOk->text(), QStringLiteral("Rx Ok (1)"), 120000);
        QCOMPARE(a.w->panes().onAirFrame->lstRxOk->count(), 1);
        QVERIFY(a.w->panes().onAirFrame->lstRxOk->item(0)->text().startsWith(QStringLiteral("QB2BB\t")));
        QTRY_VERIFY_WITH_TIMEOUT(!a.link->Timer5->isActive(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(srv.root() + QStringLiteral("/TalvoRxOk")).entryList(QDir::Files).isEmpty(), 30000);
        QVERIFY(a.w->panes().txFrame->loadPicButton.cmd->isEnabled());
    }

    // An upload over a slow line to the web space, as on a real link: while
    // it runs, Tx, CQ/73 and the text's Transmit are disabled; a press that
    // reaches the station all the same is refused in the information box and
    // costs neither the upload nor the item; a box opened meanwhile, which
    // runs its own event loop, does not stop the transfer. Afterwards Tx
    // sends the item.
    void pressesDuringAnUpload()
    {
        TestServers srv;
        srv.setFtpSlow(100000, 500);   // seconds for each upload below
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        QStringList infos;
        const auto infoBox = a.state.showInfoBox;
        a.state.showInfoBox = [&](const QString &p) {
            infos << p;
            infoBox(p);
        };
        TxFrame *tx = a.w->panes().txFrame;
        UniButton *textTx = a.w->panes().text->txTextButton.cmd;
        a.w->panes().text->txtTxText->setPlainText(QStringLiteral("Hello"));
        // The moment the upload's bytes are moving.
        auto uploading = [&] { return a.state.uploadRunning() && tx->lblTxProg->width() > 0; };

        const QByteArray pic = noisePicture(640, 480, 1);
        QVERIFY2(pic.size() > 200000, qPrintable(QString::number(pic.size())));
        const QString file = a.dir.filePath(QStringLiteral("noise.jpg"));
        QVERIFY(writeBytes(file, pic));
        a.link->openPictureDialog = [&] { return file; };
        // Another picture, loaded or dropped while the upload runs.
        const QString other = a.dir.filePath(QStringLiteral("other.jpg"));
        QVERIFY(writeBytes(other, pictureBytes(320, 240)));
        struct {
            bool seen = false, tx = true, cq = true, text = true, load = true;
            QString txCaption, cqCaption;
        } during;
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            if (during.seen || !uploading())
                return;
            during.seen = true;
            during.tx = tx->transmitButton.cmd->isEnabled();
            during.cq = tx->cqButton.cmd->isEnabled();
            during.text = textTx->isEnabled();
            during.load = tx->loadPicButton.cmd->isEnabled();
            QTest::mouseClick(tx->transmitButton.cmd, Qt::LeftButton);
            // Presses that reach the station all the same.
            emit tx->txClicked();
            emit tx->cqPressed(1, tx->cqButton.cmd->width());
            emit a.w->panes().text->transmitClicked();
            // A load and a drop neither replace the item nor fail the upload.
            emit tx->loadClicked();
            a.link->DragDrop(other);
            during.txCaption = tx->transmitButton.cmd->text();
            during.cqCaption = tx->cqButton.cmd->text();
        });
        press.start(20);
        const QString txCaption = tx->transmitButton.cmd->text(), cqCaption = tx->cqButton.cmd->text();
        tx->loadPicButton.cmd->click();
        QTRY_VERIFY_WITH_TIMEOUT(during.seen, 60000);
        press.stop();
        QVERIFY(flowsEnded());
        QVERIFY(!during.tx);
        QVERIFY(!during.cq);
        QVERIFY(!during.text);
        QVERIFY(!during.load);
        const QString refusal = LanguageText(a.state, kTextUploadStillRunning);
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(infos, QStringList(5, refusal));
        QCOMPARE(a.w->infoBox()->promptText(), refusal);
        QCOMPARE(during.txCaption, txCaption);
        QCOMPARE(during.cqCaption, cqCaption);
        QVERIFY(a.link->failureBoxesShown.isEmpty());
        QVERIFY(!a.state.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), pic);
        QCOMPARE(tx->lblUploading->text(), a.state.LangText.value(108));
        // The TX pane names what Transmit sends: the item being uploaded.
        QCOMPARE(a.state.txItemPath(), file);
        QVERIFY(a.w->panes().tx->captionLabel()->text().startsWith(QStringLiteral("noise.jpg  640 x 480  ")));
        QVERIFY(tx->transmitButton.cmd->isEnabled());
        QVERIFY(tx->cqButton.cmd->isEnabled());
        QVERIFY(textTx->isEnabled());
        QVERIFY(tx->loadPicButton.cmd->isEnabled());

        // A box opened while the next upload logs in, and left open longer
        // than a login may take (10 s): the login goes on inside the box's
        // own event loop, and once the box has closed the upload ends well.
        const QByteArray pic2 = noisePicture(640, 480, 2);
        const QString file2 = a.dir.filePath(QStringLiteral("noise2.jpg"));
        QVERIFY(writeBytes(file2, pic2));
        a.link->openPictureDialog = [&] { return file2; };
        a.w->timedBoxMs = 12000;   // the box closes itself
        const qsizetype logins = srv.ftpPassArrivals().size();
        bool boxShown = false;
        QTimer box;
        connect(&box, &QTimer::timeout, this, [&] {
            // The password has reached the server; its answer comes late.
            if (boxShown || !a.state.uploadRunning() || srv.ftpPassArrivals().size() == logins)
                return;
            boxShown = true;
            a.w->showTimedBox(QStringLiteral("A box over the upload"));
        });
        box.start(20);
        tx->loadPicButton.cmd->click();
        QTRY_VERIFY_WITH_TIMEOUT(boxShown, 60000);
        box.stop();
        QVERIFY(flowsEnded());
        QVERIFY(!a.state.uploadFailed());
        QVERIFY(a.link->failureBoxesShown.isEmpty());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), pic2);
        QVERIFY(!srv.exists(QStringLiteral("Talvo/image1.part")));

        // Now Tx sends: the item is on the server and the button says Stop.
        QVERIFY(tx->transmitButton.cmd->isEnabled());
        tx->transmitButton.cmd->click();
        QTRY_COMPARE_WITH_TIMEOUT(tx->transmitButton.cmd->text(), a.state.LangText.value(11), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(readBytes(a.path(QStringLiteral("Last30Tx/image1"))), pic2, 30000);
        tx->transmitButton.cmd->click();
        QTRY_COMPARE_WITH_TIMEOUT(tx->transmitButton.cmd->text(), txCaption, 30000);
    }

    // Transmit, CQ/73, the text's Transmit and a drop pressed while a newly
    // loaded item is still being prepared, before its upload starts: each is
    // refused with the reason, and the item is uploaded once, by the load.
    // Before, the press uploaded the item and keyed, and the load then
    // uploaded it again while receivers were fetching it.
    void pressesWhileTheItemIsPrepared()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        QStringList infos;
        a.state.showInfoBox = [&](const QString &p) { infos << p; };
        TxFrame *tx = a.w->panes().txFrame;
        a.w->panes().text->txtTxText->setPlainText(QStringLiteral("Hello"));
        // A large PNG: converted and decoded on a picture thread for a while.
        const QString file = a.dir.filePath(QStringLiteral("big.png"));
        QVERIFY(testpictures::rampPicture(4000, 3000).save(file, "PNG"));
        const QString other = a.dir.filePath(QStringLiteral("other.jpg"));
        QVERIFY(writeBytes(other, pictureBytes(320, 240)));
        a.link->openPictureDialog = [&] { return file; };
        const QString txCaption = tx->transmitButton.cmd->text(), cqCaption = tx->cqButton.cmd->text();

        struct {
            bool seen = false, tx = true, cq = true, text = true, load = true;
        } during;
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            if (during.seen || !a.state.itemBusy() || a.state.uploadRunning() || a.state.txItemPath() != file)
                return;
            during.seen = true;
            during.tx = tx->transmitButton.cmd->isEnabled();
            during.cq = tx->cqButton.cmd->isEnabled();
            during.text = a.w->panes().text->txTextButton.cmd->isEnabled();
            during.load = tx->loadPicButton.cmd->isEnabled();
            emit tx->txClicked();
            emit tx->cqPressed(1, tx->cqButton.cmd->width());
            emit a.w->panes().text->transmitClicked();
            a.link->DragDrop(other);
        });
        press.start(0);
        tx->loadPicButton.cmd->click();
        QTRY_VERIFY_WITH_TIMEOUT(during.seen, 60000);
        press.stop();
        QVERIFY(flowsEnded());
        QVERIFY(!during.tx && !during.cq && !during.text && !during.load);
        QCOMPARE(infos, QStringList(4, LanguageText(a.state, kTextItemStillPreparing)));
        QCOMPARE(tx->transmitButton.cmd->text(), txCaption);
        QCOMPARE(tx->cqButton.cmd->text(), cqCaption);
        QVERIFY(!QFile::exists(a.path(QStringLiteral("Last30Tx/image1"))));   // nothing went on the air
        QVERIFY(a.link->failureBoxesShown.isEmpty());
        QCOMPARE(a.state.txItemPath(), file);
        const QByteArray onServer = srv.readFile(QStringLiteral("Talvo/image1"));
        QCOMPARE(QImage::fromData(onServer).size(), QSize(4000, 3000));
        QCOMPARE(tx->lblUploading->text(), a.state.LangText.value(108));
        QVERIFY(tx->transmitButton.cmd->isEnabled() && tx->cqButton.cmd->isEnabled());
        QVERIFY(tx->loadPicButton.cmd->isEnabled());
        QVERIFY(!a.state.itemBusy());
    }

    // "Show on map" from the RX-OK list's menu, with the poll's first pass
    // emptying the list between the right click and the menu's row: the map
    // shows the stations the list showed. Before, it did nothing. A row
    // chosen in the list stays chosen when a pass adds a station.
    void mapOfTheRxOkRowsChosen()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        digisites::DigiSites ds(a.state);
        ds.rxOkRows = [&a] { return a.link->rxOkMapRows(); };
        ds.attach(*a.w);
        a.w->ports().map = &ds;
        a.w->show();
        const QString header = QStringLiteral("x\r\nx\r\nx\r\nx\r\nx\r\nx\r\n");
        // What the last poll left in the list.
        a.link->rxOk().addReports(header + QStringLiteral("QB2BB_QQ9QQ_40--1_-74_Bob_.txt"), QStringLiteral("QQ9QQ"));
        a.link->rxOkListChanged();
        QListWidget *list = a.w->panes().onAirFrame->lstRxOk;
        QCOMPARE(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->item(0)).center());
        QVERIFY(a.w->popupMenus()->menu());
        a.link->Timer5_Timer();   // the first pass: nobody has confirmed yet
        QVERIFY(flowsEnded());
        QCOMPARE(list->count(), 0);
        QVERIFY(a.w->popupMenus()->tables().press(9, 0, QString(), 0));
        QPointer<maps::MapWindow> map = ds.map();
        QVERIFY(map);
        QTRY_VERIFY(map->isVisible());
        QCOMPARE(map->stationRows().size(), 1);
        QVERIFY(map->stationRows().first().startsWith(QStringLiteral("QB2BB")));

        // The next passes list the confirmations; the row chosen stays chosen.
        srv.writeFile(QStringLiteral("TalvoRxOk/QC3CC_QQ9QQ_1_2_Cy_.txt"), "x\r\n");
        srv.writeFile(QStringLiteral("TalvoRxOk/QB2BB_QQ9QQ_40--1_-74_Bob_.txt"), "x\r\n");
        a.link->Timer5_Timer();
        QVERIFY(flowsEnded());
        QCOMPARE(list->count(), 2);
        const int bob = list->item(0)->text().startsWith(QStringLiteral("QB2BB")) ? 0 : 1;
        list->setCurrentRow(bob);
        srv.writeFile(QStringLiteral("TalvoRxOk/QA1AA_QQ9QQ_3_4_Al_.txt"), "x\r\n");
        a.link->Timer5_Timer();
        QVERIFY(flowsEnded());
        QCOMPARE(list->count(), 3);
        QVERIFY(list->currentItem() && list->currentItem()->text().startsWith(QStringLiteral("QB2BB")));
        // A map command draws the rows as they are now.
        QVERIFY(a.w->popupMenus()->tables().press(9, 0, QString(), 0));
        QTRY_COMPARE(map->stationRows().size(), 3);
        ds.closeMap();
    }

    // Received pictures of every kind are decoded on the picture thread
    // while the window's event loop turns; a JPEG that repeats its last scan
    // is refused from its markers and takes the failure path.
    void receivedPicturesWhileTheWindowRuns()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        Station b(srv, {"QB2BB", "Bob", "14.230", "qb/", {}, {}, {}}, nullptr);
        b.link->ListOnAir();
        QVERIFY(flowsEnded());
        const QString announcement = BuildAnnouncement(QStringLiteral("QQ9QQ"));
        QStringList shown;
        connect(b.w->panes().status, &StatusPanel::statusShown, this, [&](const QString &t) { shown << t; });
        struct Case {
            const char *what;
            QByteArray bytes;
            QSize size;  // empty: refused
        };
        const QImage png = QImage::fromData(pictureBytes(300, 200, "PNG"));
        const QByteArray bomb = testpictures::scanRepeatingJpeg(6000, 4000, 1000);
        const Case cases[] = {
            {"a JPEG whose last scan is repeated 1000 times", bomb, {}},
            // The marker walk reads no scan past a stray byte; the decoder
            // skips it and counts on.
            {"the same with a stray byte before its first scan",
             testpictures::withStrayByte(bomb, testpictures::segmentEnds(bomb).value(2)), {}},
            // Beyond Qt's allocation limit whole: shown scaled, reported,
            // the file kept whole.
            {"a 108-megapixel phone photo", testpictures::photoJpeg(12000, 9000, 80, false), {12000, 9000}},
            {"an ordinary progressive JPEG", testpictures::progressiveJpeg(1600, 1200), {1600, 1200}},
            {"a 48-megapixel baseline JPEG", testpictures::cameraJpeg(8000, 6000, 75), {8000, 6000}},
            {"a PNG", pictureBytes(300, 200, "PNG"), {300, 200}},
            {"a BMP", pictureBytes(300, 200, "BMP"), {300, 200}},
            {"a GIF", EncodeGif(png), {300, 200}},
            {"a JPEG 2000", EncodeJpeg2000(png), {300, 200}},
        };
        // A refused picture arrived whole: told by its name and why, not as
        // a network fault.
        const QString failed = PictureRefusalText(b.state, ReceivedPictureName(b.state, QStringLiteral("QQ9QQ")),
                                                  {PictureFault::TooManyScans, {}});
        const QDir reports(srv.root() + QStringLiteral("/TalvoRxOk"));
        for (const Case &c : cases) {
            srv.writeFile(QStringLiteral("Talvo/image1"), c.bytes);
            for (const QString &f : reports.entryList(QDir::Files))
                QFile::remove(reports.filePath(f));
            b.link->Timer1_Timer(); // the busy state ends
            b.w->panes().rx->captionLabel()->clear();
            shown.clear();
            const QString caption = QStringLiteral("%1 x %2 pixels").arg(c.size.width()).arg(c.size.height());
            auto done = [&] {
                return c.size.isEmpty() ? shown.join(u'|').contains(failed)
                                        : b.w->panes().rx->captionLabel()->text().contains(caption);
            };
            // The longest gap between the ticks of a 10 ms timer while the
            // picture is fetched, decoded and shown.
            QElapsedTimer tick;
            qint64 longest = 0;
            QTimer ticker;
            connect(&ticker, &QTimer::timeout, this, [&] { longest = std::max(longest, tick.restart()); });
            tick.start();
            ticker.start(10);
            for (QChar ch : announcement)
                b.link->receiver().rxChar(QString(ch), false);
            QTRY_VERIFY2_WITH_TIMEOUT(done(), c.what, 60000);
            ticker.stop();
            longest = std::max(longest, tick.elapsed());
            qInfo("%s: the event loop's longest stall %lld ms", c.what, longest);
            // A decode on the window's thread holds it for seconds (the
            // 108-megapixel photo); the figures are the benchmarks'.
            QVERIFY2(longest < 2000, qPrintable(QStringLiteral("%1: the event loop stood still for %2 ms").arg(c.what).arg(longest)));
            // What arrived is kept whole; a shown picture is reported.
            QVERIFY2(readBytes(b.path(QStringLiteral("Last30Rx/image1"))).startsWith(c.bytes), c.what);
            QTRY_COMPARE_WITH_TIMEOUT(reports.entryList(QDir::Files).join(u' ').contains(QStringLiteral("QB2BB_QQ9QQ")),
                                      !c.size.isEmpty(), 10000);
            if (!c.size.isEmpty()) {
                QVERIFY2(flowsEnded(), c.what);
                const QPixmap shown = b.w->panes().rx->lastPicture();
                QVERIFY2(!shown.isNull(), c.what);
                QVERIFY2(shown.width() <= 1920 && shown.height() <= 1440, c.what);
            }
        }
    }

    // A German station whose archive path names a file: a received video is
    // shown and reported, and the archive copy that could not be made is
    // told in red (it was skipped without a word). Then a clip with sound
    // only: it plays and is reported, the pane shows no picture, and the
    // video's still and size are gone (they stood for the clip in the pane
    // and as the overlay editor's last received picture).
    void videoThenSoundOnlyToAStationWithoutArchiveFolder()
    {
        selectMediaBackend();
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        QTemporaryDir files;
        const QString notAFolder = files.filePath(QStringLiteral("archive"));
        QVERIFY(writeBytes(notAFolder, "a file where the archive folder should be"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        StationSetup setupB{"QB2BB", "Bob", "14.230", "qb/", {}, {}, notAFolder + u'/'};
        setupB.language = QStringLiteral("German");
        Station b(srv, setupB, nullptr);
        QCOMPARE(b.state.settings.LanguageName, QStringLiteral("German"));
        b.state.settings.VideoMuted = true;
        b.w->show();
        b.link->ListOnAir();
        const QString announcement = BuildAnnouncement(QStringLiteral("QQ9QQ"));
        const auto clip = [&](const QString &name, const QStringList &input) {
            const QString path = makeClip(files.filePath(name), input);
            return path.isEmpty() ? QByteArray() : readBytes(path);
        };
        const QByteArray video = clip(QStringLiteral("video.mp4"), {"color=c=red:size=320x240:rate=25:duration=20",
                                                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        const QByteArray sound = clip(QStringLiteral("sound.mp4"), {"sine=frequency=440:duration=20", "-c:a", "aac"});
        QVERIFY(!video.isEmpty() && !sound.isEmpty());
        const QDir reports(srv.root() + QStringLiteral("/TalvoRxOk"));
        StatusPanel *status = b.w->panes().status;
        RxPane *rx = b.w->panes().rx;
        const QString still = b.path(QStringLiteral("VideoCapture.bmp"));
        const auto receive = [&](const QByteArray &item) {
            srv.writeFile(QStringLiteral("Talvo/image1"), item);
            for (const QString &f : reports.entryList(QDir::Files))
                QFile::remove(reports.filePath(f));
            b.link->Timer1_Timer(); // the busy state ends
            rx->captionLabel()->clear();
            for (QChar ch : announcement)
                b.link->receiver().rxChar(QString(ch), false);
            QTRY_VERIFY_WITH_TIMEOUT(!rx->captionLabel()->text().isEmpty(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(reports.entryList(QDir::Files).join(u' ').contains(QStringLiteral("QB2BB_QQ9QQ")),
                                     10000);
        };

        receive(video);
        QVERIFY2(rx->captionLabel()->text().contains(QStringLiteral("320 x 240")), qPrintable(rx->captionLabel()->text()));
        QTRY_VERIFY(!rx->picture()->pixmap().isNull());
        QVERIFY(QFileInfo::exists(still));
        const QString told = QStringLiteral("  ") + b.state.LangText.value(kTextArchiveNotStored) + QStringLiteral("  ");
        QVERIFY(b.state.LangText.value(kTextArchiveNotStored) != QString::fromUtf8(kEnglishLines[kTextArchiveNotStored - 1].text));
        QVERIFY(status->isVisible());
        QCOMPARE(status->lblMsg->text(), told);
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty())
            b.w->grab().save(shots + QStringLiteral("/archive-not-a-folder-de.png"));
        QCOMPARE(readBytes(notAFolder), QByteArray("a file where the archive folder should be"));
        VideoPlayer::closePlayer();

        receive(sound);
        QVERIFY2(rx->captionLabel()->text().contains(QStringLiteral("0 x 0")), qPrintable(rx->captionLabel()->text()));
        QTRY_COMPARE(PictureJobsInFlight(), 0);   // a fitted copy on its way would show now
        QCoreApplication::processEvents();
        QVERIFY(rx->picture()->pixmap().isNull());
        QVERIFY(rx->lastPicture().isNull());
        QVERIFY(!QFileInfo::exists(still));
        QCOMPARE(b.state.VideoWidth, 0);
        QCOMPARE(b.state.VideoHeight, 0);
        VideoPlayer::closePlayer();
        QTRY_VERIFY(!VideoPlayer::current());
    }

    // The sender drops a video, then a clip with sound only: the TX pane
    // shows the video's still, then no picture under the sound clip's caption
    // (the video's still stood for it).
    void soundOnlyAfterAVideoOnTheSender()
    {
        selectMediaBackend();
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        a.state.settings.VideoMuted = true;
        a.w->show();
        const QString video = makeClip(a.dir.filePath(QStringLiteral("video.mp4")),
                                       {"color=c=blue:size=320x240:rate=25:duration=20", "-c:v", "libx264", "-pix_fmt",
                                        "yuv420p"});
        const QString sound = makeClip(a.dir.filePath(QStringLiteral("audio_only.mp4")),
                                       {"sine=frequency=440:duration=20", "-c:a", "aac"});
        QVERIFY(!video.isEmpty() && !sound.isEmpty());
        TxPane *tx = a.w->panes().tx;

        a.link->DragDrop(video);
        QVERIFY(flowsEnded());
        QVERIFY2(tx->captionLabel()->text().startsWith(QStringLiteral("video.mp4  320 x 240")),
                 qPrintable(tx->captionLabel()->text()));
        QCOMPARE(tx->picture()->pixmap().size(), QSize(320, 240));
        QVERIFY(tx->picture()->isVisible());
        VideoPlayer::closePlayer();

        a.link->DragDrop(sound);
        QVERIFY(flowsEnded());
        QVERIFY2(tx->captionLabel()->text().startsWith(QStringLiteral("audio_only.mp4  0 x 0")),
                 qPrintable(tx->captionLabel()->text()));
        QCOMPARE(a.state.txItemPath(), sound);
        QVERIFY(tx->picture()->pixmap().isNull());
        QVERIFY(!tx->animation()->isVisible());
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty())
            a.w->grab().save(shots + QStringLiteral("/tx-sound-only.png"));
        // The TX page chosen again shows no picture either.
        a.w->lblTab_Click(1);
        a.w->lblTab_Click(2);
        QVERIFY(tx->picture()->pixmap().isNull());
        VideoPlayer::closePlayer();
        QTRY_VERIFY(!VideoPlayer::current());
    }

    // A station nobody looks at (its window and its player minimised, or its
    // window never shown) takes a video clip as a shown one does: the clip's
    // size and still come from the clip itself, never from a painted window,
    // so the caption names the size, the still is written and the RX-OK
    // report goes out. "never painted": the player's frames never reach its
    // window, as on a desktop that does not expose a minimised one.
    void unseenReceiverReportsAVideo_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("painted");
        QTest::newRow("minimised") << QStringLiteral("minimised") << true;
        QTest::newRow("hidden") << QStringLiteral("hidden") << true;
        QTest::newRow("minimised, never painted") << QStringLiteral("minimised") << false;
    }
    void unseenReceiverReportsAVideo()
    {
        QFETCH(QString, window);
        QFETCH(bool, painted);
        selectMediaBackend();
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        struct UnpaintedPlayer : VideoPort {
            AppState &state;
            explicit UnpaintedPlayer(AppState &s) : state(s) {}
            void startVideo(const QString &path, int source) override
            {
                PlayerHooks hooks;
                hooks.framesReachWindow = false;
                startupWaited(state, path, source, hooks);
            }
            // The reception's own start: a step of its flow.
            flow::Task<VideoStart> playVideo(QString path, int source) override
            {
                PlayerHooks hooks;
                hooks.framesReachWindow = false;
                co_return co_await VideoPlayer::start(state, path, source, hooks);
            }
            void closeVideoPlayer() override { VideoPlayer::closePlayer(); }
        };
        std::unique_ptr<UnpaintedPlayer> unpainted;   // outlives the stations
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        Station b(srv, {"QB2BB", "Bob", "14.230", "qb/", {}, {}, {}}, nullptr);
        b.state.settings.VideoMuted = true;
        if (!painted) {
            unpainted = std::make_unique<UnpaintedPlayer>(b.state);
            b.w->ports().video = unpainted.get();
        }
        if (window == QLatin1String("minimised")) {
            b.w->showMinimized();
            QTRY_VERIFY(b.w->isMinimized());
        } else {
            b.w->hide();
        }
        // A minimised station's player window is minimised with it, as a
        // window manager does with the windows of an iconified program.
        QTimer follow;
        if (window == QLatin1String("minimised")) {
            connect(&follow, &QTimer::timeout, this, [] {
                if (VideoPlayer *p = VideoPlayer::current(); p && !p->isMinimized())
                    p->showMinimized();
            });
            follow.start(1);
        }
        b.link->ListOnAir();
        const QString clip = makeClip(a.dir.filePath(QStringLiteral("red.mp4")),
                                      {"color=c=red:size=320x240:rate=25:duration=20", "-c:v", "libx264", "-pix_fmt",
                                       "yuv420p"});
        QVERIFY2(!clip.isEmpty(), "ffmpeg could not make the clip");
        srv.writeFile(QStringLiteral("Talvo/image1"), readBytes(clip));
        const QString still = b.path(QStringLiteral("VideoCapture.bmp"));
        const QDir reports(srv.root() + QStringLiteral("/TalvoRxOk"));
        RxPane *rx = b.w->panes().rx;
        rx->captionLabel()->clear();
        for (QChar ch : BuildAnnouncement(QStringLiteral("QQ9QQ")))
            b.link->receiver().rxChar(QString(ch), false);
        QTRY_VERIFY_WITH_TIMEOUT(!rx->captionLabel()->text().isEmpty(), 60000);
        QVERIFY2(rx->captionLabel()->text().contains(QStringLiteral("320 x 240")), qPrintable(rx->captionLabel()->text()));
        QTRY_VERIFY_WITH_TIMEOUT(reports.entryList(QDir::Files).join(u' ').contains(QStringLiteral("QB2BB_QQ9QQ")), 10000);
        const QImage shot(still, "BMP");
        QCOMPARE(shot.size(), QSize(320, 240));
        const QColor c = shot.pixelColor(160, 120);
        QVERIFY2(c.red() > 200 && c.green() < 60 && c.blue() < 60, qPrintable(c.name()));
        QCOMPARE(b.state.VideoWidth, 320);
        QCOMPARE(b.state.VideoHeight, 240);
        VideoPlayer::closePlayer();
        QTRY_VERIFY(!VideoPlayer::current());
    }

    // The receiving side driven character by character: a blocked sender is
    // not fetched; on the Text page the picture goes to the small window.
    void blockedSenderAndSmallWindow()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        Station b(srv, {"QB2BB", "Bob", "14.230", "qb/", {}, {}, {}}, nullptr);
        srv.writeFile(QStringLiteral("Talvo/image1"), pictureBytes(400, 300));
        b.link->ListOnAir();
        QVERIFY(flowsEnded());
        const QString announcement = BuildAnnouncement(QStringLiteral("QQ9QQ"));

        // The block panel: typing turns into capitals; Close writes Block.txt
        // and masks the row.
        b.w->show();
        QVERIFY(b.w->popupMenus()->tables().press(1, 1, QString(), 0)); // the settings menu's block list
        QVERIFY(b.w->panes().block->isVisible());
        QTest::keyClicks(b.w->panes().block->txtBlock, QStringLiteral("qq9qq"));
        QCOMPARE(b.w->panes().block->txtBlock->text(), QStringLiteral("QQ9QQ"));
        b.w->panes().block->addButton.cmd->click();
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty())
            b.w->grab().save(shots + QStringLiteral("/blockpanel.png"));
        b.w->panes().block->closeButton.cmd->click();
        QVERIFY(flowsEnded());
        QVERIFY(!b.w->panes().block->isVisible());
        QCOMPARE(readBytes(b.path(QStringLiteral("Block.txt"))), QByteArray("QQ9QQ\r\n"));
        const int row = b.link->onAir().find(QStringLiteral("QQ9QQ"));
        QVERIFY(row >= 0);
        QVERIFY(b.w->panes().onAirFrame->lstOnAir->item(row)->text().contains(QStringLiteral("********")));

        for (QChar c : announcement)
            b.link->receiver().rxChar(QString(c), false);
        QVERIFY(b.w->panes().rxFrame->lblCall->text().startsWith(QStringLiteral("QQ9QQ ")));
        QCOMPARE(b.w->panes().rxFrame->lblCall->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(!QFile::exists(b.path(QStringLiteral("Last30Rx/image1"))));
        QFile log(srv.accessLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("Talvo/image1"));

        // Unblocked, on the Text page: the small window shows the picture.
        b.w->panes().block->lstBlock->setCurrentRow(0);
        b.w->panes().block->removeButton.cmd->click();
        QCOMPARE(b.w->panes().block->lstBlock->count(), 0);
        b.link->Timer1_Timer(); // the busy state ends
        b.w->lblTab_Click(4);
        b.state.setSignalReport(QStringLiteral("S/N=12dB")); // the last level update's report
        QCOMPARE(b.w->panes().rxFrame->lblSNR->text(), QStringLiteral("S/N=12dB"));
        for (QChar c : announcement)
            b.link->receiver().rxChar(QString(c), false);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(b.path(QStringLiteral("Last30Rx/image1"))), 120000);
        QCOMPARE(b.w->panes().rxFrame->lblCall->palette().color(QPalette::Window), QColor(208, 208, 208));
        RxSmallWindow *small = b.link->smallWindow();
        QVERIFY(small && small->isVisible());
        QCOMPARE(small->windowTitle(), QStringLiteral("de QQ9QQ"));
        QCOMPARE(small->width(), 267);
        QCOMPARE(b.state.CurrentTab, 4);
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty())
            small->grab().save(shots + QStringLiteral("/rxsmall.png"));
        // Choosing the RX page closes it, and the pane shows the picture.
        // Before, the pane's picture stayed hidden: a blank pane under the
        // item's captions.
        b.w->lblTab_Click(1);
        QVERIFY(!small->isVisible());
        QCOMPARE(b.w->panes().rx->senderLabel()->text(), QStringLiteral("de QQ9QQ"));
        QVERIFY(b.w->panes().rx->picture()->isVisible());
        QTRY_VERIFY(!b.w->panes().rx->picture()->pixmap().isNull());   // the copy fitted on a picture thread

        // The pane refresh rebuilds the captions from the file alone.
        b.w->panes().rx->senderLabel()->clear();
        b.link->loadLastRx();
        QVERIFY(flowsEnded());
        QCOMPARE(b.w->panes().rx->senderLabel()->text(), QStringLiteral("de QQ9QQ"));
        QVERIFY(b.w->panes().rx->captionLabel()->text().startsWith(QStringLiteral("  S/N=12dB    ")));
        QVERIFY(b.w->panes().rx->captionLabel()->text().contains(QStringLiteral("m   400 x 300 pixels    ")));

        // The received picture to TX: uploaded with its trailer, TX captions.
        const QString image1 = b.path(QStringLiteral("Last30Rx/image1"));
        QVERIFY(b.w->popupMenus()->tables().press(2, 3, QString(), 0)); // the RX menu's row of the link
        QVERIFY(flowsEnded());
        QCOMPARE(b.state.txItemPath(), image1);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readBytes(image1));
        QVERIFY(b.w->panes().tx->captionLabel()->text().startsWith(QStringLiteral("image1  400 x 300  ")));
        QCOMPARE(b.w->panes().tx->senderLabel()->text(), QStringLiteral("de QB2BB"));
        QCOMPARE(b.state.CurrentTab, 2);
    }

    // A text message from the Text page's send button to the other station's
    // Text page.
    void textMessage()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        Station b(srv, {"QB2BB", "Bob", "14.230", "qb/", {}, {}, {}}, nullptr);
        b.link->ListOnAir();
        // A picture is loaded on the TX pane first.
        const QByteArray pic = pictureBytes(320, 240);
        const QString file = a.dir.filePath(QStringLiteral("shack.jpg"));
        QVERIFY(writeBytes(file, pic));
        a.link->openPictureDialog = [&] { return file; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        QVERIFY(flowsEnded());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), pic);

        const QString message = QStringLiteral("Hello Bob, 73 \u00e9");
        a.w->panes().text->txtTxText->setPlainText(message);
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPointSizeF(14);
        font.setItalic(true);
        a.w->panes().text->txtTxText->setFont(font);
        a.w->panes().text->txTextButton.cmd->click();
        QTRY_VERIFY_WITH_TIMEOUT(srv.readFile(QStringLiteral("Talvo/image1")).startsWith(QByteArray("\xff\xfet\0x\0t\0_\0", 10)),
                                 30000);
        QVERIFY(a.link->failureBoxesShown.isEmpty());

        for (QChar c : BuildAnnouncement(QStringLiteral("QQ9QQ")))
            b.link->receiver().rxChar(QString(c), false);
        QTRY_COMPARE_WITH_TIMEOUT(b.w->panes().text->txtRxText->toPlainText(), message, 120000);
        QCOMPARE(b.state.CurrentTab, 4);
        QCOMPARE(b.w->panes().text->txtRxText->font().pointSizeF(), 14.0);
        QVERIFY(b.w->panes().text->txtRxText->font().italic() && !b.w->panes().text->txtRxText->font().bold());
        QCOMPARE(b.w->panes().text->lblDe->text(), QStringLiteral("de QQ9QQ"));
        // The report goes beside the shown message.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(srv.root() + QStringLiteral("/TalvoRxOk")).entryList(QDir::Files).join(u' ').contains(
                                     QStringLiteral("QB2BB_QQ9QQ")),
                                 30000);

        // Tx after the message: the web space gets the TX pane's picture back
        // before anyone is told to fetch.
        a.w->panes().txFrame->transmitButton.cmd->click();
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().txFrame->transmitButton.cmd->text(), a.state.LangText.value(11), 60000);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), pic);
    }

    // Send to TX edge cases and the frequency choice in the window.
    void sendToTxAndFrequency()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", "wrong-pass", {}, {}}, nullptr);

        // A portrait picture fits the height; a wrong password shows the
        // failure box, which closes itself, and the notice stays.
        const QString file = a.dir.filePath(QStringLiteral("tall.jpg"));
        QVERIFY(writeBytes(file, pictureBytes(480, 640)));
        a.link->openPictureDialog = [&] { return file; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        QVERIFY(flowsEnded());
        QCOMPARE(a.w->panes().tx->picture()->geometry(), unitsToPixels(QRectF(149.75, 0, 385.5, 514), a.w->panes().tx->size()));
        QCOMPARE(a.link->failureBoxesShown, QStringList{panes::UploadFailureText(a.state)});
        QVERIFY(!a.state.uploadFailed());
        QCOMPARE(a.w->panes().txFrame->lblUploading->text(), LanguageText(a.state, kTextUploadFailed));
        QVERIFY(!srv.exists(QStringLiteral("Talvo/image1")));

        // A video's caption names its size, read from the media.
        const QString clip = a.dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                "color=c=blue:size=320x240:rate=25:duration=1", "-c:v", "libx264",
                                                "-pix_fmt", "yuv420p", clip});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        a.link->openPictureDialog = [&] { return clip; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        QVERIFY(flowsEnded());
        QVERIFY2(a.w->panes().tx->captionLabel()->text().startsWith(QStringLiteral("clip.mp4  320 x 240  ")),
                 qPrintable(a.w->panes().tx->captionLabel()->text()));
        a.link->openPictureDialog = [&] { return file; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        QVERIFY(flowsEnded());

        // The program's own Open dialog, offering the videos it sends too;
        // cancelled, nothing changes.
        a.link->openPictureDialog = nullptr;
        QString title;
        QStringList filters;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                watch.stop();
                title = d->windowTitle();
                filters = d->nameFilters();
                d->reject();
            }
        });
        watch.start(20);
        a.w->panes().txFrame->loadPicButton.cmd->click();
        QCOMPARE(title, QStringLiteral("Open A File"));
        QCOMPARE(filters, (QStringList{"Image Files (*.bmp *.jpg *.gif *.png *.jp2)", "Video Files (*.mp4 *.mpg *.avi)"}));
        QCOMPARE(a.state.txItemPath(), file);

        // Frequency choice: mode, dial and on-air entry follow.
        a.w->state().settings.ShowFrequency = true;
        const int i7 = a.w->panes().txFrame->cboFreq->findText(QStringLiteral("7.171"), Qt::MatchContains);
        QVERIFY(i7 >= 0);
        a.w->panes().txFrame->cboFreq->setCurrentIndex(i7);
        emit a.w->panes().txFrame->cboFreq->activated(i7);
        QVERIFY(flowsEnded());
        QCOMPARE(a.w->panes().rxFrame->lblMode->text(), QStringLiteral("Mode GMSK"));
        QVERIFY(a.w->panes().rxFrame->ModemView->LowerSideband());
        QCOMPARE(a.w->panes().rxFrame->ModemView->RfFrequency(), 7171000);
        QCOMPARE(a.state.settings.CurrentFrequency, QStringLiteral("7.171"));
        const int i144 = a.w->panes().txFrame->cboFreq->findText(QStringLiteral("144.000"), Qt::MatchContains);
        emit a.w->panes().txFrame->cboFreq->activated(i144);
        QVERIFY(flowsEnded());
        QCOMPARE(a.w->panes().rxFrame->lblMode->text(), QStringLiteral("Mode FSK-W"));
        QCOMPARE(a.state.modemMode(), QStringLiteral("FSK-W"));
        // Incomplete settings: only the mode changes.
        a.state.settings.OperatorName.clear();
        emit a.w->panes().txFrame->cboFreq->activated(i7);
        QVERIFY(flowsEnded());
        QCOMPARE(a.w->panes().rxFrame->lblMode->text(), QStringLiteral("Mode GMSK"));
        QCOMPARE(a.state.settings.CurrentFrequency, QStringLiteral("144.000"));
        // The scale label toggles the dial; its tooltip, set as the mouse
        // comes in, says what a click switches to.
        QLabel *scale = a.w->panes().rxFrame->lblFreq;
        auto hoverTip = [scale] {
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(scale, &enter);
            return scale->toolTip();
        };
        QCOMPARE(scale->text(), QStringLiteral("Frequency"));
        QCOMPARE(hoverTip(), QStringLiteral(" Click to display tone freqency "));
        QTest::mouseClick(scale, Qt::LeftButton);
        QCOMPARE(scale->text(), QStringLiteral("Tone"));
        QCOMPARE(a.w->panes().rxFrame->ModemView->RfFrequency(), 0);
        QCOMPARE(hoverTip(), QStringLiteral(" Click to display radio freqency "));

        // The CQ/73 button answers any mouse button: a right press on its
        // right half asks for the 73 picture (none here, which it says).
        QStringList infos;
        a.state.showInfoBox = [&infos](const QString &p) { infos << p; };
        QVERIFY(a.state.cqMode());
        UniButton *cq = a.w->panes().txFrame->cqButton.cmd;
        QTest::mousePress(cq, Qt::RightButton, {}, QPoint(cq->width() * 3 / 4, cq->height() / 2));
        QTest::mouseRelease(cq, Qt::RightButton, {}, QPoint(cq->width() * 3 / 4, cq->height() / 2));
        QVERIFY(flowsEnded());
        QVERIFY(!a.state.cqMode());
        QCOMPARE(infos, QStringList{a.state.LangText.value(97)});
    }
};

QTEST_MAIN(TestLinkWindow)
#include "test_linkwindow.moc"
