// Both editors in a real station: the picture-menu rows open them on the TX
// pane's item, the main window waits for them, and their results reach the
// TX pane, the program-wide values and the station's web space.
#include "services/flowwait.h"
#include "imageprep/imageprep.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainlayout.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/serverfile.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/pictures.h"
#include "services/net.h"
#include "services/pictures.h"
#include "stationlink/stationlink.h"
#include "testservers.h"
#include "widgets/popupmenu.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace imageprep;

namespace {

// A file that cannot be opened reads as an empty array, so a comparison with expected bytes fails
// in the ordinary way. A missing file and an empty one look alike here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Red follows x and green follows y, both wrapping at 256, while blue stays at 90: pixel (300, 10)
// is (44, 10, 90).
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return img;
}

// A complete station on a data folder of its own. The link and the window are built on state, and
// prep on state, the window and the link's server item, so the order of the members matters: they
// are destroyed from the last to the first, and dir goes last.
struct Station {
    QTemporaryDir dir;
    AppState state;
    QStringList infos;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<ImagePrep> prep;

    // The password is separate from srv so that a test can give a wrong one: Server.txt gets the
    // real password, Talvo.cfg the argument. Both files and DataFolder are in place before the
    // first station object is built.
    Station(const TestServers &srv, const QString &call, const QString &password)
    {
        const QString data = dir.path();
        serverfile::writeFile(data + "/Server.txt", {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()});
        QStringList cfg(60);
        // Takes line numbers counted from 1, so line(17, ...) fills cfg[16]. The list has 60
        // entries, which bounds n to 1 to 60.
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, call);
        line(2, "NONE");
        line(3, srv.ftpHost());
        line(4, srv.ftpUser());
        line(5, password);
        line(6, srv.webBase());
        line(7, "Op");
        line(17, "14.230");
        line(26, "English");
        line(40, "52.5");
        line(41, "4.25");
        listfiles::writeLines(data + "/Talvo.cfg", cfg);
        listfiles::writeLines(data + "/Frequencies.txt", {"14.230"});
        state.DataFolder = data;
        state.showInfoBox = [this](const QString &p) { infos << p; };
        link = std::make_unique<stationlink::StationLink>(state, nullptr);
        link->speechAllowed = false;
        link->failureBoxMs = 200;
        w = std::make_unique<MainWindow>(state, nullptr);
        link->attach(*w);
        // The ports get bare pointers; Station keeps the ownership. Link and editors are both
        // entered before Form_Load runs, so the start-up already finds them.
        w->ports().link = link.get();
        prep = std::make_unique<ImagePrep>(state, *w, link->serverItem());
        prep->failureBoxMs = 200;
        w->ports().imagePrep = prep.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
        // The start-up is a flow: the station is ready when it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->startingUp(), 60000);
    }
    // prep goes first, while the window and the server item it was given still exist. Timer5 is
    // stopped before the window goes, because the link itself lives on until the members are
    // destroyed.
    ~Station()
    {
        prep.reset();
        link->Timer5->stop();
        w.reset();
    }
    bool press(int menu, int row) { return w->popupMenus()->tables().press(menu, row, QString(), 0); }
    // Drops the picture on the TX pane; true once it is shown and uploaded
    // (the drop's flow has ended).
    bool drop(const QString &path)
    {
        link->DragDrop(path);
        // The count covers the flows of the whole program, so any other flow still running also
        // holds this up. After 30 seconds the result is false.
        return QTest::qWaitFor([] { return flow::RunningFlows() == 0; }, 30000);
    }
};

} // namespace

// Each test builds its own Station, so files and settings do not carry over. The servers are
// shared, and Talvo/image1 may still hold an earlier test's picture; that is why the tests wait
// for its contents and not for its existence.
class TestImagePrepWindow : public QObject {
    Q_OBJECT
    TestServers srv;

private Q_SLOTS:
    void initTestCase() { TALVO_START_SERVERS(srv); }

    // The editor a press opened shows itself once its picture has come.
    static void shown(Station &s)
    {
        // Either editor ends the wait, so the caller still has to ask for the one it expects. Qt
        // Test runs slots without parameters, so this helper is not taken for a test.
        QTRY_VERIFY_WITH_TIMEOUT((s.prep->overlayEditor() && s.prep->overlayEditor()->isVisible())
                                     || (s.prep->pictureEditor() && s.prep->pictureEditor()->isVisible()),
                                 20000);
    }

    void overlayEditorHandsOverItsPicture()
    {
        Station s(srv, "QA1ABC", srv.ftpPassword());
        const QString x = s.dir.filePath("x.jpg");
        QVERIFY(PicSave::SavePicture(pattern(640, 480), x, PicSave::Jpeg, 90));
        QVERIFY(s.drop(x));
        QCOMPARE(s.state.txItemPath(), x);

        QVERIFY(s.press(3, 1));

        shown(s);
        Form3 *f = s.prep->overlayEditor();
        // When its wait times out, shown() returns from itself alone and the test goes on, so the
        // pointer is checked before it is used.
        QVERIFY(f);
        QVERIFY(!s.w->isEnabled());
        QVERIFY(s.w->closeBlocked());
        f->mnuOverlaysClick(3);
        f->txtText->setPlainText("73 de QA1ABC");
        f->mnuOverlaysClick(4);
        // Composed before the close, because the editor and its scene are gone afterwards.
        const QImage expected = ComposeOverlays(f->basePicture(), f->scene());
        f->close();
        QTRY_VERIFY(!s.prep->overlayEditor());
        QVERIFY(s.w->isEnabled());
        QVERIFY(!s.w->closeBlocked());

        const QString own = s.dir.filePath("QA1ABC.jpg");
        QByteArray bytes;
        // The same picture encoded at the same quality gives the same bytes, so the file, the FTP
        // copy and the web copy can be compared byte for byte.
        QVERIFY(EncodePicture(expected, PicSave::Jpeg, 70, &bytes));
        QCOMPARE(readAll(own), bytes);
        QTRY_COMPARE_WITH_TIMEOUT(srv.readFile("Talvo/image1"), bytes, 30000);
        QCOMPARE(flow::WaitFor(net::httpGet(srv.webBase() + "Talvo/image1", "test")).body, bytes);
        TxPane *tx = s.w->panes().tx;
        // A 4:3 picture 685 units wide is 685 * 3 / 4 = 513.75 high; 0.125 is half of what that
        // leaves of 514, so the picture sits centred.
        QCOMPARE(tx->picture()->geometry(), mainlayout::unitRect(0, 0.125, 685, 513.75, tx->size(),
                                                                 panes::kPaneWidth, panes::kPaneHeight));
        QCOMPARE(s.state.txItemName(), QStringLiteral("QA1ABC.jpg"));
        QCOMPARE(s.state.txItemPath(), own);
        QCOMPARE(s.state.CurrentTab, 2);
        // Tx would not upload the same bytes again.
        QVERIFY(s.link->serverItem().holds(s.state, own));
    }

    void cropEditorFromTheMenuRow()
    {
        Station s(srv, "QA1AB/P", srv.ftpPassword());
        const QString x = s.dir.filePath("pics/x.jpg");
        QDir().mkpath(s.dir.filePath("pics"));
        QVERIFY(PicSave::SavePicture(pattern(640, 480), x, PicSave::Jpeg, 90));
        QVERIFY(s.drop(x));
        // In this menu row 3 opens the picture editor for cropping, row 4 opens it for colours and
        // row 1 opens the overlay editor.
        QVERIFY(s.press(3, 3));
        shown(s);
        QVERIFY(s.state.EditCropMode);
        frmEdit *e = s.prep->pictureEditor();
        QVERIFY(e && e->cropMode());
        QCOMPARE(e->file(), x);
        QVERIFY(!s.w->isEnabled() && s.w->closeBlocked());
        e->cmdCrop->click();
        e->cmdDone->click();
        QTRY_VERIFY(!s.prep->pictureEditor());
        QVERIFY(s.w->isEnabled() && !s.w->closeBlocked());
        // The crop frame was not touched, and as it starts it keeps half of each side. The result
        // replaces the dropped file itself, whereas the overlay editor writes a picture named
        // after the call.
        QCOMPARE(QImage(x).size(), QSize(320, 240));
        QTRY_COMPARE_WITH_TIMEOUT(srv.readFile("Talvo/image1"), readAll(x), 30000);
        QCOMPARE(s.state.txItemPath(), x);
        QCOMPARE(s.w->panes().tx->picture()->pixmap().size(), QSize(320, 240));
        // The caption tells the written picture, not the one before the crop.
        QCOMPARE(s.w->panes().tx->captionLabel()->text(),
                 panes::TxCaption(s.state.txItemName(), 320, 240, panes::fileSize(QFileInfo(x).size())));

        // Colour mode; the title bar's close writes and sends nothing.
        const QByteArray before = readAll(x);
        QVERIFY(s.press(3, 4));
        shown(s);
        QVERIFY(!s.state.EditCropMode);
        s.prep->pictureEditor()->close();
        QTRY_VERIFY(!s.prep->pictureEditor());
        QCOMPARE(readAll(x), before);
        QVERIFY(s.w->isEnabled());

        // The overlay editor's own-call picture is named through the escape.
        QVERIFY(s.press(3, 1));
        shown(s);
        s.prep->overlayEditor()->close();
        QTRY_VERIFY(!s.prep->overlayEditor());
        QCOMPARE(s.state.txItemPath(), s.dir.filePath("QA1AB--4P.jpg"));
    }

    void overlayEditorOnTheReceivedPicture()
    {
        Station s(srv, "QA1ABC", srv.ftpPassword());
        RxPane *rx = s.w->panes().rx;
        rx->showPicture(pattern(400, 300), FitPicture(400, 300, panes::kPaneWidth, panes::kPaneHeight));
        rx->setCaptions("de QA9XYZ", panes::RxCaption("S/N=12dB", "01/15/2024  3:45 pm", 400, 300, QString(), 4));
        QVERIFY(s.press(2, 6));
        shown(s);
        Form3 *f = s.prep->overlayEditor();
        QVERIFY(f);
        // The TX pane took the received still; the card names its reception.
        QCOMPARE(f->basePicture().size(), QSize(400, 300));
        QCOMPARE(s.w->panes().tx->picture()->pixmap().size(), QSize(400, 300));
        f->mnuOverlaysClick(4);
        // A copy, so the title can be compared after the captions have changed. The sender is
        // taken from the caption after "de " and the report from what follows "S/N=".
        const CardTexts card = f->scene().card.texts;
        QCOMPARE(card.title, QStringLiteral("QA1ABC confirms image from QA9XYZ"));
        QCOMPARE(card.report, QStringLiteral("12dB"));
        QVERIFY(!card.date.isEmpty() && !card.utc.isEmpty());
        // A picture received meanwhile does not change the card's sender.
        rx->setCaptions("de QB7OTHER", panes::RxCaption("S/N=3dB", "01/16/2024  1:00 am", 400, 300, QString(), 4));
        // Asks for the card a second time, which is when a fresh reading of the captions would
        // show.
        f->mnuOverlaysClick(4);
        QCOMPARE(f->scene().card.texts.title, card.title);
        f->close();
        QTRY_VERIFY(!s.prep->overlayEditor());
    }

    void failedUploadShowsTheFailureBox()
    {
        Station s(srv, "QA1ABC", "wrong");
        const QString x = s.dir.filePath("x.jpg");
        QVERIFY(PicSave::SavePicture(pattern(64, 48), x, PicSave::Jpeg, 90));
        // The picture is put in place by hand because a drop uploads too, and its failure would
        // mix with the one tested here.
        s.state.setTxItemPath(x);
        s.w->panes().tx->showPicture(pattern(64, 48), QRectF(0, 0, 685, 514));
        // Counted from here, since the start-up may have shown boxes of its own.
        const int before = int(s.w->timedBoxesShown.size());
        QVERIFY(s.press(3, 1));
        shown(s);
        s.prep->overlayEditor()->close();
        QTRY_VERIFY(!s.prep->overlayEditor());
        QTRY_COMPARE_WITH_TIMEOUT(s.w->timedBoxesShown.size(), before + 1, 30000);
        QCOMPARE(s.w->timedBoxesShown.last(), panes::UploadFailureText(s.state));
        // The failure mark is down again once the box has been shown.
        QVERIFY(!s.state.uploadFailed());
    }
};

// Supplies main with the application object. The .moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestImagePrepWindow)
#include "test_imageprepwindow.moc"
