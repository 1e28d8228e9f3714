// Flows that run side by side: a whole station (main window, station link,
// modem on the in-memory air) against real servers, each case starting one
// operation while another waits on a server that holds its end (a withheld
// "226", a read that never moves, a reply that never comes). What each case
// asserts is an order of events, never a time: the second operation ends
// while the first still waits, and no event loop was nested in any flow's
// step (nestedloops.h).
#include "nestedloops.h"
#include "stationfixture.h"
#include "testpictures.h"

#include "services/digisitespublish.h"
#include "mainwindow/picturepanes.h"
#include "services/flowwait.h"
#include "services/itemhistory.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "stationlink/textitem.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Reads an address as a flow of its own; `ended` tells when it has ended.
flow::Task<void> readAddress(QString url, bool *ended)
{
    co_await net::httpGet(url, QStringLiteral("Talvo"));
    *ended = true;
}

// A web server that takes connections and never answers.
struct SilentServer {
    QTcpServer server;
    QList<QTcpSocket *> held;
    SilentServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *c = server.nextPendingConnection())
                held << c;
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/item").arg(server.serverPort()); }
};

StationSetup setupA()
{
    StationSetup s;
    s.call = QStringLiteral("QA1AA");
    s.name = QStringLiteral("Ann");
    s.frequency = QStringLiteral("7.171");
    s.webFolder = QStringLiteral("qa/");
    return s;
}

// The station's web space on a server of its own (its upload can then be
// held there while the shared server answers).
void useWebSpace(Station &st, const TestServers &web)
{
    st.state.settings.TxServerAddress = web.ftpHost();
    st.state.settings.TxServerUser = web.ftpUser();
    st.state.settings.TxServerPassword = web.ftpPassword();
}

QString writeItem(Station &st, const QByteArray &bytes)
{
    const QString path = st.path(QStringLiteral("item.jpg"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestFlows : public QObject {
    Q_OBJECT
    TestServers srv;   // the shared server, where the other station's item lies too

private slots:
    void initTestCase()
    {
        nestedloops::watch();
        srv.setWebTrickle(true);
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        srv.writeFile(QStringLiteral("qb/Talvo/image1"), testpictures::cameraJpeg(800, 600, 85));
    }
    void init() { nestedloops::seen().clear(); }
    void cleanup()
    {
        QVERIFY2(nestedloops::seen().isEmpty(), qPrintable(nestedloops::seen().join(QStringLiteral(", "))));
    }

    // The check itself: a loop nested in a step is seen, whichever kind.
    void nestedLoopIsSeen()
    {
        QTimer::singleShot(0, [] {});
        flow::Start(nullptr, []() -> flow::Task<void> {
            QTimer::singleShot(0, [] {});
            QCoreApplication::processEvents();
            co_return;
        }());
        QVERIFY(!nestedloops::seen().isEmpty());
        nestedloops::seen().clear();
        flow::Start(nullptr, []() -> flow::Task<void> {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
            co_return;
        }());
        QVERIFY(!nestedloops::seen().isEmpty());
        nestedloops::seen().clear();
    }

    // A good upload beside reads that never end (a server that never
    // answers, one that sends a byte a second): the call goes out once the
    // upload is there, while both reads still run.
    void announcementNotHeldByReads()
    {
        Station a(srv, setupA(), ModemAir::create());
        const QString item = writeItem(a, testpictures::cameraJpeg(640, 480, 85, 3));
        QVERIFY(!item.isEmpty());
        a.state.setTxItemPath(item);
        bool keyed = false;
        connect(a.modem.get(), &Modem::TxState, this, [&](int s) { keyed = keyed || s == 1; });
        SilentServer silent;
        bool silentEnded = false, trickleEnded = false;
        emit a.w->panes().txFrame->txClicked();
        QVERIFY(a.state.uploadRunning());
        flow::Start(nullptr, readAddress(silent.address(), &silentEnded));
        flow::Start(nullptr, readAddress(srv.trickleAddress(1, 1, QStringLiteral("trickle")), &trickleEnded));
        QTRY_VERIFY_WITH_TIMEOUT(keyed, 60000);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), testpictures::cameraJpeg(640, 480, 85, 3));
        QVERIFY2(!silentEnded && !trickleEnded, "the call waited for a read");
        net::CancelRunningTransfers();
        QTRY_VERIFY_WITH_TIMEOUT(silentEnded && trickleEnded, 30000);
    }

    // A reception while the station's own upload waits for a server that
    // withholds its "226": the item is shown and reported while the upload
    // still waits.
    void receptionBesideHeldUpload()
    {
        TestServers web;
        TALVO_START_SERVERS(web);
        Station a(srv, setupA(), ModemAir::create());
        useWebSpace(a, web);
        const QString item = writeItem(a, testpictures::cameraJpeg(640, 480, 85, 5));
        a.state.setTxItemPath(item);
        web.setFtpFault(TestServers::FtpFault::No226);
        emit a.w->panes().txFrame->txClicked();
        QTRY_VERIFY_WITH_TIMEOUT(web.exists(QStringLiteral("Talvo/image1.part")), 30000);
        QVERIFY(a.state.uploadRunning());

        flow::Start(nullptr, a.link->receiver().receiveItem(srv.webBase() + QStringLiteral("qb/Talvo/image1"),
                                                            QStringLiteral("QB2BB")));
        const QString report = QStringLiteral("TalvoRxOk/") + RxOkReportName(a.state.settings, QStringLiteral("QB2BB"));
        QTRY_VERIFY_WITH_TIMEOUT(srv.exists(report), 30000);
        QCOMPARE(a.w->panes().rx->senderLabel()->text(), QStringLiteral("de QB2BB"));
        QVERIFY(a.w->panes().rx->captionLabel()->text().contains(QStringLiteral("800 x 600")));
        QVERIFY2(a.state.uploadRunning(), "the reception waited for the upload");
        net::CancelRunningTransfers();
        QTRY_VERIFY_WITH_TIMEOUT(!a.state.uploadRunning(), 30000);
    }

    // A shared server that never answers the report: the caption is shown
    // all the same, and the reception has ended, while the report waits.
    void captionNotHeldByTheReport()
    {
        TestServers shared;
        TALVO_START_SERVERS(shared);
        shared.makeDir(QStringLiteral("TalvoOnAir"));
        shared.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(shared, setupA(), ModemAir::create());
        shared.setFtpFault(TestServers::FtpFault::NoReply);
        flow::Start(nullptr, a.link->receiver().receiveItem(srv.webBase() + QStringLiteral("qb/Talvo/image1"),
                                                            QStringLiteral("QB2BB")));
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().rx->senderLabel()->text(), QStringLiteral("de QB2BB"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(a.w->panes().rx->captionLabel()->text().contains(QStringLiteral("800 x 600")), 30000);
        const QString report = QStringLiteral("TalvoRxOk/") + RxOkReportName(a.state.settings, QStringLiteral("QB2BB"));
        QVERIFY2(!shared.exists(report), "the report went before the caption");
        net::CancelRunningTransfers();
    }

    // Transmit pressed while a large received picture decodes: the picture
    // is shown when its decode ends, while the upload still runs.
    void pictureShownBesideUpload()
    {
        TestServers web;
        web.setFtpSlow(40 * 1000, 0);
        TALVO_START_SERVERS(web);
        Station a(srv, setupA(), ModemAir::create());
        useWebSpace(a, web);
        srv.writeFile(QStringLiteral("qc/Talvo/image1"), testpictures::progressiveJpeg(6000, 4500));
        const QString item = writeItem(a, testpictures::cameraJpeg(2000, 1500, 95, 7));
        QVERIFY(QFileInfo(item).size() > 400 * 1000);
        a.state.setTxItemPath(item);
        flow::Start(nullptr, a.link->receiver().receiveItem(srv.webBase() + QStringLiteral("qc/Talvo/image1"),
                                                            QStringLiteral("QC3CC")));
        // The item is downloaded; its decode runs on a picture thread.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(a.path(QStringLiteral("Last30Rx/image1"))), 30000);
        emit a.w->panes().txFrame->txClicked();
        QTRY_VERIFY_WITH_TIMEOUT(a.w->panes().rx->captionLabel()->text().contains(QStringLiteral("6000 x 4500")),
                                 60000);
        QVERIFY2(a.state.uploadRunning(), "the picture waited for the upload's end");
        net::CancelRunningTransfers();
        QTRY_VERIFY_WITH_TIMEOUT(!a.state.uploadRunning(), 30000);
    }

    // A queued publication whose server withholds its "226", and an on-air
    // refresh started meanwhile: the refresh ends in its own time.
    void refreshBesideHeldPublish()
    {
        TestServers ds;
        TALVO_START_SERVERS(ds);
        Station a(srv, setupA(), ModemAir::create());
        a.state.settings.DigiSitesAddress = ds.ftpHost();
        a.state.settings.DigiSitesUser = ds.ftpUser();
        a.state.settings.DigiSitesPassword = ds.ftpPassword();
        a.state.settings.DigiSitesFolder = QStringLiteral("qa");
        a.state.settings.DigiSitesUploadOn = 1;
        srv.writeFile(QStringLiteral("TalvoOnAir/QB2BB_7--1171_Bob_http--3--4--4x--4_.txt"), "06/15/2024\r\n");
        const QString picture = writeItem(a, testpictures::cameraJpeg(640, 480, 85, 9));
        ds.setFtpFault(TestServers::FtpFault::No226);
        QObject owner;
        bool published = false, ended = false;
        stationlink::QueueReceivedPicture(a.state, &owner, picture, {}, [&](bool ok) {
            published = ok;
            ended = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(ds.exists(QStringLiteral("qa/image1.next.part")), 30000);
        QVERIFY(a.state.uploadRunning());
        bool refreshed = false;
        flow::Start(nullptr, [](stationlink::StationLink *link, bool *done) -> flow::Task<void> {
            co_await link->listOnAir();
            *done = true;
        }(a.link.get(), &refreshed));
        QTRY_VERIFY_WITH_TIMEOUT(refreshed, 30000);
        QVERIFY2(!ended, "the refresh waited for the publication");
        QVERIFY(a.link->onAir().find(QStringLiteral("QB2BB")) >= 0);
        net::CancelRunningTransfers();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QVERIFY(!published);
        srv.writeFile(QStringLiteral("TalvoOnAir/QB2BB_7--1171_Bob_http--3--4--4x--4_.txt"), QByteArray());
        QFile::remove(srv.root() + QStringLiteral("/TalvoOnAir/QB2BB_7--1171_Bob_http--3--4--4x--4_.txt"));
    }

    // A text spoken while an upload and a reception run: neither waits for
    // the speech, which goes on after both have ended.
    void speechHoldsNoOtherFlow()
    {
        QTemporaryDir bin;
        const QString speaker = bin.filePath(QStringLiteral("speaker"));
        {
            QFile f(speaker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nexec sleep 60\n");
        }
        QFile::setPermissions(speaker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Station a(srv, setupA(), ModemAir::create());
        a.link->speechAllowed = true;
        a.state.SpeechProgram = speaker;
        a.state.settings.SpeechOn = 1;
        srv.writeFile(QStringLiteral("qd/Talvo/image1"),
                      stationlink::BuildTextItem(QStringLiteral("Arial_12_False_False_0_0"), QStringLiteral("Hello there")));
        flow::Start(nullptr, a.link->receiver().receiveItem(srv.webBase() + QStringLiteral("qd/Talvo/image1"),
                                                            QStringLiteral("QD4DD")));
        // The message is stored and shown; its speech has started.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(a.path(QStringLiteral("Last30Msg"))).entryList(QDir::Files).isEmpty(), 30000);
        const QString item = writeItem(a, testpictures::cameraJpeg(640, 480, 85, 11));
        a.state.setTxItemPath(item);
        bool keyed = false;
        connect(a.modem.get(), &Modem::TxState, this, [&](int s) { keyed = keyed || s == 1; });
        emit a.w->panes().txFrame->txClicked();
        flow::Start(nullptr, a.link->receiver().receiveItem(srv.webBase() + QStringLiteral("qb/Talvo/image1"),
                                                            QStringLiteral("QB2BB")));
        QTRY_VERIFY_WITH_TIMEOUT(keyed, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().rx->senderLabel()->text(), QStringLiteral("de QB2BB"), 30000);
        // The text's report goes after its speech: not yet.
        const QString textReport =
            QStringLiteral("TalvoRxOk/") + RxOkReportName(a.state.settings, QStringLiteral("QD4DD"));
        QVERIFY2(!srv.exists(textReport), "the speech ended before the other flows, or was not waited for");
    }
};

QTEST_MAIN(TestFlows)
#include "test_flows.moc"
