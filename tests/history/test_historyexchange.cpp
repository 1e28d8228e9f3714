// Two stations in one process on the in-memory air, with the real servers:
// while B's log window is open on another filter, A sends a picture; B's log
// lists it first with all files shown, and B's received gallery shows it in
// slot 1.
#include "mainwindow/panes.h"
#include "pagewaits.h"
#include "programstation.h"
#include "widgets/unicontrols.h"

#include <QListWidget>
#include <QRadioButton>
#include <QtTest>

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
        ProgramStation a(srv, {"QQ9QQ", "Jan Doe", "", ""}, air);
        ProgramStation b(srv, {"QB2BB", "Bob", "qb/", archive.path() + "/"}, air);
        b.link->ListOnAir();

        b.w->MnuSettingsClick(2);   // the log
        history::LogWindow *log = b.pages->log();
        QVERIFY(log && log->isVisible());
        QVERIFY(pagewaits::settled(log));
        QCOMPARE(log->lstLog->count(), 1);
        log->optSort_MouseDown(2);   // 14.230: none yet
        QVERIFY(pagewaits::settled(log));
        QCOMPARE(log->lstLog->count(), 0);

        const QByteArray pic = fixtures::itemBytes("jpg", 640, 480);
        const QString file = a.dir.filePath("sunset.jpg");
        QVERIFY(fixtures::write(file, pic));
        a.link->openPictureDialog = [&] { return file; };
        a.w->panes().txFrame->loadPicButton.cmd->click();
        // Loaded and uploaded as a flow: Tx is pressed once the item is there.
        QTRY_VERIFY_WITH_TIMEOUT(!a.state.itemBusy(), 60000);
        a.w->panes().txFrame->transmitButton.cmd->click();

        QTRY_COMPARE_WITH_TIMEOUT(log->lstLog->count(), 2, 120000);
        QVERIFY(log->optSort[0]->isChecked());
        QVERIFY(log->lstLog->item(0)->text().contains(QStringLiteral("\tQQ9QQ\tJan Doe\t14.230\t")));

        b.w->lblTab_Click(5);
        QVERIFY(pagewaits::filled(b.pages->rx30()));
        QCOMPARE(b.pages->rx30()->slot(1).caption->text(), QStringLiteral("de QQ9QQ"));
        QTRY_VERIFY_WITH_TIMEOUT(!a.link->Timer5->isActive(), 120000);
    }
};

QTEST_MAIN(TestHistoryExchange)
#include "test_historyexchange.moc"
