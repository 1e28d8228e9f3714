// The transmitting side: modem settings, frequency choice, tune, the three
// transmit buttons and the modem's events, against real servers.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/sharedserver.h"
#include "services/currentitem.h"
#include "services/itemhistory.h"
#include "stationlink/modemport.h"
#include "stationlink/onairlist.h"
#include "stationlink/rxdecoder.h"
#include "stationlink/rxoklist.h"
#include "stationlink/transmitter.h"
#include "filesizelimit.h"
#include "linktest.h"

#include <QTcpServer>
#include <QtTest>
#include <algorithm>
#include <optional>

using namespace stationlink;

namespace {

// Records what the program's modem would be told, under the modem's own
// member names (driven through the same adapter as the real one).
struct RecModem {
    QStringList log;
    int level = 25000;
    double snr = 12.5;
    void setMode(const QString &m) { log << "Mode " + m; }
    void setCarrier(int hz) { log << QStringLiteral("Carrier %1").arg(hz); }
    void setTxCarrier(const QString &hz) { log << "TxCarrier " + hz; }
    int TxLevel() const { return level; }
    void setTxLevel(int l) { log << QStringLiteral("TxLevel %1").arg(l); }
    void setCwSpeed(int w) { log << QStringLiteral("CwSpeed %1").arg(w); }
    void setFontCharset(int) {}
    double SignalToNoise() const { return snr; }
    void setModemSetting4(bool) {}
    void setModemSetting5(bool) {}
    void setModemSetting8(bool) {}
    void setModemSetting14(bool v) { log << QStringLiteral("ModemSetting14 %1").arg(v); }
    void setModemSetting20(bool) {}
    void setModemSetting37(bool) {}
    void setModemSetting21(int) {}
    void setModemSetting29(int) {}
    void setModemSetting35(int) {}
    void setChannelSetting82(double r) { log << QStringLiteral("ChannelSetting82 %1").arg(r); }
    void setChannelSetting89(int) {}
    void SetTxState(int s) { log << QStringLiteral("SetTxState %1").arg(s); }
    void SendText(const QString &t) { log << "SendText " + t; }
    void SendCwId(const QString &t) { log << "SendCwId " + t; }
};

struct View : TransmitView {
    QStringList log;
    QMap<int, QString> captions;
    int scale = 110, width = 0;
    QString notice, scaleLabel, rxOkLabel;
    QStringList notices;
    bool noticeGreen = false;
    bool lsb = false;
    qint32 rf = -1;
    void setButtonCaption(Button b, const QString &c) override { captions[b] = c; }
    void setTransmitBusy(bool busy) override { log << QStringLiteral("busy %1").arg(busy); }
    void enableLoad() override { log << "enableLoad"; }
    void setTxProgress(int s, int w) override
    {
        scale = s;
        width = w;
    }
    void setUploadNotice(const QString &t, bool green) override
    {
        notice = t;
        noticeGreen = green;
        notices << t;
    }
    void setScaleLabel(const QString &t) override { scaleLabel = t; }
    void setDialScale(bool l, qint32 hz) override
    {
        lsb = l;
        rf = hz;
    }
    void rxOkListChanged() override { log << "rxOkRows"; }
    void setRxOkLabel(const QString &l) override { rxOkLabel = l; }
    void startRxOkPoll() override { log << "timer5"; }
    flow::Task<void> listOnAir() override
    {
        log << "listOnAir";
        co_return;
    }
    void showPage(int p) override { log << QStringLiteral("page %1").arg(p); }
    void showUploadFailure() override { log << "uploadFailure"; }
    // The pause is told, and taken short: what is checked is the order of
    // the steps (the call spacing reads the clock, so it still waits whole).
    flow::Task<void> pause(int ms) override
    {
        log << QStringLiteral("pause %1").arg(ms);
        co_await flow::Sleep(std::min(ms, 50));
    }
};

} // namespace

class TestTransmitter : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;
    RecModem modem;
    ModemAdapter<RecModem> port{modem};
    View view;
    OnAirList onAir;
    RxOkList rxOk;
    ServerItem server;
    AnnouncementDecoder decoder;
    std::unique_ptr<Transmitter> tx;
    QStringList infos;

    QStringList sent() const { return modem.log.filter(QRegularExpression("^(SendText|SetTxState|TxCarrier|TxLevel)")); }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        useTestServers(app, srv, data.path(), &infos);
        SettingsRecord &s = app.settings;
        s.OwnCallsign = QStringLiteral("QQ9QQ");
        s.OperatorName = QStringLiteral("Jan");
        s.CurrentFrequency = QStringLiteral("14.230");
        s.TxServerUrl = srv.webBase() + QStringLiteral("qq/");
        srv.makeDir(QStringLiteral("TalvoOnAir"));
    }
    void init()
    {
        // Each case starts with a station that has not called yet: a call
        // keyed by the case before would hold its first call for the
        // receivers' busy time.
        tx = std::make_unique<Transmitter>(app, port, view, onAir, rxOk, server, decoder);
        modem.log.clear();
        view.log.clear();
        view.notices.clear();
        infos.clear();
    }

    void frequencyChoice()
    {
        // Incomplete settings: only the mode changes.
        SettingsRecord &s = app.settings;
        const QString name = s.OperatorName;
        s.OperatorName.clear();
        flow::WaitFor(tx->chooseFrequency(QStringLiteral("144.000")));
        QCOMPARE(app.modemMode(), QStringLiteral("FSK-W"));
        QCOMPARE(s.CurrentFrequency, QStringLiteral("14.230"));
        QVERIFY(view.log.isEmpty());
        QCOMPARE(view.rf, -1);
        s.OperatorName = name;

        flow::WaitFor(PublishOnAirEntry(app));
        const QString oldEntry = QStringLiteral("TalvoOnAir/") + OnAirEntryName(s);
        QVERIFY(srv.exists(oldEntry));
        s.ShowFrequency = true;
        flow::WaitFor(tx->chooseFrequency(QStringLiteral(" 7.171 ")));
        QCOMPARE(app.modemMode(), QStringLiteral("GMSK"));
        QCOMPARE(s.CurrentFrequency, QStringLiteral("7.171"));
        QVERIFY(view.lsb);
        QCOMPARE(view.rf, 7171000);
        QCOMPARE(view.scaleLabel, QStringLiteral("Frequency"));
        QVERIFY(view.log.contains("listOnAir"));
        QVERIFY(!srv.exists(oldEntry));  // the entry of the frequency left is withdrawn
        QVERIFY(srv.exists(QStringLiteral("TalvoOnAir/") + OnAirEntryName(s)));

        tx->scaleLabelClick();
        QCOMPARE(view.rf, 0);
        QCOMPARE(view.scaleLabel, QStringLiteral("Tone"));
        QVERIFY(!s.ShowFrequency);
        tx->scaleLabelClick();
        QCOMPARE(view.rf, 7171000);
    }

    void resetModemSettings()
    {
        app.setModemMode(QStringLiteral("FSK-W"));
        tx->resetModem();
        QCOMPARE(modem.log, (QStringList{"Mode FSK-W", "Carrier 1500", "TxCarrier 1500", "ChannelSetting82 250"}));
    }

    void txWithNothingLoaded()
    {
        flow::WaitFor(tx->txPress(QString()));
        QCOMPARE(infos, QStringList{"L97"});
        QVERIFY(view.log.contains("enableLoad"));
        QVERIFY(!view.captions.contains(TransmitView::Tx));
        QVERIFY(sent().isEmpty());
    }

    // While the current item is being prepared (a load or hand-over decoding
    // before its upload) or an upload holds the one upload slot, the presses
    // that start a transmission are refused with the reason and key nothing;
    // one that stops a transmission still stops it. Before, a press during
    // the preparation uploaded and keyed, and the hand-over then uploaded
    // the same item again while receivers were fetching it.
    void pressesRefusedWhileTheItemIsBusy_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("reason");
        QTest::newRow("upload running") << true << kTextUploadStillRunning;
        QTest::newRow("item prepared") << false << kTextItemStillPreparing;
    }
    void pressesRefusedWhileTheItemIsBusy()
    {
        QFETCH(bool, upload);
        QFETCH(int, reason);
        std::optional<PreparingItem> preparing;
        auto busy = [&](bool on) {
            if (upload)
                app.setUploadRunning(on);
            else if (on)
                preparing.emplace(app);
            else
                preparing.reset();
        };
        view.captions.clear();
        const QString pic = data.filePath(QStringLiteral("waiting.jpg"));
        QVERIFY(writeBytes(pic, QByteArray(3000, 'w')));
        busy(true);
        QVERIFY(app.itemBusy());
        flow::WaitFor(tx->txPress(pic));
        flow::WaitFor(tx->cqPress(1, 100));
        flow::WaitFor(tx->textPress(QStringLiteral("Arial_10_0_0"), QStringLiteral("Hello")));
        QCOMPARE(infos, QStringList(3, QStringLiteral("L%1").arg(reason)));
        QVERIFY(sent().isEmpty());
        QVERIFY(!view.captions.contains(TransmitView::Tx));
        QVERIFY(!view.captions.contains(TransmitView::CQ));
        QVERIFY(!view.log.contains("uploadFailure"));
        QVERIFY(!app.uploadFailed());
        busy(false);
        QVERIFY(!app.itemBusy());

        flow::WaitFor(tx->txPress(pic));
        QCOMPARE(view.captions[TransmitView::Tx], QStringLiteral("L11"));
        busy(true);
        modem.log.clear();
        flow::WaitFor(tx->txPress(pic));
        QCOMPARE(sent(), QStringList{"SetTxState 0"});
        QCOMPARE(view.captions[TransmitView::Tx], QStringLiteral("L3"));
        busy(false);
        QVERIFY(QDir(app.dataPath(QStringLiteral("Last30Tx"))).removeRecursively());   // as the next tests expect
    }

    void txAnnouncesTheLoadedItem()
    {
        const QString pic = data.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(writeBytes(pic, QByteArray(4000, 'j')));
        QVERIFY(flow::WaitFor(server.upload(app, pic)));
        QVERIFY(writeBytes(HistoryFile(app.dataPath("Last30Tx"), 1), "older"));
        rxOk.addReports(QStringLiteral("x\r\nx\r\nx\r\nx\r\nx\r\nx\r\nQB2BB_QQ9QQ_1_2_Bob_.txt"), QStringLiteral("QQ9QQ"));
        QElapsedTimer sinceFirstCall;
        sinceFirstCall.start();
        flow::WaitFor(tx->txPress(pic));
        QVERIFY(view.notices.filter(QStringLiteral("L%1").arg(kTextCallWaits)).isEmpty());   // the first call waits for nobody
        const QString a = QStringLiteral("<><><><><>**") + QStringLiteral("QQ9QQ**").repeated(12);
        QCOMPARE(sent(), (QStringList{"TxCarrier 1500", "TxCarrier 1500", "SetTxState 1", "SendText " + a}));
        QCOMPARE(a.size(), 96);
        QCOMPARE(view.scale, 96);
        QCOMPARE(view.captions[TransmitView::Tx], QStringLiteral("L11"));
        QCOMPARE(view.rxOkLabel, QStringLiteral("Rx Ok"));
        QCOMPARE(view.notice, QStringLiteral("L93"));
        QCOMPARE(readBytes(HistoryFile(app.dataPath("Last30Tx"), 1)), QByteArray(4000, 'j'));
        QCOMPARE(readBytes(HistoryFile(app.dataPath("Last30Tx"), 2)), QByteArray("older"));

        // The modem's events: state 1, the echoes, notice 3, state 0, notice 0.
        tx->txState(1);
        QVERIFY(view.log.contains("busy 1"));
        for (int i = 0; i < 96; ++i)
            tx->echo();
        QCOMPARE(view.width, 96);
        QCOMPARE(tx->progress().fraction(), 1.0);
        tx->txNotify(3);
        QVERIFY(modem.log.filter("SendCwId").isEmpty());  // CW id off
        tx->txState(0);
        tx->txNotify(0);
        QCOMPARE(view.captions[TransmitView::Tx], QStringLiteral("L3"));
        QCOMPARE(view.captions[TransmitView::CQ], QStringLiteral("L4"));
        QCOMPARE(view.width, 0);
        QCOMPARE(view.notice, QStringLiteral("L108"));
        QVERIFY(view.noticeGreen);
        QVERIFY(view.log.contains("timer5"));

        // The next call is keyed once the receivers of this one listen
        // again, the notice telling the wait meanwhile; a press while
        // transmitting stops the modem.
        view.notices.clear();
        modem.log.clear();
        flow::WaitFor(tx->txPress(pic));
        QVERIFY(sinceFirstCall.elapsed() >= Transmitter::kCallSpacingMs);
        QVERIFY(!view.notices.filter(QStringLiteral("L%1").arg(kTextCallWaits)).isEmpty());
        QCOMPARE(view.notice, QStringLiteral("L93"));
        QCOMPARE(sent().filter("SendText"), QStringList{"SendText " + a});
        modem.log.clear();
        flow::WaitFor(tx->txPress(pic));
        QCOMPARE(sent(), QStringList{"SetTxState 0"});
        QCOMPARE(view.captions[TransmitView::Tx], QStringLiteral("L3"));
    }

    // The item is on the web space, but its copy for the sent history does not
    // fit on the disk: the item is announced all the same, the history keeps
    // its items where they were, and the operator is told. The history moved
    // before the copy was written, and image1 was lost without a word.
    void sentItemOnAFullDisk()
    {
        const QString pic = data.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(writeBytes(pic, QByteArray(4000, 'j')));  // as the web space holds it
        QVERIFY(flow::WaitFor(server.upload(app, pic)));
        const QString h = app.dataPath("Last30Tx");
        QVERIFY(writeBytes(HistoryFile(h, 1), "older"));
        QVERIFY(writeBytes(HistoryFile(h, 2), "oldest"));
        QFile::remove(HistoryFile(h, 3));
        QStringList notices;
        app.showStatusNotice = [&](const QString &text, bool red) { notices << text + (red ? "|red" : ""); };
        {
            FileSizeLimit full(1000);
            QVERIFY(full.active());
            flow::WaitFor(tx->txPress(pic));
        }
        app.showStatusNotice = nullptr;
        QVERIFY(!sent().filter("SendText").isEmpty());
        QCOMPARE(notices, QStringList{"  " + app.LangText.value(kTextSentNotStored) + "  |red"});
        QCOMPARE(readBytes(HistoryFile(h, 1)), QByteArray("older"));
        QCOMPARE(readBytes(HistoryFile(h, 2)), QByteArray("oldest"));
        QCOMPARE(QDir(h).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("image1"), QStringLiteral("image2")}));
        tx->txNotify(0);
    }

    void sixCharacterCallAndRepeaterTone()
    {
        const QString pic = data.filePath(QStringLiteral("p.jpg"));
        QVERIFY(writeBytes(pic, "picture"));
        app.settings.OwnCallsign = QStringLiteral("QA1ABC");
        app.settings.RepeaterToneOn = true;
        flow::WaitFor(tx->txPress(pic));
        QCOMPARE(view.scale, 108);
        // ResetModem, the carrier, then 1 s of 1750 Hz, 10 s of silence keyed,
        // and the data at the former level.
        const QStringList burst = {"TxCarrier 1500", "TxCarrier 1500", "TxCarrier 1750", "SetTxState 4", "TxLevel 0",
                                   "TxCarrier 1500", "TxLevel 25000", "SetTxState 1"};
        QCOMPARE(sent().mid(0, 8), burst);
        QCOMPARE(view.log.filter("pause"), (QStringList{"pause 1000", "pause 10000"}));
        QCOMPARE(sent().last().size(), int(QStringLiteral("SendText ").size()) + 108);
        tx->txNotify(0);
        app.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        app.settings.RepeaterToneOn = false;
    }

    void textSendAndTxGetsItsItemBack()
    {
        const QString pic = data.filePath(QStringLiteral("sunset.jpg"));
        flow::WaitFor(tx->textPress(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hi")));
        QVERIFY(sent().last().startsWith(QStringLiteral("SendText <>")));
        QVERIFY(!sent().contains("SetTxState 4"));  // no repeater burst for text
        QVERIFY(srv.readFile(QStringLiteral("Talvo/image1")).startsWith("\xFF\xFE"));
        tx->txNotify(0);
        flow::WaitFor(tx->txPress(pic));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray(4000, 'j'));
        tx->txNotify(0);

        // A failed text upload shows the failure box and announces nothing.
        modem.log.clear();
        app.settings.TxServerPassword = QStringLiteral("wrong");
        flow::WaitFor(tx->textPress(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hi again")));
        QVERIFY(view.log.contains("uploadFailure"));
        QVERIFY(sent().filter("SendText").isEmpty());
        QVERIFY(!app.uploadFailed());
        // And Tx that cannot put its item back on the server does not announce.
        flow::WaitFor(tx->txPress(pic));
        QVERIFY(sent().filter("SendText").isEmpty());
        app.settings.TxServerPassword = srv.ftpPassword();
        flow::WaitFor(tx->textPress(QStringLiteral("Arial_20_True_True"), QString()));  // nothing typed
        QVERIFY(sent().filter("SendText").isEmpty());
    }

    void cqButton()
    {
        QVERIFY(writeBytes(app.dataPath(QStringLiteral("73images/733.jpg")), "seventy-three"));
        app.settings.Selected73Slot = 3;
        app.CurrentTab = 1;
        rxOk.addReports(QStringLiteral("x\r\nx\r\nx\r\nx\r\nx\r\nx\r\nQB2BB_QQ9QQ_1_2_Bob_.txt"), QStringLiteral("QQ9QQ"));
        view.rxOkLabel = rxOk.label();
        flow::WaitFor(tx->cqPress(60, 120));  // the middle belongs to 73
        QVERIFY(!app.cqMode());
        QCOMPARE(app.cqCaption(), QStringLiteral("73's"));
        QVERIFY(view.log.contains("rxOkRows"));
        // The list is emptied and its label says so: a count left over an
        // empty list stayed for good when no call followed.
        QVERIFY(rxOk.rows().isEmpty());
        QCOMPARE(view.rxOkLabel, QStringLiteral("Rx Ok"));
        QVERIFY(view.log.contains("page 3"));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("seventy-three"));
        QVERIFY(sent().last().startsWith(QStringLiteral("SendText")));
        tx->txNotify(0);

        // The chosen CQ slot picture is missing.
        app.settings.SelectedCQSlot = 99;  // out of range: slot 1
        flow::WaitFor(tx->cqPress(10, 120));
        QVERIFY(app.cqMode());
        QCOMPARE(app.cqCaption(), QStringLiteral("CQ Talvo"));
        QCOMPARE(infos, QStringList{"L97"});
        QCOMPARE(view.captions[TransmitView::CQ], QStringLiteral("L11"));
        modem.log.clear();
        flow::WaitFor(tx->cqPress(10, 120));  // takes the caption back, sends nothing
        QCOMPARE(sent(), QStringList{"SetTxState 0"});

        // A failed upload left set: waits and sends nothing.
        app.setUploadFailed(true);
        modem.log.clear();
        flow::WaitFor(tx->cqPress(100, 120));
        QVERIFY(sent().filter("SendText").isEmpty());
        QCOMPARE(view.captions[TransmitView::CQ], QStringLiteral("L11"));
        app.setUploadFailed(false);
        flow::WaitFor(tx->cqPress(100, 120));
    }

    // CQ/73 whose picture does not reach the web space: nothing is
    // announced (receivers would fetch the item before), the failure box
    // says so as on the Tx path, and the button is ready again. Before, the
    // call went out whatever the upload did.
    void cqUploadFailureAnnouncesNothing_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("dead server") << "server";
        QTest::newRow("full disk") << "disk";
    }
    void cqUploadFailureAnnouncesNothing()
    {
        QFETCH(QString, why);
        QVERIFY(writeBytes(app.dataPath(QStringLiteral("CQimages/CQ2.jpg")), "cq picture"));
        app.settings.SelectedCQSlot = 2;
        srv.writeFile(QStringLiteral("Talvo/image1"), "the item before");
        const QString address = app.settings.TxServerAddress;
        if (why == QLatin1String("server")) {
            QTcpServer gone;   // a loopback port where nothing listens any more
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            app.settings.TxServerAddress = QStringLiteral("127.0.0.1:%1").arg(gone.serverPort());
        }
        std::optional<FileSizeLimit> full;
        if (why == QLatin1String("disk"))
            full.emplace(4);   // imgTxTemp cannot be written
        view.notice.clear();
        flow::WaitFor(tx->cqPress(10, 120));
        full.reset();
        app.settings.TxServerAddress = address;
        QVERIFY(sent().filter("SendText").isEmpty());
        QVERIFY(!modem.log.contains("SetTxState 1"));
        QCOMPARE(view.log.filter("uploadFailure"), QStringList{"uploadFailure"});
        QVERIFY(!app.uploadFailed());
        QCOMPARE(view.captions[TransmitView::CQ], QStringLiteral("L4"));
        QVERIFY(view.notice.isEmpty());   // never "Transmitting..."
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("the item before"));
        // The next press sends the picture.
        modem.log.clear();
        flow::WaitFor(tx->cqPress(10, 120));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("cq picture"));
        QVERIFY(sent().last().startsWith(QStringLiteral("SendText")));
        tx->txNotify(0);
    }

    void tuneAndCwId()
    {
        // Without an identification the tune's transmission ends with its stop.
        app.settings.CwIdOn = false;
        tx->tunePress();
        QCOMPARE(sent().last(), QStringLiteral("SetTxState 4"));
        tx->tunePress();
        QCOMPARE(view.captions[TransmitView::Tune], QStringLiteral("L12"));
        QVERIFY(!app.tuneActive());
        QVERIFY(modem.log.filter("SendCwId").isEmpty());

        // With one: the stop sends it once, the mark lasts while it is keyed and
        // goes with the modem's key-up after it.
        app.settings.CwIdOn = true;
        tx->tunePress();
        modem.log.clear();
        view.log.clear();
        view.notice.clear();
        tx->tunePress();
        QCOMPARE(modem.log.filter("SendCwId"), QStringList{"SendCwId de QQ9QQ"});
        QVERIFY(modem.log.contains("CwSpeed 20"));
        QCOMPARE(modem.log.mid(modem.log.size() - 2), (QStringList{"SetTxState 2", "SetTxState 3"}));
        QVERIFY(app.tuneActive());
        tx->txState(0);   // the tone stopped
        tx->txState(1);   // the identification keyed
        QVERIFY(app.tuneActive());
        tx->txState(0);
        QVERIFY(!app.tuneActive());
        tx->txNotify(0);  // the tune's end: no RX-OK poll, no "uploaded" notice
        QVERIFY(!view.log.contains("timer5"));
        QVERIFY(view.notice.isEmpty());

        // The next announcement ends with its own identification, and its end
        // starts the poll.
        tx->txState(1);
        tx->txNotify(3);
        QCOMPARE(modem.log.filter("SendCwId").size(), 2);
        tx->txState(0);
        tx->txNotify(0);
        QVERIFY(view.log.contains("timer5"));
        tx->txNotify(1);
        tx->txNotify(2);
        QCOMPARE(modem.log.filter("SendCwId").size(), 2);
        app.settings.CwIdOn = false;
    }

    void signalLabel()
    {
        modem.snr = 12.5;
        tx->levelUpdate();
        QCOMPARE(app.signalReport(), QStringLiteral("S/N=12dB"));
        modem.snr = 13.5;
        tx->levelUpdate();
        QCOMPARE(app.signalReport(), QStringLiteral("S/N=14dB"));
    }
};

QTEST_MAIN(TestTransmitter)
#include "test_transmitter.moc"
