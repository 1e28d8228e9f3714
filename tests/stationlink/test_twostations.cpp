// Two stations exchange a picture through the real servers: A's transmitter
// announces, its modem's text reaches B's receiver character by character,
// B fetches, keeps, archives and confirms, and A's RX-OK poll lists B.
#include "services/flowwait.h"
#include "services/sharedserver.h"
#include "stationlink/blocklist.h"
#include "services/currentitem.h"
#include "services/itemhistory.h"
#include "stationlink/modemport.h"
#include "stationlink/onairlist.h"
#include "stationlink/receiver.h"
#include "stationlink/rxoklist.h"
#include "stationlink/transmitter.h"
#include "linktest.h"

#include <QtTest>

using namespace stationlink;

namespace {

// The air between the stations: what A's modem sends, B's modem decodes.
struct Air {
    // Grows with each SendText and is never emptied, so the length check later in the test holds
    // only while a single call has been keyed.
    QString text;
};

// Overrides just the signal reading and SendText; every other modem call falls through to NoModem.
// The Air is held by reference and so has to be declared before the modem and outlive it.
struct AirModem : NoModem {
    Air &air;
    explicit AirModem(Air &a) : air(a) {}
    double SignalToNoise() const override { return 11.5; }
    void SendText(const QString &t) override { air.text += t; }
};

// Keeps the two things the picture test looks at, the start of the poll and the RX-OK label, and
// drops all other output. The label is also written from outside, by the poll's showLabel
// callback.
struct QuietTransmitView : TransmitView {
    bool pollStarted = false;
    QString rxOkLabel;
    void setButtonCaption(Button, const QString &) override {}
    void setTransmitBusy(bool) override {}
    void enableLoad() override {}
    void setTxProgress(int, int) override {}
    void setUploadNotice(const QString &, bool) override {}
    void setScaleLabel(const QString &) override {}
    void setDialScale(bool, qint32) override {}
    void rxOkListChanged() override {}
    void setRxOkLabel(const QString &l) override { rxOkLabel = l; }
    void startRxOkPoll() override { pollStarted = true; }
    flow::Task<void> listOnAir() override { co_return; }
    void showPage(int) override {}
    void showUploadFailure() override {}
    // Sleeps the full time asked for, so a step that pauses takes real time here.
    flow::Task<void> pause(int ms) override { co_await flow::Sleep(ms); }
};

struct QuietReceptionView : ReceptionView {
    void setStatusProgress(qint64, qint64) override {}
    QString sender, caption;
    // Must be set before listOnAir runs: calling an empty std::function throws
    // std::bad_function_call.
    std::function<flow::Task<void>()> refresh;
    void startBusyTimer() override {}
    void startStatusTimer() override {}
    void startLookupTimer() override {}
    void advanceTxProgress() override {}
    void idleTxProgress() override {}
    void clearTxProgress() override {}
    void setCallLabel(const QString &, bool) override {}
    void showStatus(const QString &, bool) override {}
    void hideStatus() override {}
    void playSound(const QString &) override {}
    void resetModem() override {}
    void resetCarrier() override {}
    flow::Task<void> listOnAir() override { co_await refresh(); }
    void showTextMessage(const QString &, const TextReception &) override {}
    flow::Task<void> speak(QString) override { co_return; }
    // The path is taken by value, so it lives in the coroutine frame and stays valid while the
    // measuring is suspended.
    flow::Task<ShownItem> showItem(QString p, QString) override { co_return co_await MeasurePicture(p); }
    void showReceivedCaptions(const QString &s, const QString &c) override
    {
        sender = s;
        caption = c;
    }
    // Deletes the file for good instead of trashing it, and returns false when it cannot be
    // removed.
    bool moveToTrash(const QString &p) override { return QFile::remove(p); }
    void archiveChanged() override {}
};

// Built anew from the settings on each call. The tests hand it to refresh inside a lambda, so the
// inputs are read when refresh asks for them rather than when the lambda is made.
OnAirList::Inputs inputsOf(const AppState &app)
{
    OnAirList::Inputs in;
    in.ownFrequency = app.settings.CurrentFrequency;
    in.usersFile = app.dataPath(QStringLiteral("TalvoUsers.lst"));
    return in;
}

} // namespace

class TestTwoStations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each station starts by withdrawing its stale entry, publishing its
    // entry and listing: the second one lists the first at once, while the
    // first lists the second only at its next listing.
    void startUpListsStationsAlreadyOnAir()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        QTemporaryDir dirA, dirB;
        QStringList infos;
        AppState a, b;
        useTestServers(a, srv, dirA.path(), &infos);
        useTestServers(b, srv, dirB.path(), &infos);
        a.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        a.settings.OperatorName = QStringLiteral("Jan Doe");
        b.settings.OwnCallsign = QStringLiteral("QB2BB");
        b.settings.OperatorName = QStringLiteral("Bob Roe");
        for (AppState *s : {&a, &b}) {
            s->settings.CurrentFrequency = QStringLiteral("145.500");
            s->settings.TxServerUrl = srv.webBase();
        }
        // A stale entry of B from an earlier run, on the same frequency.
        flow::WaitFor(PublishOnAirEntry(b));

        OnAirList onAirA, onAirB;
        // The order matters: withdrawing goes by callsign, so doing it after publishing would take
        // away the fresh entry as well. Each WaitFor finishes its step before the next one starts,
        // so the listing at the end already includes the station's own entry.
        const auto startUp = [](AppState &s, OnAirList &list) {
            flow::WaitFor(WithdrawOnAirEntry(s, s.settings.OwnCallsign));
            flow::WaitFor(PublishOnAirEntry(s));
            flow::WaitFor(list.refresh(s, [&] { return inputsOf(s); }));
        };
        startUp(a, onAirA);
        // A withdrew only its own entries: B's stale one is still listed.
        QCOMPARE(onAirA.rows().size(), 2);
        // Only the server changes here. A's rows are what its last refresh found, so they drop
        // from two to one after the refresh that follows.
        flow::WaitFor(WithdrawOnAirEntry(b, b.settings.OwnCallsign));
        flow::WaitFor(onAirA.refresh(a, [&] { return inputsOf(a); }));
        QCOMPARE(onAirA.rows().size(), 1);
        QVERIFY(onAirA.rows().at(0).startsWith(QStringLiteral("QQ9QQ")));

        // B finds A's entry and its own, two rows, while A's list stays at one until A refreshes
        // again.
        startUp(b, onAirB);
        QCOMPARE(onAirB.rows().size(), 2);
        QCOMPARE(onAirA.rows().size(), 1);
        flow::WaitFor(onAirA.refresh(a, [&] { return inputsOf(a); }));
        QCOMPARE(onAirA.rows().size(), 2);
        // Both stations report into the same infos list, so one check covers both, and a failure
        // prints the collected messages.
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(u'|')));
    }

    void pictureFromAToB()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        QTemporaryDir dirA, dirB, archiveB;
        QStringList infos;
        Air air;

        // Station A: QQ9QQ, its web space is the server's root.
        AppState a;
        useTestServers(a, srv, dirA.path(), &infos);
        a.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        a.settings.OperatorName = QStringLiteral("Jan Doe");
        a.settings.CurrentFrequency = QStringLiteral("14.230");
        a.settings.TxServerUrl = srv.webBase();
        // Station B: QB2BB with an archive and a Digi-Site.
        AppState b;
        // No modem is attached to B in this test, so its report is set by hand; the trailer of the
        // stored picture is checked for this same text.
        b.setSignalReport(QStringLiteral("S/N=12dB")); // the last level update's report
        useTestServers(b, srv, dirB.path(), &infos);
        b.settings.OwnCallsign = QStringLiteral("QB2BB");
        b.settings.OperatorName = QStringLiteral("Bob");
        b.settings.Latitude = QStringLiteral("52.5");
        b.settings.Longitude = QStringLiteral("4.25");
        b.settings.CurrentFrequency = QStringLiteral("14.230");
        b.settings.TxServerUrl = srv.webBase() + QStringLiteral("qb/");
        b.settings.RxArchiveOn = 1;
        b.settings.RxArchiveFolder = archiveB.path() + QStringLiteral("/");
        b.settings.DigiSitesFolder = QStringLiteral("bob");
        b.settings.DigiSitesUploadOn = 1;
        // Both entries are up before either list is read, which is why B's list has two rows by
        // the time the receiver is given it.
        flow::WaitFor(PublishOnAirEntry(a));
        flow::WaitFor(PublishOnAirEntry(b));

        OnAirList onAirA, onAirB;
        flow::WaitFor(onAirA.refresh(a, [&] { return inputsOf(a); }));
        flow::WaitFor(onAirB.refresh(b, [&] { return inputsOf(b); }));
        QCOMPARE(onAirB.rows().size(), 2);

        RxOkList rxOkA;
        ServerItem serverA;
        AnnouncementDecoder decoderA;
        AirModem modemA(air);
        QuietTransmitView txViewA;
        // The transmitter's collaborators are declared before it, so they are destroyed after it.
        Transmitter txA(a, modemA, txViewA, onAirA, rxOkA, serverA, decoderA);

        BlockList blocksB;
        QuietReceptionView rxViewB;
        // Ties the receiver's request for a new listing to the same onAirB object the receiver was
        // built with.
        rxViewB.refresh = [&] { return onAirB.refresh(b, [&] { return inputsOf(b); }); };
        Receiver rxB(b, onAirB, blocksB, rxViewB);

        // A loads a 640 x 480 JPEG and presses Tx.
        const QByteArray pic = pictureBytes(640, 480);
        const QString loaded = dirA.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(writeBytes(loaded, pic));
        QVERIFY(flow::WaitFor(serverA.upload(a, loaded)));
        flow::WaitFor(txA.txPress(loaded));
        // The call is "<><><><><>**", 12 characters, then "QQ9QQ**" twelve times, 12 x 7 = 84,
        // together 96. A six-character callsign would give 12 + 12 x 8 = 108.
        QCOMPARE(air.text.size(), 96);
        QCOMPARE(readBytes(HistoryFile(a.dataPath(QStringLiteral("Last30Tx")), 1)), pic);

        // The announcement on the air, with some noise in front.
        for (QChar c : QStringLiteral("e5 t**") + air.text)
            rxB.rxChar(QString(c), false);
        // B receives, shows, reports and publishes while A's call ends.
        txA.txNotify(0);
        // The characters only set B's work going; fetching, storing and publishing run on as
        // flows. They must have ended before the files below are read.
        QVERIFY(flowsEnded());
        QVERIFY(txViewA.pollStarted);

        const QByteArray got = readBytes(HistoryFile(b.dataPath(QStringLiteral("Last30Rx")), 1));
        // The stored item is the picture's bytes unchanged, followed by a text trailer with the
        // sender and B's signal report, closed by CR LF. It is therefore longer than the picture,
        // and an equality check against pic would fail.
        QVERIFY(got.startsWith(pic));
        QVERIFY(got.mid(pic.size()).startsWith("***QQ9QQ-TALVO-*S/N=12dB*"));
        QVERIFY(got.endsWith("\r\n"));
        QCOMPARE(rxViewB.sender, QStringLiteral("de QQ9QQ"));
        QVERIFY(rxViewB.caption.contains(QStringLiteral("640 x 480 pixels")));
        QCOMPARE(QDir(archiveB.path()).entryList(QDir::Files).size(), 1);
        // The Digi-Site copy is compared with the stored item, not with the original picture, so
        // it has to carry the trailer too.
        QCOMPARE(srv.readFile(QStringLiteral("bob/image1")), got);
        QVERIFY(srv.exists(QStringLiteral("bob/checknew.jpg")));

        // A's poll: four passes list B, then the reports are gone.
        RxOkPoll poll;
        // Supplies only the display callbacks; serverHost combines them with station A's state to
        // give the host the passes run against.
        RxOkPoll::Host side;
        QStringList labels;
        side.showLabel = [&](const QString &l) {
            txViewA.rxOkLabel = l;
            labels << l;
        };
        // The label takes the text colour back once, after the fourth pass.
        side.restoreLabelColour = [&] { labels << QStringLiteral("colour"); };
        const RxOkPoll::Host host = RxOkPoll::serverHost(a, side);
        for (int i = 0; i < 4; ++i)
            QVERIFY(flow::WaitFor(poll.pass(rxOkA, a.settings.OwnCallsign, host)));
        QCOMPARE(labels.count(QStringLiteral("colour")), 1);
        // Fixes the order at the end of the fourth pass: the colour is restored first, then the
        // label with the count is shown.
        QCOMPARE(labels.mid(labels.size() - 2), (QStringList{"colour", "Rx Ok (1)"}));
        // Tab-separated callsign, an empty column, latitude, longitude and name, matching the
        // settings given to B above.
        QCOMPARE(rxOkA.rows(), QStringList{"QB2BB\t\t52.5\t4.25\tBob"});
        QCOMPARE(txViewA.rxOkLabel, QStringLiteral("Rx Ok (1)"));
        QVERIFY(QDir(srv.root() + QStringLiteral("/TalvoRxOk")).entryList(QDir::Files).isEmpty());
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(u'|')));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTwoStations)
#include "test_twostations.moc"
