// The history pages in the program: a real main window started from its data
// folder, the history plugged into its gallery port, the real FTP server.
// Pages 5 and 6 open and close with the tabs, menu 5 reaches the gallery, and
// the hand-over fills the real TX pane.
#include "mainwindow/panes.h"
#include "pagewaits.h"
#include "programstation.h"
#include "services/filekind.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "statusprobe.h"
#include "testpictures.h"

#include <functional>
#include "widgets/menutables.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QTimer>
#include <QtTest>

using namespace fixtures;

namespace {
// 30 received items of every kind and 12 sent ones.
void writeHistories(const QString &data)
{
    QDir().mkpath(data + "/Last30Rx");
    QDir().mkpath(data + "/Last30Tx");
    const QStringList kinds = {"jpg", "png", "jp2", "bmp", "gif", "mp4", "404", "txt"};
    for (int n = 1; n <= 30; ++n) {
        const QString k = kinds[(n - 1) % kinds.size()];
        const QColor c = QColor::fromHsv((n * 37) % 360, 160, 180);
        write(data + QStringLiteral("/Last30Rx/image%1").arg(n),
              itemBytes(k, n % 3 ? 640 : 480, n % 3 ? 480 : 640, c) + trailer(QStringLiteral("DL%1AB").arg(n)));
        if (n <= 12)
            write(data + QStringLiteral("/Last30Tx/image%1").arg(n), itemBytes(k, 640, 480, c.darker(130)));
    }
}

struct Program : ProgramStation {
    Program(const TestServers &srv, const QString &scale)
        : ProgramStation(srv, {"QQ9QQ", "Jan", "qq9qq/", {}, scale}, nullptr, writeHistories)
    {
    }
};
} // namespace

class TestHistoryProgram : public QObject {
    Q_OBJECT
    TestServers srv;

private Q_SLOTS:
    void initTestCase() { TALVO_START_SERVERS(srv); }

    void pagesAndHandOver()
    {
        Program p(srv, "1.0");
        p.w->lblTab_Click(5);
        history::Rx30Window *rx = p.pages->rx30();
        QVERIFY(rx && rx->isVisible());
        QVERIFY(pagewaits::filled(rx));
        QCOMPARE(rx->slot(1).caption->text(), QStringLiteral("de DL1AB"));
        p.shot("main-page5.png");
        p.w->lblTab_Click(6);
        QVERIFY(!p.pages->rx30() || p.pages->rx30()->isClosed());
        QVERIFY(p.pages->tx30() && p.pages->tx30()->isVisible());
        p.shot("main-page6.png");
        p.w->lblTab_Click(1);
        QVERIFY(!p.pages->tx30());

        // Menu 5, row 3 on the PNG of slot 2: the real TX pane shows it.
        p.w->lblTab_Click(5);
        rx = p.pages->rx30();
        QVERIFY(pagewaits::filled(rx));
        emit rx->slot(2).thumb->MouseDown(Qt::RightButton, {}, QPoint(2, 2));
        p.w->popupMenus()->closeAll();
        QVERIFY(p.w->popupMenus()->tables().press(5, 3, QString(), 2));
        QVERIFY(pagewaits::itemFree(p.state));
        QVERIFY(!p.pages->rx30());
        QCOMPARE(p.state.CurrentTab, 2);
        QCOMPARE(FileKindOfBytes(srv.readFile("Talvo/image1")), QStringLiteral("jpg"));
        QCOMPARE(p.state.txItemName(), QStringLiteral("image2"));
        QCOMPARE(p.state.txItemPath(), p.state.dataPath("Last30Rx/image2"));
        TxPane *tx = p.w->panes().tx;
        QCOMPARE(tx->senderLabel()->text(), QStringLiteral("de DL2AB"));
        QVERIFY(tx->captionLabel()->text().startsWith(QStringLiteral("image2  640 x 480  ")));
        QVERIFY(!tx->picture()->pixmap().isNull());
        QVERIFY(p.link->serverItem().holds(p.state, p.state.txItemPath()));
        p.shot("main-tx-after-handover.png");
    }

    // Publishing from the received gallery (menu 5, row 4) and from the log
    // (menu 16, row 3) shows the status panel as the reception does: the
    // notice, the bar from 0 to full, the panel gone at the end.
    void publishingShowsTheStatusPanel()
    {
        QTemporaryDir arch;
        const QString archived = arch.filePath("20240615154530_DL7AB_Eve_14--1230_S--4N--612dB_.jpg");
        QVERIFY(write(archived, itemBytes("jpg", 640, 480, Qt::darkCyan) + trailer("DL7AB")));
        ProgramStation p(srv, {"QQ9QQ", "Jan", "qq9qq/", arch.path() + u'/'}, nullptr, writeHistories);
        SettingsRecord &set = p.state.settings;
        set.DigiSitesAddress = srv.ftpHost();
        set.DigiSitesUser = srv.ftpUser();
        set.DigiSitesPassword = srv.ftpPassword();
        set.DigiSitesFolder = QStringLiteral("ds/QQ9QQ");
        set.DigiSitesUploadOn = 1;
        if (p.state.LangText.value(88).isEmpty()) {
            p.state.LangText.resize(std::max<qsizetype>(p.state.LangText.size(), 89));
            p.state.LangText[88] = QStringLiteral("Uploading");
        }
        const QString notice = QStringLiteral("  ") + p.state.LangText.value(88) + QStringLiteral("  ");
        StatusPanel *panel = p.w->panes().status;
        MenuTables &menus = p.w->popupMenus()->tables();

        struct Case {
            const char *path;
            std::function<QString()> publish;   // returns the file it published
        };
        const Case cases[] = {
            {"received gallery",
             [&] {
                 p.w->lblTab_Click(5);
                 [&] { QVERIFY(pagewaits::filled(p.pages->rx30())); }();
                 emit p.pages->rx30()->slot(2).thumb->MouseDown(Qt::RightButton, {}, QPoint(2, 2));
                 p.w->popupMenus()->closeAll();
                 menus.press(5, 4, QString(), 2);
                 return p.state.dataPath("Last30Rx/image2");
             }},
            {"log",
             [&] {
                 p.pages->showLog();
                 [&] { QVERIFY(pagewaits::settled(p.pages->log())); }();
                 p.pages->log()->ShowLogPreview(0);
                 menus.press(16, 3, QString(), 0);
                 return archived;
             }},
        };
        for (const Case &c : cases) {
            srv.writeFile("ds/QQ9QQ/image1", "previous");
            StatusProbe probe(panel);
            const QString file = c.publish();
            // Published on the event loop: the panel goes at the end.
            QTRY_COMPARE_WITH_TIMEOUT(srv.readFile("ds/QQ9QQ/image1"), read(file), pagewaits::kTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), pagewaits::kTimeout);
            QCOMPARE(srv.readFile("ds/QQ9QQ/image2"), QByteArray("previous"));
            QVERIFY2(probe.shown.contains(notice), c.path);
            QVERIFY2(probe.bar.size() >= 2 && probe.bar.first() == 0, c.path);
            QCOMPARE(probe.bar.last(), probe.fullBar());
            QVERIFY2(!panel->isVisible(), c.path);
            QVERIFY(!p.state.uploadFailed());
        }
        p.pages->closeLog();
    }

    // Presses that race a hand-over to TX. While the sent gallery's item is
    // still being prepared, Transmit and CQ/73 are refused with the reason
    // and nothing goes on the air; before, the press announced the previous
    // item and the hand-over replaced it on the web space meanwhile. While a
    // loaded item uploads, "Send this image" is refused with the upload's
    // reason and the "Uploading image..." notice stays; before, it was
    // refused silently and blanked the notice for the rest of the upload.
    void pressesThatRaceTheHandOver()
    {
        {
            // A large PNG in slot 1: converted and decoded for a while.
            ProgramStation p(srv, {"QQ9QQ", "Jan", "qq9qq/"}, nullptr, [](const QString &data) {
                writeHistories(data);
                testpictures::rampPicture(4000, 3000).save(data + "/Last30Tx/image1", "PNG");
            });
            QStringList infos;
            p.state.showInfoBox = [&infos](const QString &text) { infos << text; };
            TxFrame *tx = p.w->panes().txFrame;
            const QString txCaption = tx->transmitButton.cmd->text();
            auto handOver = [&](int slot) {
                p.w->lblTab_Click(6);
                QVERIFY(pagewaits::filled(p.pages->tx30()));
                emit p.pages->tx30()->slot(slot).thumb->MouseDown(Qt::RightButton, {}, QPoint(2, 2));
                p.w->popupMenus()->closeAll();
                QVERIFY(p.w->popupMenus()->tables().press(6, 1, QString(), 0));
            };
            handOver(2);   // the item before
            QVERIFY(pagewaits::itemFree(p.state));
            QCOMPARE(p.state.txItemPath(), p.state.dataPath("Last30Tx/image2"));

            struct {
                bool seen = false, tx = true, cq = true, load = true;
            } during;
            QTimer press;
            connect(&press, &QTimer::timeout, this, [&] {
                if (during.seen || !p.state.itemBusy() || p.state.uploadRunning())
                    return;
                during.seen = true;
                during.tx = tx->transmitButton.cmd->isEnabled();
                during.cq = tx->cqButton.cmd->isEnabled();
                during.load = tx->loadPicButton.cmd->isEnabled();
                emit tx->txClicked();
                emit tx->cqPressed(1, tx->cqButton.cmd->width());
            });
            press.start(0);
            handOver(1);
            QVERIFY(pagewaits::itemFree(p.state));
            press.stop();
            QVERIFY(during.seen);
            QVERIFY(!during.tx && !during.cq && !during.load);
            // The RX-OK poll reads a list this server lacks every 4 s and
            // says so, however long the hand-over takes: not the presses'.
            infos.removeAll(ServerUnreachableText(p.state, 404));
            QCOMPARE(infos, QStringList(2, LanguageText(p.state, kTextItemStillPreparing)));
            QCOMPARE(tx->transmitButton.cmd->text(), txCaption);
            QVERIFY(!QFile::exists(p.state.dataPath("Last30Tx/image13")));   // nothing sent: no history shift
            QCOMPARE(p.state.txItemPath(), p.state.dataPath("Last30Tx/image1"));
            QCOMPARE(QImage::fromData(srv.readFile("Talvo/image1")).size(), QSize(4000, 3000));
            QCOMPARE(tx->lblUploading->text(), p.state.LangText.value(108));
            QVERIFY(tx->transmitButton.cmd->isEnabled() && tx->cqButton.cmd->isEnabled());
        }

        TestServers slow;
        slow.setFtpSlow(100000, 300);   // seconds for the upload below
        TALVO_START_SERVERS(slow);
        ProgramStation q(slow, {"QQ9QQ", "Jan", "qq9qq/"}, nullptr, writeHistories);
        QStringList infos;
        q.state.showInfoBox = [&infos](const QString &text) { infos << text; };
        TxFrame *tx = q.w->panes().txFrame;
        const QString file = q.dir.filePath("photo.jpg");
        QVERIFY(write(file, testpictures::cameraJpeg(1024, 768, 95)));
        q.link->openPictureDialog = [&] { return file; };
        bool seen = false;
        QString notice;
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            if (seen || !q.state.uploadRunning() || tx->lblTxProg->width() == 0)
                return;
            // The sent gallery opens and fills while the upload runs.
            if (!q.pages->tx30() || q.pages->tx30()->isClosed()) {
                q.w->lblTab_Click(6);
                return;
            }
            if (!q.pages->tx30()->isFilled())
                return;
            seen = true;
            emit q.pages->tx30()->slot(2).thumb->MouseDown(Qt::RightButton, {}, QPoint(2, 2));
            q.w->popupMenus()->closeAll();
            q.w->popupMenus()->tables().press(6, 1, QString(), 0);
            notice = tx->lblUploading->text();
        });
        press.start(20);
        tx->loadPicButton.cmd->click();   // loads and uploads as a flow
        QTRY_VERIFY_WITH_TIMEOUT(seen, 60000);
        press.stop();
        QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 120000);
        QCOMPARE(notice, q.state.LangText.value(90));
        QCOMPARE(infos, QStringList{LanguageText(q.state, kTextUploadStillRunning)});
        QCOMPARE(tx->lblUploading->text(), q.state.LangText.value(108));
        QCOMPARE(q.state.txItemPath(), file);
        QCOMPARE(slow.readFile("Talvo/image1"), read(file));
    }

    void largerScale()
    {
        Program p(srv, "1.5");
        p.w->lblTab_Click(5);
        QVERIFY(pagewaits::filled(p.pages->rx30()));
        QCOMPARE(p.pages->rx30()->size(), p.pages->rx30()->parentWidget()->size());
        p.shot("main-page5-scale15.png");
        p.w->lblTab_Click(6);
        QVERIFY(pagewaits::filled(p.pages->tx30()));
        p.shot("main-page6-scale15.png");
    }
};

QTEST_MAIN(TestHistoryProgram)
#include "test_historyprogram.moc"
