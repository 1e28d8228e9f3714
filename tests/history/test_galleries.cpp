// The two gallery pages with a recording host: grid, captions, hover text,
// menus, save, delete, hand-over and the sent gallery's Digi-Sites copy.
#include "fakehost.h"
#include "fixtures.h"
#include "pagewaits.h"
#include "history/gallerygrid.h"
#include "services/filekind.h"
#include "testservers.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QtTest>

using namespace history;
using namespace fixtures;
using pagewaits::filled;
using pagewaits::flowsEnded;

namespace {
bool setTime(const QString &path, const QDateTime &t)
{
    // setFileTime needs an open file, and ReadWrite keeps the contents where WriteOnly would cut
    // them to nothing.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(t, QFileDevice::FileModificationTime);
}
// The order decides which slot holds what, and the tests use those numbers: 5 is the GIF, 6 the
// video, 7 the error page, 8 the text, and 9 starts again with a JPEG.
const QStringList kKinds = {"jpg", "png", "jp2", "bmp", "gif", "mp4", "404", "txt"};
}

// One host and one History serve all tests in their declared order, so recorded values carry over.
// The exact counts of rxReloads and focus hold only as long as no earlier test adds to them.
class TestGalleries : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;
    std::unique_ptr<FakeHost> host;
    // Declared after host and app, so it is destroyed before the objects it works on.
    std::unique_ptr<History> pages;

    QString rx(int n) const { return SlotPath(app.dataPath("Last30Rx"), n); }
    QString tx(int n) const { return SlotPath(app.dataPath("Last30Tx"), n); }

    // 30 received items of every kind, item n from station QQ<n>QQ.
    void fillRx()
    {
        // Removes what an earlier test left, including items it shifted or deleted.
        QDir(app.dataPath("Last30Rx")).removeRecursively();
        QDir().mkpath(app.dataPath("Last30Rx"));
        for (int n = 1; n <= 30; ++n) {
            const QString kind = kKinds[(n - 1) % kKinds.size()];
            // Steps of 37 degrees round the colour circle give 30 different hues; item 10 wraps
            // from 370 to 10.
            const QColor c = QColor::fromHsv((n * 37) % 360, 160, 180);
            // Every third item is upright, 480 x 640, to exercise the narrow fit. The trailer goes
            // on all kinds, error pages and texts included.
            QVERIFY(write(rx(n), itemBytes(kind, n % 3 ? 640 : 480, n % 3 ? 480 : 640, c) +
                                     trailer(QStringLiteral("QQ%1QQ").arg(n))));
        }
    }

    void shot(QWidget *w, const QString &name)
    {
        if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS")).filePath(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        QDir().mkpath(data.filePath("xdg"));
        // Moves the desktop's trash into the temporary folder. The delete test looks for its file
        // there, and the user's own trash stays untouched.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath("xdg")));
        app.DataFolder = data.filePath("Talvo");
        QDir().mkpath(app.DataFolder);
        app.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
        app.settings.DigiSitesAddress = srv.ftpHost();
        app.settings.DigiSitesUser = srv.ftpUser();
        app.settings.DigiSitesPassword = srv.ftpPassword();
        app.settings.DigiSitesFolder = QStringLiteral("ds/QQ9QQ");
        // The list must have its full length before single texts can be assigned by index; the
        // rest stay empty.
        app.LangText = QStringList(179, QString());
        app.LangText[77] = QStringLiteral("Last 30");
        app.LangText[88] = QStringLiteral("To Digi-Sites");
        app.LangText[90] = QStringLiteral("Uploading");
        app.LangText[108] = QStringLiteral("Upload done");
        app.MenuItems.resize(18);
        // Rows are addressed by position: Copy is row 0 in both menus, while Digi-Sites is row 4
        // here and row 2 in menu 6.
        app.MenuItems[5] = QStringList{"Copy", "Save as", "Delete=", "To TX", "Digi-Sites"};
        app.MenuItems[6] = QStringList{"Copy", "To TX", "Digi-Sites"};
        host = std::make_unique<FakeHost>(app);
        pages = std::make_unique<History>(*host);
        // Has to follow both constructions, since each object needs the other.
        host->pages = pages.get();
    }

    void receivedGalleryShowsEveryKind()
    {
        fillRx();
        QFile::remove(rx(5));
        pages->showRx30(&host->page5);
        Rx30Window *w = pages->rx30();
        // Slots load on the event loop, so nothing about them can be checked before this wait
        // ends.
        QVERIFY(filled(w));
        // The gap at 5 is closed: 5..29 hold the former 6..30.
        QCOMPARE(w->slot(5).caption->text(), QStringLiteral("de QQ6QQ"));
        QCOMPARE(w->slot(29).caption->text(), QStringLiteral("de QQ30QQ"));
        QVERIFY(!QFile::exists(rx(30)));
        // The last slot still exists after the gap has closed; it is merely empty.
        QVERIFY(!w->slot(30).hasPicture && w->slot(30).caption->text().isEmpty());
        // Frames at the grid's places on a window of the page's size.
        QCOMPARE(w->size(), QSize(685, 560));
        QCOMPARE(w->slot(1).frame->geometry(), w->toPixels(SlotFrame(1)));
        // Written out in numbers instead of taken from SlotFrame, so a wrong grid function cannot
        // confirm itself. The fifth row starts at 4, not 5.
        QCOMPARE(w->slot(25).frame->geometry(), w->toPixels(QRectF(4, 425, 112, 84)));
        // Kinds: slot n now holds item n + 1 for n >= 5.
        auto kindOf = [](int item) { return kKinds[(item - 1) % kKinds.size()]; };
        for (int n = 1; n <= 29; ++n) {
            const int item = n < 5 ? n : n + 1;
            const GalleryWindow::Slot &s = w->slot(n);
            const QString k = kindOf(item);
            if (k == "gif") {
                // A GIF is shown by the animation control in place of the thumbnail. isVisibleTo
                // is asked because isVisible would be false for every control while the page's
                // parent is not on the screen.
                QVERIFY2(s.ani->isVisibleTo(w) && !s.thumb->isVisibleTo(w), qPrintable(QString::number(n)));
            } else if (k == "txt") {
                QVERIFY(!s.hasPicture && !s.thumb->isVisibleTo(w));
                QCOMPARE(s.caption->text(), QStringLiteral("de QQ%1QQ").arg(item));
            } else {
                QVERIFY2(s.thumb->isVisibleTo(w) && s.hasPicture, qPrintable(QString::number(n)));
            }
            QCOMPARE(s.kind, k == "mp4" ? QStringLiteral("video") : k);
        }
        // A 640 x 480 picture fills its frame, a 480 x 640 one is 63 wide.
        QCOMPARE(w->slot(1).thumb->geometry(), w->toPixels(SlotFrame(1)));
        // At 84 units high a 480 x 640 picture is 84 * 480 / 640 = 63 wide, which leaves 24.5 on
        // either side of a 112 wide frame.
        QCOMPARE(w->slot(3).thumb->geometry(), w->toPixels(SlotPictureRect(3, 480, 640)));
        // After the shift slot 6 holds the former item 7, so it shows a placeholder in the 92 x 84
        // area and not a fitted picture.
        QCOMPARE(w->slot(6).thumb->geometry(), w->toPixels(SlotPlaceholderRect(6)));  // the video
        shot(w, "page5.png");
        // Looking creates nothing.
        QVERIFY(!QFile::exists(rx(30)));
    }

    // The page fills on the event loop, slot by slot as the pictures arrive,
    // and stops where it was when the page closes: the gap further on is left
    // for the next opening.
    void fillRunsOnTheEventLoop()
    {
        fillRx();
        QFile::remove(rx(5));
        pages->showRx30(&host->page5);
        Rx30Window *w = pages->rx30();
        // No events have run since showRx30, so the page exists but has not loaded a single slot.
        QVERIFY(w && !w->isFilled());
        QVERIFY(!w->slot(1).hasPicture);
        pages->closeRx30();
        // Lets the interrupted fill come to its end first; otherwise a rename could still follow
        // the checks below.
        QVERIFY(flowsEnded());
        QVERIFY(!QFile::exists(rx(5)));
        QVERIFY(QFile::exists(rx(30)));
    }

    void hoverAndClicks()
    {
        fillRx();
        // Gives the file the same moment as the trailer's default date, so hover text and save
        // name are expected to agree.
        QVERIFY(setTime(rx(1), QDateTime(QDate(2024, 7, 25), QTime(15, 45))));
        pages->showRx30(&host->page5);
        Rx30Window *w = pages->rx30();
        QVERIFY(filled(w));
        // The controls' signals are emitted directly, so the test needs neither a visible window
        // nor a real pointer.
        emit w->slot(1).thumb->MouseMove(Qt::NoButton, {}, QPoint(3, 3));
        QCOMPARE(host->tip.text(), QStringLiteral(" S/N=12dB  07/25/2024  3:45 pm "));
        QCOMPARE(w->hoverSlot(), 1);
        // Slashes and colons of the date become underscores, as the text has to serve as a file
        // name.
        QCOMPARE(w->slot(1).saveName, QStringLiteral("de QQ1QQ 07_25_2024  3_45 pm"));

        // Left: the viewer gets the item file itself, also for BMP, PNG and JPEG 2000.
        for (int n : {1, 2, 3, 4}) {
            emit w->slot(n).thumb->MouseDown(Qt::LeftButton, {}, QPoint(3, 3));
            QCOMPARE(app.SelectedFile, rx(n));
        }
        QCOMPARE(app.ViewerTitle, QStringLiteral("de QQ4QQ  "));
        QVERIFY(!QFile::exists(app.dataPath("Temp.bmp")));
        emit w->slot(6).thumb->MouseDown(Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(host->videoSource, 2);
        QCOMPARE(host->videoPath, rx(6));
        // The earlier clicks have already opened the viewer, so only the difference from here on
        // counts.
        const int viewers = host->viewerOpened;
        emit w->slot(7).thumb->MouseDown(Qt::LeftButton, {}, QPoint(3, 3));  // "404"
        emit w->slot(8).thumb->MouseDown(Qt::LeftButton, {}, QPoint(3, 3));  // text: no picture
        QCOMPARE(host->viewerOpened, viewers);
        QCOMPARE(app.SelectedFile, rx(7));   // a slot without a picture ignores the press

        // Right: menu 5 with its marks; none on an error page.
        app.settings.DigiSitesUploadOn = 0;
        // Two reasons for a mark meet here: a GIF has no still to copy, and uploading to
        // Digi-Sites is off.
        emit w->slot(5).ani->MouseDown(Qt::RightButton, {}, QPointF(3, 3));
        QCOMPARE(host->lastMenu, 5);
        QCOMPARE(host->lastMenuOpt, 5);
        QCOMPARE(app.MenuItems[5][0], QStringLiteral("Copy<"));
        QCOMPARE(app.MenuItems[5][4], QStringLiteral("Digi-Sites<"));
        emit w->slot(6).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(app.MenuItems[5][0], QStringLiteral("Copy<"));
        app.settings.DigiSitesUploadOn = 1;
        // The rows are shared by all slots, so opening the menu must also take off the marks that
        // the previous slot left.
        emit w->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(app.MenuItems[5][0], QStringLiteral("Copy"));
        QCOMPARE(app.MenuItems[5][4], QStringLiteral("Digi-Sites"));
        // Cleared so that the 5 from the last menu cannot pass for a new one.
        host->lastMenu = 0;
        emit w->slot(7).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(host->lastMenu, 0);

        // Copy puts the whole picture on the clipboard.
        emit w->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        QGuiApplication::clipboard()->clear();
        w->mnuCopyLastRxClick();
        // The picture is decoded on the event loop after the click has returned, hence the
        // repeated comparison.
        QTRY_COMPARE(QGuiApplication::clipboard()->image().size(), QSize(640, 480));
    }

    void saveAs()
    {
        fillRx();
        pages->showRx30(&host->page5);
        Rx30Window *w = pages->rx30();
        QVERIFY(filled(w));
        const QString target = data.filePath("saved/copy.jpg");
        QDir().mkpath(data.filePath("saved"));
        // An existing file at the target shows that saving replaces it instead of failing or
        // appending.
        QVERIFY(write(target, "older file"));
        host->saveAnswer = target;
        // The menu handler takes no slot; the right press before it decides which item is saved.
        emit w->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        w->mnuSaveLast30Click();
        QCOMPARE(host->proposal, QStringLiteral("de QQ1QQ 07_25_2024  3_45 pm.jpg"));
        QCOMPARE(read(target), read(rx(1)));   // replaced, trailer included
        QCOMPARE(app.settings.LastPictureFolder, QFileInfo(target).absolutePath() + u'/');
        emit w->slot(6).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        // This part looks only at the filter and the name offered for a video, so the dialog
        // returns no target.
        host->saveAnswer.clear();
        w->mnuSaveLast30Click();
        QVERIFY(host->dialogFilter.startsWith(QStringLiteral("Video Files (.mp4, .mpg, .avi)")));
        QVERIFY(host->proposal.endsWith(QStringLiteral(".mp4")));
    }

    void deleteActsOnTheAskedItem()
    {
        fillRx();
        const QByteArray second = read(rx(2));
        pages->showRx30(&host->page5);
        QVERIFY(filled(pages->rx30()));
        // Refused: nothing changes, the page is built again.
        host->confirmAnswer = false;
        emit pages->rx30()->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        // A QPointer turns null when the old page is destroyed. A plain pointer could equal the
        // new page if that were built at the same address.
        QPointer<Rx30Window> before = pages->rx30();
        pages->rx30()->mnuLast30DeleteClick(1);
        QVERIFY(pages->rx30() != before.data());
        // Opening the page can rename files, so the history is compared only after the fill has
        // ended.
        QVERIFY(filled(pages->rx30()));
        QCOMPARE(read(rx(2)), second);
        // The RX pane is reloaded after a refusal too, which is why the confirmed deletion below
        // makes it 2.
        QCOMPARE(host->rxReloads, 1);

        // Confirmed: the file is in the trash, slot 1 shows the former slot 2.
        host->confirmAnswer = true;
        const QByteArray first = read(rx(1));
        emit pages->rx30()->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        pages->rx30()->mnuLast30DeleteClick(1);
        QVERIFY(filled(pages->rx30()));
        // Deleting leaves a gap at slot 1, and the rebuilt page closes it by pulling item 2
        // forward.
        QCOMPARE(read(rx(1)), second);
        QCOMPARE(pages->rx30()->slot(1).caption->text(), QStringLiteral("de QQ2QQ"));
        QCOMPARE(host->rxReloads, 2);
        // The trash was empty, so the file keeps its own name there.
        const QString trash = data.filePath("xdg/Trash/files/image1");
        QCOMPARE(read(trash), first);

        // An arrival while the question is open: nothing is moved.
        const QByteArray shown = read(rx(1));
        emit pages->rx30()->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        host->duringConfirm = [&] {
            // A new item waits as image31 until AcceptArrival moves it to slot 1 and all others up
            // by one. The item asked about is then in slot 2, while the open question still
            // belongs to slot 1.
            write(rx(31), itemBytes("jpg") + trailer("NEW1"));
            stationlink::AcceptArrival(app.dataPath("Last30Rx"));
        };
        // The answer is still yes, so only noticing the changed history keeps the new arrival out
        // of the trash.
        pages->rx30()->mnuLast30DeleteClick(1);
        host->duringConfirm = nullptr;
        QVERIFY(filled(pages->rx30()));
        QCOMPARE(read(rx(2)), shown);
        QVERIFY(read(rx(1)).endsWith(trailer("NEW1")));
    }

    void handOverFromTheReceivedGallery()
    {
        fillRx();
        pages->showRx30(&host->page5);
        Rx30Window *w = pages->rx30();
        QVERIFY(filled(w));
        emit w->slot(2).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));   // the PNG
        w->mnuLast30RxToTxClick();
        // The hand-over continues after the click. It closes the page, so w must not be used from
        // here on.
        QVERIFY(pagewaits::itemFree(app));
        QVERIFY(!pages->rx30());   // the gallery ends closed
        // The PNG reaches the server as a JPEG, while the TX pane is given the original file in
        // the history.
        QCOMPARE(FileKindOfBytes(srv.readFile("Talvo/image1")), QStringLiteral("jpg"));
        QCOMPARE(host->txItem, rx(2));
        QCOMPARE(host->txSender, QStringLiteral("de QQ2QQ"));
        QVERIFY(host->txLine.startsWith(QStringLiteral("image2  640 x 480  ")));
        QVERIFY(host->txGreen);
        // From this gallery the Tx button gets no focus; the sent gallery asks for it.
        QCOMPARE(host->focus, 0);
    }

    void sentGallery()
    {
        QDir().mkpath(app.dataPath("Last30Tx"));
        for (int n = 1; n <= 12; ++n) {
            const QString kind = kKinds[(n - 1) % kKinds.size()];
            QVERIFY(write(tx(n), itemBytes(kind, 640, 480, QColor::fromHsv(n * 25, 200, 150))));
            // Sent items have no trailer here, so captions come from the file times. Item n gets
            // March n at 9 + n hours: slot 1 shows 10:05 am, slot 8 shows 17:05 as 5:05 pm.
            QVERIFY(setTime(tx(n), QDateTime(QDate(2024, 3, n), QTime(9 + n, 5))));
        }
        const QStringList listing = QDir(app.dataPath("Last30Tx")).entryList(QDir::Files);
        pages->showTx30(&host->page6);
        Tx30Window *w = pages->tx30();
        QVERIFY(filled(w));
        // Opening the page neither creates nor renames files, although slots 13 to 30 are empty.
        QCOMPARE(QDir(app.dataPath("Last30Tx")).entryList(QDir::Files), listing);
        QCOMPARE(w->slot(1).caption->text(), QStringLiteral("03/01/2024  10:05 am"));
        QCOMPARE(w->slot(8).caption->text(), QStringLiteral("03/08/2024  5:05 pm"));   // a text message: no picture
        QVERIFY(!w->slot(8).hasPicture);
        QVERIFY(w->slot(6).caption->text().isEmpty());   // video
        QVERIFY(w->slot(7).caption->text().isEmpty());   // 404
        QVERIFY(w->slot(13).caption->text().isEmpty() && !w->slot(13).hasPicture);
        shot(w, "page6.png");

        // Menu 6 marks, viewer titles, the player with source 3.
        app.settings.DigiSitesUploadOn = 1;
        emit w->slot(6).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(host->lastMenu, 6);
        QCOMPARE(app.MenuItems[6], QStringList({"Copy<", "To TX", "Digi-Sites"}));
        emit w->slot(6).thumb->MouseDown(Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(host->videoSource, 3);
        emit w->slot(5).ani->MouseDown(Qt::LeftButton, {}, QPointF(3, 3));
        // The title is the caption alone, whereas the received gallery adds two spaces.
        QCOMPARE(app.ViewerTitle, w->slot(5).caption->text());
        QCOMPARE(app.SelectedFile, tx(5));

        // Copying a slot without a still (the GIF) empties the clipboard; a
        // copy asked for before it and still being decoded stays away.
        emit w->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        w->mnuCopyLastTxClick();
        emit w->slot(5).ani->MouseDown(Qt::RightButton, {}, QPointF(3, 3));
        w->mnuCopyLastTxClick();
        // Waits for both copies, so a late result of the first one would be on the clipboard by
        // now and fail the check.
        QVERIFY(flowsEnded());
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        emit w->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        w->mnuCopyLastTxClick();
        QTRY_COMPARE(QGuiApplication::clipboard()->image().size(), QSize(640, 480));

        // Digi-Sites: the slot's bytes and a trailer of its own as image1.
        srv.writeFile("ds/QQ9QQ/image1", "previous");
        const QByteArray hist = read(tx(3));
        emit w->slot(3).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        w->mnuTx30DigiClick();
        QVERIFY(flowsEnded());
        // The trailer carries the own callsign and the host's clock, not the file's time, which is
        // 12:05 pm on March 3.
        QCOMPARE(srv.readFile("ds/QQ9QQ/image1"),
                 hist + QByteArray("***QQ9QQ-TALVO-*Last 30 Tx*03/07/2024  9:05 pm\r\n"));
        // What was image1 on the server has moved up to make room.
        QCOMPARE(srv.readFile("ds/QQ9QQ/image2"), QByteArray("previous"));
        QCOMPARE(read(tx(3)), hist);
        // The upload goes through a temporary copy with the trailer attached, and that copy is
        // gone afterwards.
        QVERIFY(QDir(app.DataFolder).entryList({"digisites-*"}, QDir::Files).isEmpty());
        QVERIFY(host->statuses.isEmpty());
        // Meanwhile the status panel showed the notice and its bar ran to the end.
        QCOMPARE(host->notices, QStringList{QStringLiteral("  To Digi-Sites  ")});
        QVERIFY(host->progress.size() >= 2);
        QCOMPARE(host->progress.first(), qint64(0));
        QCOMPARE(host->progress.last(), host->progressTotal);
        // The bar counts the bytes actually sent, trailer included.
        QCOMPARE(host->progressTotal, qint64(srv.readFile("ds/QQ9QQ/image1").size()));
        QVERIFY(!host->panelUp);
        // A wrong password: UploadFailed as before, the status panel says so.
        app.settings.DigiSitesPassword = QStringLiteral("wrong");
        app.setUploadFailed(false);
        // Slot 3 is still the chosen one from the last right press.
        w->mnuTx30DigiClick();
        QVERIFY(flowsEnded());
        QVERIFY(!app.uploadFailed());
        QCOMPARE(host->statuses, QStringList{QStringLiteral("  Digi-Sites upload failed  ")});
        app.settings.DigiSitesPassword = srv.ftpPassword();

        // Hand-over: focus to the Tx button, the gallery closes.
        emit w->slot(1).thumb->MouseDown(Qt::RightButton, {}, QPoint(3, 3));
        w->mnuLast30TxToTxClick();
        QVERIFY(pagewaits::itemFree(app));
        QVERIFY(!pages->tx30());
        QCOMPARE(host->txSender, QStringLiteral("de QQ9QQ"));
        QCOMPARE(host->focus, 1);
        // A JPEG is handed over byte for byte, unlike the PNG from the received gallery.
        QCOMPARE(srv.readFile("Talvo/image1"), read(tx(1)));
    }
};

// Widgets and the clipboard need the application object that this macro creates.
QTEST_MAIN(TestGalleries)
#include "test_galleries.moc"
