// Two stations in one process on the in-memory air, with the real servers:
// while B's log window is open on another filter, A sends a picture; B's log
// lists it first with all files shown, and B's received gallery shows it in
// slot 1.
#include "fixtures.h"
#include "history/history.h"
#include "history/mainwindowhost.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "stationlink/stationlink.h"
#include "testservers.h"
#include "widgets/unicontrols.h"

#include <QListWidget>
#include <QRadioButton>
#include <QtTest>
#include <memory>

namespace {
struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<Modem> modem;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<history::MainWindowHost> host;
    std::unique_ptr<history::History> pages;

    Station(const TestServers &srv, const QString &call, const QString &web, const QString &archive,
            std::shared_ptr<ModemAir> air)
    {
        const QString data = dir.path();
        serverfile::writeFile(data + "/Server.txt", {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()});
        QStringList cfg(60);
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, call);
        line(2, "NONE");
        line(3, srv.ftpHost());
        line(4, srv.ftpUser());
        line(5, srv.ftpPassword());
        line(6, srv.webBase() + web);
        line(7, call == "QQ9QQ" ? "Jan Doe" : "Bob");
        line(12, "50");
        line(17, "14.230");
        line(26, "English");
        line(35, archive);
        line(36, archive.isEmpty() ? "0" : "1");
        line(40, "52.5");
        line(41, "4.25");
        listfiles::writeLines(data + "/Talvo.cfg", cfg);
        listfiles::writeLines(data + "/Frequencies.txt", {"7.171", "14.230"});
        state.DataFolder = data;
        modem = std::make_unique<Modem>(air);
        link = std::make_unique<stationlink::StationLink>(state, modem.get());
        link->speechAllowed = false;
        link->failureBoxMs = 300;
        w = std::make_unique<MainWindow>(state, modem.get());
        link->attach(*w);
        w->ports().link = link.get();
        host = std::make_unique<history::MainWindowHost>(state, *w, link->serverItem());
        pages = std::make_unique<history::History>(*host);
        w->ports().gallery = pages.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
    }
    ~Station()
    {
        link->Timer5->stop();
        pages.reset();
        w.reset();
    }
};
} // namespace

class TestHistoryExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logFollowsTheArchive()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir("TalvoOnAir");
        srv.makeDir("TalvoRxOk");
        QTemporaryDir archive;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(archive.filePath("config")));
        // An older file in the archive, on another frequency.
        QVERIFY(fixtures::write(archive.filePath("20240101120000_DL1AB_Max_7--171_S--4N--63dB_.jpg"),
                                fixtures::itemBytes("jpg")));
        ModemAir::Settings as;
        as.snrDb = 30;
        auto air = ModemAir::create(as);
        Station a(srv, "QQ9QQ", "", {}, air);
        Station b(srv, "QB2BB", "qb/", archive.path() + "/", air);
        b.link->ListOnAir();

        b.w->MnuSettingsClick(2);   // the log
        history::LogWindow *log = b.pages->log();
        QVERIFY(log && log->isVisible());
        QCOMPARE(log->lstLog->count(), 1);
        log->optSort_MouseDown(2);   // 14.230: none yet
        QCOMPARE(log->lstLog->count(), 0);

        const QByteArray pic = fixtures::itemBytes("jpg", 640, 480);
        const QString file = a.dir.filePath("sunset.jpg");
        QVERIFY(fixtures::write(file, pic));
        a.link->openPictureDialog = [&] { return file; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        a.w->panes().txFrame->transmitButton.cmd->click();

        QTRY_COMPARE_WITH_TIMEOUT(log->lstLog->count(), 2, 20000);
        QVERIFY(log->optSort[0]->isChecked());
        QVERIFY(log->lstLog->item(0)->text().contains(QStringLiteral("\tQQ9QQ\tJan Doe\t14.230\t")));

        b.w->lblTab_Click(5);
        QVERIFY(b.pages->rx30());
        QCOMPARE(b.pages->rx30()->slot(1).caption->text(), QStringLiteral("de QQ9QQ"));
        QTRY_VERIFY_WITH_TIMEOUT(!a.link->Timer5->isActive(), 30000);
    }
};

QTEST_MAIN(TestHistoryExchange)
#include "test_historyexchange.moc"
