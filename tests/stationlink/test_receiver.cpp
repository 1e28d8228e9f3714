// The receiving station from announcement to confirmation, against real servers.
#include "services/appstate.h"
#include "services/sharedserver.h"
#include "stationlink/announcement.h"
#include "stationlink/blocklist.h"
#include "stationlink/itemhistory.h"
#include "stationlink/onairlist.h"
#include "stationlink/receiver.h"
#include "stationlink/textitem.h"
#include "linktest.h"

#include <QtTest>

using namespace stationlink;

namespace {

// The main window's side, recorded.
struct View : ReceptionView {
    QStringList calls;
    QString callLabel;
    bool callBlocked = false;
    QString status;
    bool statusRed = false;
    bool statusShown = false;
    QString sender, caption;
    QString textFrom, textMessage;
    int listOnAirRuns = 0;
    std::function<void()> onListOnAir;

    void startBusyTimer() override { calls << "timer1"; }
    void startStatusTimer() override { calls << "timer2"; }
    void startLookupTimer() override { calls << "timer3"; }
    void advanceTxProgress() override {}
    void idleTxProgress() override {}
    void clearTxProgress() override {}
    void setCallLabel(const QString &t, bool blocked) override
    {
        callLabel = t;
        callBlocked = blocked;
    }
    void showStatus(const QString &t, bool red) override
    {
        status = t;
        statusRed = red;
        statusShown = true;
    }
    void hideStatus() override
    {
        statusShown = false;
        statusRed = false;
    }
    void playSound(const QString &f) override { calls << "sound " + f; }
    void resetModem() override { calls << "resetModem"; }
    void resetCarrier() override { calls << "resetCarrier"; }
    void listOnAir() override
    {
        ++listOnAirRuns;
        if (onListOnAir)
            onListOnAir();
    }
    void showTextMessage(const QString &c, const TextReception &t) override
    {
        textFrom = c;
        textMessage = t.message;
    }
    void speak(const QString &) override { calls << "speak"; }
    QSize showItem(QString *itemPath, const QString &) override { return MeasurePicture(*itemPath); }
    void showReceivedCaptions(const QString &s, const QString &c) override
    {
        sender = s;
        caption = c;
    }
    bool moveToTrash(const QString &p) override { return QFile::remove(p); }
    void archiveChanged() override { calls << "archiveChanged"; }
};

} // namespace

class TestReceiver : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    QTemporaryDir archive;
    AppState app;
    OnAirList onAir;
    BlockList blocks;
    View view;
    QStringList infos;
    std::unique_ptr<Receiver> rx;

    void refresh()
    {
        onAir.refresh(app, [&] {
            OnAirList::Inputs in;
            in.usersFile = app.dataPath(QStringLiteral("TalvoUsers.lst"));
            in.blockEntries = blocks.entries();
            return in;
        });
    }
    void announce(const QString &call)
    {
        rx->timer1Tick();  // any earlier busy state is over
        for (QChar c : BuildAnnouncement(call))
            rx->rxChar(QString(c), false);
    }
    int requestsFor(const QString &path) const
    {
        return int(readBytes(srv.accessLog()).count(path.toUtf8()));
    }
    QString image1() const { return HistoryFile(ReceivedHistoryFolder(app), 1); }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        useTestServers(app, srv, data.path(), &infos);
        app.setSignalReport(QStringLiteral("S/N=12dB")); // the last level update's report
        SettingsRecord &s = app.settings;
        s.OwnCallsign = QStringLiteral("QB2BB");
        s.OperatorName = QStringLiteral("Bob");
        s.Latitude = QStringLiteral("52.5");
        s.Longitude = QStringLiteral("4.3");
        s.CurrentFrequency = QStringLiteral("145.500");
        s.TxServerUrl = srv.webBase() + QStringLiteral("qb/");
        s.DigiSitesFolder = QStringLiteral("dsb");
        s.DigiSitesUploadOn = 1;
        s.RxArchiveOn = 1;
        s.RxArchiveFolder = archive.path() + QStringLiteral("/");
        s.SoundOkOn = 1;
        s.SoundFailedOn = 1;
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        const QString sender = QStringLiteral("QA1ABC_145.500_Ann_") + srv.webBase() + QStringLiteral("qa/");
        srv.writeFile(QStringLiteral("TalvoOnAir/") + EscapedName(sender) + QStringLiteral("_.txt"), "x\r\n");
        srv.writeFile(QStringLiteral("TalvoOnAir/") + EscapedName(QStringLiteral("QC3CC_7.100_Cy_httpx://evil/")) +
                          QStringLiteral("_.txt"),
                      "x\r\n");
        refresh();
        QCOMPARE(onAir.rows().size(), 2);
        view.onListOnAir = [this] { refresh(); };
        rx = std::make_unique<Receiver>(app, onAir, blocks, view);
    }
    void init()
    {
        infos.clear();
        view.calls.clear();
    }

    void pictureFromAnnouncementToReport()
    {
        const QByteArray pic = pictureBytes(640, 480);
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), pic);
        announce(QStringLiteral("QA1ABC"));
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(u'|')));
        QCOMPARE(view.callLabel, QStringLiteral("QA1ABC  Ann"));
        QVERIFY(!view.callBlocked);
        QCOMPARE(rx->receivedCallsign(), QStringLiteral("QA1ABC"));
        QVERIFY(rx->decoder().busy());
        QVERIFY(!rx->decoder().fetchRunning());
        QVERIFY(view.calls.contains("sound DownloadOk.wav"));
        QVERIFY(view.calls.contains("resetModem"));
        QCOMPARE(requestsFor(QStringLiteral("/qa/Talvo/image1?d=")), 1);  // one fetch for twelve calls

        const QByteArray stored = readBytes(image1());
        QVERIFY(stored.startsWith(pic));
        const QByteArray trailer = stored.mid(pic.size());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\*\\*\\*QA1ABC-TALVO-\\*S/N=12dB\\*\\d\\d/\\d\\d/\\d{4}  "
                                                   "\\d{1,2}:\\d\\d [ap]m\r\n$"))
                     .match(QString::fromLatin1(trailer))
                     .hasMatch(),
                 trailer.constData());
        QCOMPARE(view.sender, QStringLiteral("de QA1ABC"));
        QVERIFY(view.caption.startsWith(QStringLiteral("  S/N=12dB    ")));
        QVERIFY(view.caption.contains(QStringLiteral("    640 x 480 pixels    ")));

        const QStringList archived = QDir(archive.path()).entryList(QDir::Files);
        QCOMPARE(archived.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}_QA1ABC_Ann_145--1500_S--4N--612dB_\\.jpg$"))
                     .match(archived[0])
                     .hasMatch(),
                 qPrintable(archived[0]));
        QVERIFY(view.calls.contains("archiveChanged"));
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt")));
        QCOMPARE(srv.readFile(QStringLiteral("dsb/image1")), stored);
        QVERIFY(srv.exists(QStringLiteral("dsb/checknew.jpg")));
        QVERIFY(!app.uploadFailed());
        // The own entry was missing from the list: published again, list reloaded.
        QVERIFY(view.listOnAirRuns >= 1);
        QVERIFY(onAir.find(QStringLiteral("QB2BB")) >= 0);
        QVERIFY(!view.statusShown);
    }

    void blockedSenderIsNotFetched()
    {
        const int before = requestsFor(QStringLiteral("/qa/Talvo/image1"));
        blocks.add(QStringLiteral("QA1ABC"));
        announce(QStringLiteral("QA1ABC"));
        QCOMPARE(requestsFor(QStringLiteral("/qa/Talvo/image1")), before);
        QVERIFY(view.callBlocked);
        QCOMPARE(view.callLabel, QStringLiteral("QA1ABC L132"));
        QVERIFY(!view.calls.contains("sound DownloadOk.wav"));
        QVERIFY(!rx->decoder().fetchRunning());
        blocks.removeAt(0);
    }

    void textMessage()
    {
        const QByteArray item = BuildTextItem(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hello Bob"));
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), item);
        const QString report = QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt");
        QFile::remove(srv.root() + u'/' + report);
        app.settings.SpeechOn = 1;
        announce(QStringLiteral("QA1ABC"));
        app.settings.SpeechOn = 0;
        QCOMPARE(view.textFrom, QStringLiteral("QA1ABC"));
        QCOMPARE(view.textMessage, QStringLiteral("Hello Bob"));
        QVERIFY(view.calls.contains("speak"));
        QCOMPARE(app.settings.RxTextFont, QStringLiteral("Arial_20_True_True"));
        const QStringList msgs = QDir(app.dataPath(QStringLiteral("Last30Msg"))).entryList(QDir::Files);
        QCOMPARE(msgs.size(), 1);
        QVERIFY(msgs[0].endsWith(QStringLiteral(" de QA1ABC.txt")));
        QVERIFY(srv.exists(report));
        QVERIFY(!readBytes(image1()).startsWith(item));  // the history is not touched
    }

    void errorPageTakesTheFailurePath()
    {
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), "<html><body>404 Not Found</body></html>");
        const QString report = QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt");
        QFile::remove(srv.root() + u'/' + report);
        announce(QStringLiteral("QA1ABC"));
        QVERIFY(readBytes(image1()).startsWith("<html>"));  // stored with its trailer
        QVERIFY(readBytes(image1()).contains("***QA1ABC-TALVO-*"));
        QVERIFY(view.statusShown && view.statusRed);
        QCOMPARE(view.status, QStringLiteral("  L111  "));
        QVERIFY(view.calls.contains("timer2"));
        QVERIFY(view.calls.contains("sound DownloadFailed.wav"));
        QVERIFY(!srv.exists(report));
        rx->timer2Tick();
        QVERIFY(!view.statusShown);
    }

    void failedDownloadAndForeignAddress()
    {
        QFile::remove(srv.root() + QStringLiteral("/qa/Talvo/image1"));
        const QByteArray before = readBytes(image1());
        announce(QStringLiteral("QA1ABC"));
        QCOMPARE(infos, QStringList{"L110\r\nL111"});
        QCOMPARE(readBytes(image1()), before);
        QVERIFY(!view.statusShown);

        // An entry whose address is no http/https address is never requested.
        infos.clear();
        announce(QStringLiteral("QC3CC"));
        QCOMPARE(infos.size(), 1);
        QCOMPARE(requestsFor(QStringLiteral("evil")), 0);
        QVERIFY(!rx->decoder().fetchRunning());
    }
};

QTEST_MAIN(TestReceiver)
#include "test_receiver.moc"
