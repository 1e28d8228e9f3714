// The Digi-Sites subsystem in a real main window: page 7 shows the board
// through the Digi-Sites port, the menus reach the boards, the site choice
// rebuilds the page, and the RX-OK list's map row opens the map.
#include "testservers.h"

#include "digisites/digisites.h"
#include "digisites/dsboard.h"
#include "digisites/dslast30.h"
#include "digisites/mapwindow.h"
#include "digisites/tilegrid.h"
#include "mainwindow/mainwindow.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "widgets/downloader.h"
#include "widgets/menutables.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace digisites;

class TestDigiSitesWindow : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    TestServers srv;

private slots:
    void initTestCase()
    {
        // The per-user settings (the map's choices) go to a folder of the
        // test, never to the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        TALVO_START_SERVERS(srv);
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        for (int y = 0; y < 240; y += 2)
            for (int x = 0; x < 320; x += 3)
                img.setPixel(x, y, qRgb(x % 256, y, 90));
        QByteArray jpeg;
        EncodePicture(img, 1, 90, &jpeg);
        for (int n = 1; n <= 30; ++n)
            srv.writeFile(QStringLiteral("QA1AA/image%1").arg(n), jpeg);
        srv.writeFile(QStringLiteral("QB2BB/image1"), jpeg);
    }

    void pageSevenThroughThePort()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        const QString gap(20, QLatin1Char(' '));
        state.setDigiSitesRows({QStringLiteral("QA1AA") + gap + srv.webBase() + QStringLiteral("QA1AA/image1"),
                                QStringLiteral("QB2BB") + gap + srv.webBase() + QStringLiteral("QB2BB/image1")});
        state.setDigiSitesBoxes({QStringLiteral("QA1AA")});
        MainWindow w(state);
        DigiSites ds(state);
        ds.attach(w);
        w.ports().digiSites = &ds;
        w.ports().map = &ds;
        w.FormLayout();
        w.show();

        w.lblTab_Click(7);
        QPointer<DSBoard> board = ds.board();
        QVERIFY(board);
        QCOMPARE(board->parentWidget(), w.picDS);
        QVERIFY(board->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(board->downloader().PendingKeys().isEmpty(), 120000);
        // Decoded on the picture thread, then shown.
        QTRY_VERIFY_WITH_TIMEOUT(board->tiles().tile(1).image->hasPicture(), 60000);

        // Menu 7, row 0, with the tile as the opener's value: the site's last 30.
        QVERIFY(w.popupMenus()->tables().press(7, 0, QString(), 1));
        QPointer<DSLast30> last = ds.last30();
        QVERIFY(last);
        QCOMPARE(last->parentWidget(), w.picDS);
        QVERIFY(last->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(last->downloader().PendingKeys().isEmpty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(last->tiles().tile(30).image->hasPicture(), 60000);

        // Another page closes the board; the one-site board stays.
        w.lblTab_Click(1);
        QTRY_VERIFY(!board);
        QVERIFY(last);

        // Adding a site from the chooser rebuilds page 7 with it.
        w.lblTab_Click(7);
        board = ds.board();
        board->cmdAddSite_Click();
        board->lstDigiSites_Click(1);
        QTRY_VERIFY(ds.board() && ds.board() != board.data());
        QCOMPARE(state.digiSitesBoxes(), (QStringList{"QA1AA", "QB2BB"}));
        QCOMPARE(ds.board()->tiles().tile(2).caption->text(), QStringLiteral("QB2BB"));
    }

    void mapRowOfTheRxOkMenu()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        state.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        state.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        state.settings.Latitude = QStringLiteral("52.0");
        state.settings.Longitude = QStringLiteral("5.0");
        MainWindow w(state);
        DigiSites ds(state);
        QStringList rx;
        ds.rxOkRows = [&rx] { return rx; };
        ds.attach(w);
        w.ports().map = &ds;
        QVERIFY(w.popupMenus()->tables().press(9, 0, QString(), 0));
        QVERIFY(!ds.map());  // an empty RX-OK list: no map
        rx << QStringLiteral("QA1AA\t\t40.7\t-74.0\tAnn");
        QVERIFY(w.popupMenus()->tables().press(9, 0, QString(), 0));
        QPointer<maps::MapWindow> map = ds.map();
        QVERIFY(map);
        QTRY_VERIFY(map->isVisible());
        QCOMPARE(map->stationLabels().size(), 1);
        QVERIFY(!map->pasteLink()->isVisibleTo(map));  // no hand-over wired
        ds.closeMap();
        QTRY_VERIFY(!map);
        // Started with its own data folder: the map's choices are kept there,
        // and the per-user store is not written.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Talvo.conf"))));
        QVERIFY(QFile::exists(QDir(config.path()).filePath(QStringLiteral("Talvo/Talvo.conf"))));
        QFile::remove(QDir(config.path()).filePath(QStringLiteral("Talvo/Talvo.conf")));
        state.DataFolderChosen = true;
        QVERIFY(w.popupMenus()->tables().press(9, 0, QString(), 0));
        map = ds.map();
        QVERIFY(map);
        ds.closeMap();
        QTRY_VERIFY(!map);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Talvo.conf"))).size() > 0);
        QVERIFY(!QFile::exists(QDir(config.path()).filePath(QStringLiteral("Talvo/Talvo.conf"))));
    }
};

QTEST_MAIN(TestDigiSitesWindow)
#include "test_digisiteswindow.moc"
