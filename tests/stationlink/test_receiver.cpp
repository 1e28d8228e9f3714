// The receiving station from announcement to confirmation, against real servers.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/filesave.h"
#include "services/heap.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "services/digisitespublish.h"
#include "services/upload.h"
#include "stationlink/announcement.h"
#include "stationlink/blocklist.h"
#include "services/itemhistory.h"
#include "stationlink/onairlist.h"
#include "stationlink/fetch.h"
#include "stationlink/receiver.h"
#include "stationlink/rxoklist.h"
#include "stationlink/textitem.h"
#include "filesizelimit.h"
#include "testmounts.h"
#include "testpictures.h"
#include "services/language.h"
#include "linktest.h"

#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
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
    std::function<flow::Task<void>()> onListOnAir;

    void startBusyTimer() override { calls << "timer1"; }
    void startStatusTimer() override { calls << "timer2"; }
    std::function<void()> onLookupTimer;
    void startLookupTimer() override
    {
        calls << "timer3";
        if (onLookupTimer)
            onLookupTimer();
    }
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
        statuses << t;
        status = t;
        statusRed = red;
        statusShown = true;
    }
    void hideStatus() override
    {
        statusShown = false;
        statusRed = false;
    }
    QStringList statuses;   // every status text shown, in order
    QList<qint64> progress; // the bar's byte counts
    qint64 progressTotal = 0;
    void setStatusProgress(qint64 done, qint64 total) override
    {
        progress << done;
        progressTotal = total;
    }
    void playSound(const QString &f) override { calls << "sound " + f; }
    void resetModem() override { calls << "resetModem"; }
    void resetCarrier() override { calls << "resetCarrier"; }
    flow::Task<void> listOnAir() override
    {
        ++listOnAirRuns;
        if (onListOnAir)
            co_await onListOnAir();
    }
    void showTextMessage(const QString &c, const TextReception &t) override
    {
        textFrom = c;
        textMessage = t.message;
    }
    flow::Task<void> speak(QString) override
    {
        calls << "speak";
        co_return;
    }
    flow::Task<ShownItem> showItem(QString itemPath, QString) override { co_return co_await MeasurePicture(itemPath); }
    void showReceivedCaptions(const QString &s, const QString &c) override
    {
        sender = s;
        caption = c;
    }
    bool moveToTrash(const QString &p) override { return QFile::remove(p); }
    void archiveChanged() override { calls << "archiveChanged"; }
};

// Station QB2BB on the test servers, publishing to its Digi-Sites folder
// "dsb", with QA1ABC on the air (its item below "qa/").
void receivingStation(AppState &app, TestServers &srv, const QString &dataFolder, QStringList *infos)
{
    useTestServers(app, srv, dataFolder, infos);
    SettingsRecord &s = app.settings;
    s.OwnCallsign = QStringLiteral("QB2BB");
    s.OperatorName = QStringLiteral("Bob");
    s.Latitude = QStringLiteral("52.5");
    s.Longitude = QStringLiteral("4.3");
    s.CurrentFrequency = QStringLiteral("145.500");
    s.TxServerUrl = srv.webBase() + QStringLiteral("qb/");
    s.DigiSitesFolder = QStringLiteral("dsb");
    s.DigiSitesUploadOn = 1;
    srv.makeDir(QStringLiteral("TalvoRxOk"));
    const QString sender = QStringLiteral("QA1ABC_145.500_Ann_") + srv.webBase() + QStringLiteral("qa/");
    srv.writeFile(QStringLiteral("TalvoOnAir/") + EscapedName(sender) + QStringLiteral("_.txt"), "x\r\n");
}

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

    flow::Task<void> refreshing()
    {
        return onAir.refresh(app, [this] {
            OnAirList::Inputs in;
            in.usersFile = app.dataPath(QStringLiteral("TalvoUsers.lst"));
            in.blockEntries = blocks.entries();
            return in;
        });
    }
    void refresh() { flow::WaitFor(refreshing()); }
    // The announcement heard, and what it started (the reception, its
    // report and publication) run to their ends.
    void announce(const QString &call)
    {
        rx->timer1Tick();  // any earlier busy state is over
        for (QChar c : BuildAnnouncement(call))
            rx->rxChar(QString(c), false);
        QVERIFY2(flowsEnded(), "the reception did not end");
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
        receivingStation(app, srv, data.path(), &infos);
        app.setSignalReport(QStringLiteral("S/N=12dB")); // the last level update's report
        SettingsRecord &s = app.settings;
        s.RxArchiveOn = 1;
        s.RxArchiveFolder = archive.path() + QStringLiteral("/");
        s.SoundOkOn = 1;
        s.SoundFailedOn = 1;
        srv.writeFile(QStringLiteral("TalvoOnAir/") + EscapedName(QStringLiteral("QC3CC_7.100_Cy_httpx://evil/")) +
                          QStringLiteral("_.txt"),
                      "x\r\n");
        refresh();
        QCOMPARE(onAir.rows().size(), 2);
        view.onListOnAir = [this] { return refreshing(); };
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
        const int releases = FreeMemoryReleases();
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
        // Publishing showed the panel with its notice and ran the bar to the end.
        QVERIFY(view.statuses.contains(QStringLiteral("  ") + app.LangText.value(88) + QStringLiteral("  ")));
        QVERIFY(view.progress.size() >= 2);
        QCOMPARE(view.progress.last(), qint64(stored.size()));
        QCOMPARE(view.progressTotal, qint64(stored.size()));
        QVERIFY(srv.exists(QStringLiteral("dsb/checknew.jpg")));
        QVERIFY(!app.uploadFailed());
        // The own entry was missing from the list: published again, list reloaded.
        QVERIFY(view.listOnAirRuns >= 1);
        QVERIFY(onAir.find(QStringLiteral("QB2BB")) >= 0);
        QVERIFY(!view.statusShown);
        // The received picture's buffers go back to the system soon after
        // (hours on the air must not keep each picture's high-water mark).
        QTRY_VERIFY_WITH_TIMEOUT(FreeMemoryReleases() > releases, 30000);
    }

    void blockedSenderIsNotFetched()
    {
        const int before = requestsFor(QStringLiteral("/qa/Talvo/image1"));
        // Typed with a blank after it: the row shows blocked, so nothing is fetched.
        blocks.add(QStringLiteral("QA1ABC "));
        onAir.markBlocked(blocks.entries());
        QVERIFY(onAir.rows().value(onAir.find(QStringLiteral("QA1ABC"))).startsWith(QStringLiteral("QA1ABC  ********")));
        announce(QStringLiteral("QA1ABC"));
        QCOMPARE(requestsFor(QStringLiteral("/qa/Talvo/image1")), before);
        QVERIFY(view.callBlocked);
        QCOMPARE(view.callLabel, QStringLiteral("QA1ABC L132"));
        QVERIFY(!view.calls.contains("sound DownloadOk.wav"));
        QVERIFY(!rx->decoder().fetchRunning());
        blocks.removeAt(0);
        refresh();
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

    // Portable, mobile and prefixed callsigns (the callsign box takes "/"):
    // announced on the air and found in the on-air list; a text message is
    // shown and stored in the message history, a picture in the history, the
    // archive and on Digi-Sites, each under names that are no paths; both are
    // confirmed by an RX-OK report.
    void portableAndPrefixedCallsigns_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("fileCall");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("picture");
        QTest::newRow("/P") << QStringLiteral("QO1KK/P") << QStringLiteral("QO1KK--4P") << QStringLiteral("qop/")
                            << false;
        QTest::newRow("/M") << QStringLiteral("QO1KK/M") << QStringLiteral("QO1KK--4M") << QStringLiteral("qom/")
                            << false;
        QTest::newRow("prefix") << QStringLiteral("DL/K1ABC") << QStringLiteral("DL--4K1ABC")
                                << QStringLiteral("dlk/") << false;
        QTest::newRow("/P, picture") << QStringLiteral("QO1KK/P") << QStringLiteral("QO1KK--4P")
                                     << QStringLiteral("qop/") << true;
    }
    void portableAndPrefixedCallsigns()
    {
        QFETCH(QString, call);
        QFETCH(QString, fileCall);
        QFETCH(QString, folder);
        QFETCH(bool, picture);
        const QString entry = QStringLiteral("TalvoOnAir/") +
                              EscapedName(call + QStringLiteral("_7.100_Kai_") + srv.webBase() + folder) +
                              QStringLiteral("_.txt");
        srv.writeFile(entry, "x\r\n");
        const QByteArray item = picture ? pictureBytes(64, 48)
                                        : BuildTextItem(QStringLiteral("Arial_20_True_True"),
                                                        QStringLiteral("Hi from ") + call);
        srv.writeFile(folder + QStringLiteral("Talvo/image1"), item);
        refresh();
        const QString messages = app.dataPath(QStringLiteral("Last30Msg"));
        const auto added = [](const QString &dir, const QStringList &before) {
            QStringList now = QDir(dir).entryList(QDir::Files);
            for (const QString &n : before)
                now.removeAll(n);
            return now;
        };
        const QStringList messagesBefore = QDir(messages).entryList(QDir::Files);
        const QStringList archiveBefore = QDir(archive.path()).entryList(QDir::Files);
        view.hideStatus();
        view.statuses.clear();
        view.textFrom.clear();
        view.sender.clear();

        announce(call);

        // Never "The received item could not be stored".
        QVERIFY2(!view.statuses.contains(QStringLiteral("  L%1  ").arg(kTextItemNotStored)),
                 qPrintable(view.statuses.join(u'|')));
        QVERIFY(!view.statusRed);
        if (picture) {
            QCOMPARE(view.sender, QStringLiteral("de ") + call);
            const QByteArray stored = readBytes(image1());
            QVERIFY(stored.startsWith(item));
            QVERIFY(stored.contains("***" + call.toLatin1() + "-TALVO-*"));
            const QStringList archived = added(archive.path(), archiveBefore);
            QCOMPARE(archived.size(), 1);
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}_") + fileCall + QStringLiteral("_Kai_"))
                         .match(archived[0])
                         .hasMatch(),
                     qPrintable(archived[0]));
            QCOMPARE(srv.readFile(QStringLiteral("dsb/image1")), stored);
            QFile::remove(archive.filePath(archived[0]));
        } else {
            QCOMPARE(view.textFrom, call);
            QCOMPARE(view.textMessage, QStringLiteral("Hi from ") + call);
            const QStringList stored = added(messages, messagesBefore);
            QCOMPARE(stored.size(), 1);
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14} de ") + fileCall + QStringLiteral("\\.txt$"))
                         .match(stored[0])
                         .hasMatch(),
                     qPrintable(stored[0]));
            QCOMPARE(readBytes(messages + u'/' + stored[0]), item);
            QFile::remove(messages + u'/' + stored[0]);
        }
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QB2BB_") + fileCall + QStringLiteral("_52--15_4--13_Bob_.txt")));

        QFile::remove(srv.root() + u'/' + entry);
        refresh();
    }

    // An item of no kind the program knows (a server's error page in its
    // place, bytes of nothing) arrived whole: the failure path says so and
    // names its sender, never a lost connection.
    void itemOfNoKindTakesTheFailurePath_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("an error page") << QByteArray("<html><body>404 Not Found</body></html>");
        QByteArray noise(4096, '\0');
        quint32 r = 7;
        for (char &c : noise) {
            r = r * 1664525u + 1013904223u;
            c = char(0x80 | (r >> 25));   // no signature word among them
        }
        QTest::addRow("random bytes") << noise;
    }
    void itemOfNoKindTakesTheFailurePath()
    {
        QFETCH(QByteArray, bytes);
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), bytes);
        const QString report = QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt");
        QFile::remove(srv.root() + u'/' + report);
        // The texts with their places, to see the sender in them.
        const QString name = app.LangText.value(kTextReceivedPictureName);
        const QString unknown = app.LangText.value(kTextPictureUnknownKind);
        const auto restore = qScopeGuard([&] {
            app.LangText[kTextReceivedPictureName] = name;
            app.LangText[kTextPictureUnknownKind] = unknown;
        });
        app.LangText[kTextReceivedPictureName] = QStringLiteral("from ***");
        app.LangText[kTextPictureUnknownKind] = QStringLiteral("*** is of no kind");
        rx->timer2Tick();
        announce(QStringLiteral("QA1ABC"));
        QVERIFY(readBytes(image1()).startsWith(bytes));  // stored with its trailer
        QVERIFY(readBytes(image1()).contains("***QA1ABC-TALVO-*"));
        QVERIFY(view.statusShown && view.statusRed);
        QCOMPARE(view.status, QStringLiteral("  from QA1ABC is of no kind  "));
        QVERIFY(view.calls.contains("timer2"));
        QVERIFY(view.calls.contains("sound DownloadFailed.wav"));
        QVERIFY(!srv.exists(report));
        rx->timer2Tick();
        QVERIFY(!view.statusShown);
    }

    // An item beyond the download cap (a sparse file here) is no lost
    // connection: it takes the failure path and says that it is too large;
    // the history is not touched and no report is posted.
    void itemBeyondTheCapTakesTheFailurePath()
    {
        const QString item = srv.root() + QStringLiteral("/qa/Talvo/image1");
        QFile big(item);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(ItemDownload::kMaxBytes + 1));
        big.close();
        const QString report = QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt");
        QFile::remove(srv.root() + u'/' + report);
        const QByteArray before = readBytes(image1());
        announce(QStringLiteral("QA1ABC"));
        QFile::remove(item);
        QVERIFY(infos.isEmpty());
        QVERIFY(view.statusShown && view.statusRed);
        QCOMPARE(view.status, QStringLiteral("  L%1  ").arg(kTextItemTooLarge));
        QVERIFY(view.calls.contains("timer2"));
        QVERIFY(view.calls.contains("sound DownloadFailed.wav"));
        QCOMPARE(readBytes(image1()), before);
        QVERIFY(!srv.exists(report));
        QVERIFY(!rx->decoder().fetchRunning());
    }

    // The disk fills up at each write of a reception: before the item, between
    // the item and its trailer, before the archive copy, before a text
    // message's copy. Whatever could not be written is told in red, the
    // history keeps its items in their places, and nothing already stored is
    // lost. Without the checks the history moved before the new item was
    // whole (image1 an item without its trailer, the oldest gone) and the
    // copies failed without a word. A disk with room for the trailer but not
    // for a second copy of the item stores it all the same: the arrival moves
    // and takes its trailer in place (a copy of it did not fit, and the
    // picture was neither shown nor reported).
    void fullDiskKeepsTheHistory_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("text");
        QTest::newRow("item does not fit") << "item" << false;
        QTest::newRow("item fits, trailer does not") << "trailer" << false;
        QTest::newRow("room for the trailer, not for a second copy") << "room" << false;
        QTest::newRow("archive copy") << "archive" << false;
        QTest::newRow("archive copy and Digi-Sites upload") << "archive+ds" << false;
        QTest::newRow("message copy") << "message" << true;
    }
    void fullDiskKeepsTheHistory()
    {
        QFETCH(QString, when);
        QFETCH(bool, text);
        const bool room = when == QLatin1String("room");
        const QByteArray item = text ? BuildTextItem(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hello Bob"))
                                : room ? testpictures::cameraJpeg(320, 240, 85)
                                       : pictureBytes(320, 240);
        QVERIFY(item.size() > 1000 || text);
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), item);
        // Two items already received, an archive, a message history: they
        // stay as they are.
        const QString folder = ReceivedHistoryFolder(app);
        const QByteArray first = pictureBytes(16, 16) + "***QC3CC-TALVO-*S/N=3dB*01/02/2024  1:00 pm\r\n";
        const QByteArray second = pictureBytes(8, 8, "PNG") + "***QD4DD-TALVO-*S/N=5dB*01/01/2024  2:00 pm\r\n";
        // The history's own small disk: its two items, the arrival and one
        // page more, which holds a trailer but not a second copy of the item.
        std::optional<TestMount> disk;
        if (room) {
            QVERIFY(TestMount::pages(item.size() + 60) > 1);
            disk.emplace(TestMount::SmallDisk, folder,
                         (TestMount::pages(first.size()) + TestMount::pages(second.size()) +
                          TestMount::pages(item.size()) + 1) * TestMount::kPage);
            if (!disk->ok())
                QSKIP(qPrintable(QStringLiteral("no small disk for the history on this machine: ") + disk->why()));
        }
        QVERIFY(writeBytes(HistoryFile(folder, 1), first));
        QVERIFY(writeBytes(HistoryFile(folder, 2), second));
        for (int i = 3; i <= kHistorySize; ++i)   // whatever the tests before left
            QFile::remove(HistoryFile(folder, i));
        QFile::remove(ArrivalSlot(app));
        const auto listing = [](const QString &dir) {
            return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QString messages = app.dataPath(QStringLiteral("Last30Msg"));
        const QStringList archiveBefore = listing(archive.path());
        const QStringList messagesBefore = listing(messages);
        const QString report = QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt");
        QFile::remove(srv.root() + u'/' + report);
        const bool archiveRow = when.startsWith(QLatin1String("archive"));
        const bool digiSitesFails = when == QLatin1String("archive+ds");
        const QString dsPassword = app.settings.DigiSitesPassword;
        // Without Digi-Sites the panel tells only the store.
        app.settings.DigiSitesUploadOn = digiSitesFails ? 1 : 0;
        if (digiSitesFails)
            app.settings.DigiSitesPassword = QStringLiteral("wrong");
        view.hideStatus();
        view.calls.clear();
        view.statuses.clear();
        view.sender.clear();
        view.textMessage.clear();

        // The limit is set from the start, or once the step before the write
        // is done (seen while the reception pumps events).
        std::optional<FileSizeLimit> full;
        if (when == QLatin1String("item"))
            full.emplace(1000);
        else if (when == QLatin1String("trailer"))
            full.emplace(rlim_t(item.size()) + 10);  // the item fits, its trailer does not
        QTimer fill;
        fill.setInterval(0);
        connect(&fill, &QTimer::timeout, this, [&] {
            const bool arrived = when == QLatin1String("message")
                                     ? QFileInfo(ArrivalSlot(app)).size() == item.size()
                                     : readBytes(HistoryFile(folder, 1)).startsWith(item);
            if (arrived && !full) {
                full.emplace(text ? rlim_t(item.size()) - 1 : 1000);
                fill.stop();
            }
        });
        if (!full && !room)
            fill.start();
        if (full)
            QVERIFY(full->active());
        announce(QStringLiteral("QA1ABC"));
        if (room) {
            app.settings.DigiSitesUploadOn = 1;
            // Shown, stored with its trailer, the older items one place up,
            // and confirmed to the sender.
            QCOMPARE(view.sender, QStringLiteral("de QA1ABC"));
            const QByteArray stored = readBytes(HistoryFile(folder, 1));
            QCOMPARE(stored.left(item.size()), item);
            QVERIFY(stored.mid(item.size()).startsWith("***QA1ABC-TALVO-*"));
            QCOMPARE(readBytes(HistoryFile(folder, 2)), first);
            QCOMPARE(readBytes(HistoryFile(folder, 3)), second);
            QCOMPARE(listing(folder), (QStringList{QStringLiteral("image1"), QStringLiteral("image2"),
                                                   QStringLiteral("image3")}));
            QVERIFY2(!view.statusRed, qPrintable(view.statuses.join(u'|')));
            QVERIFY(srv.exists(report));
            return;
        }
        QVERIFY(full && full->active());
        full.reset();
        app.settings.DigiSitesUploadOn = 1;
        app.settings.DigiSitesPassword = dsPassword;

        const int textNumber = archiveRow ? kTextArchiveNotStored : kTextItemNotStored;
        QVERIFY(view.statusShown && view.statusRed);
        // Both failures are told when both happen.
        const QString told = digiSitesFails ? app.LangText.value(kTextDigiSitesUploadFailed) + QStringLiteral("  /  ") +
                                                  app.LangText.value(textNumber)
                                            : app.LangText.value(textNumber);
        QCOMPARE(view.status, QStringLiteral("  ") + told + QStringLiteral("  "));
        // A failure to store is not timed away: it stays until the operator
        // clicks it or the next item comes.
        QVERIFY(!view.calls.contains("timer2"));
        QVERIFY(infos.isEmpty());  // the server is fine
        QCOMPARE(listing(archive.path()), archiveBefore);  // no copy, no part of one
        QCOMPARE(listing(messages), messagesBefore);
        if (archiveRow) {
            // The item itself was stored, shown and confirmed.
            QCOMPARE(readBytes(HistoryFile(folder, 1)).left(item.size()), item);
            QCOMPARE(readBytes(HistoryFile(folder, 2)), first);
            QCOMPARE(readBytes(HistoryFile(folder, 3)), second);
            QCOMPARE(view.sender, QStringLiteral("de QA1ABC"));
            QVERIFY(srv.exists(report));
            return;
        }
        QCOMPARE(readBytes(HistoryFile(folder, 1)), first);
        QCOMPARE(readBytes(HistoryFile(folder, 2)), second);
        QVERIFY(!QFile::exists(HistoryFile(folder, 3)));
        QVERIFY(view.sender.isEmpty());  // nothing shown as received
        if (when == QLatin1String("item")) {
            QVERIFY(!QFile::exists(ArrivalSlot(app)));
        } else {
            QCOMPARE(readBytes(ArrivalSlot(app)), item);  // the arrival is kept
        }
        QCOMPARE(listing(folder), (QStringList{QStringLiteral("image1"), QStringLiteral("image2")} +
                                   (when == QLatin1String("item") ? QStringList() : QStringList{QStringLiteral("image31")})));
        if (text) {
            QCOMPARE(view.textMessage, QStringLiteral("Hello Bob"));  // shown, only not kept
            QVERIFY(srv.exists(report));
        } else {
            QVERIFY(!srv.exists(report));
        }
    }

    // A web space that trickles its item is dropped within the fetch limits,
    // and the next announcement is heard.
    void tricklingPeerIsDropped()
    {
        QTcpServer trickle;
        QVERIFY(trickle.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> peers;
        QTimer drip;
        connect(&trickle, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = trickle.nextPendingConnection()) {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 5000000\r\n\r\n");
                peers << s;
            }
        });
        connect(&drip, &QTimer::timeout, this, [&] {
            for (QTcpSocket *s : std::as_const(peers))
                s->write(QByteArray(15, 'x'));   // 150 bytes per second
        });
        drip.start(100);
        // Ends the trickle after a minute, so that a fetch that waits it out
        // fails the time check below instead of the whole run.
        QTimer::singleShot(60000, &drip, [&] {
            for (QTcpSocket *s : std::as_const(peers))
                s->abort();
        });
        AppState sender;
        QStringList senderInfos;
        useTestServers(sender, srv, data.path(), &senderInfos);
        sender.settings.OwnCallsign = QStringLiteral("QT7TT");
        sender.settings.OperatorName = QStringLiteral("Tom");
        sender.settings.CurrentFrequency = QStringLiteral("145.500");
        sender.settings.TxServerUrl = QStringLiteral("http://127.0.0.1:%1/").arg(trickle.serverPort());
        srv.writeFile(QStringLiteral("TalvoOnAir/") + OnAirEntryName(sender.settings), "x\r\n");
        refresh();
        const QByteArray before = readBytes(image1());
        QElapsedTimer t;
        t.start();
        announce(QStringLiteral("QT7TT"));
        const qint64 took = t.elapsed();
        QVERIFY(!peers.isEmpty());
        QVERIFY2(took < (ItemDownload::kSlowSeconds + 25) * 1000, qPrintable(QString::number(took)));
        // The peer answered: the operator reads that it was too slow, not
        // that it cannot be reached.
        QVERIFY(infos.isEmpty());
        QVERIFY(view.statusShown && view.statusRed);
        QCOMPARE(view.status, QStringLiteral("  L%1  ").arg(kTextItemTooSlow));
        QCOMPARE(readBytes(image1()), before);
        QVERIFY(!rx->decoder().fetchRunning());
        drip.stop();
        qDeleteAll(peers);
        QFile::remove(srv.root() + QStringLiteral("/TalvoOnAir/") + OnAirEntryName(sender.settings));
        refresh();

        // The next announcement is heard and fetched.
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), pictureBytes(200, 100));
        announce(QStringLiteral("QA1ABC"));
        QCOMPARE(flow::WaitFor(MeasurePicture(image1())).size, QSize(200, 100));
    }

    // "_" in the operator name travels as a blank; in the web address as %5F,
    // which the web server reads as "_".
    void underscoresInNameAndAddress()
    {
        AppState sender;
        QStringList senderInfos;
        QTemporaryDir senderData;
        useTestServers(sender, srv, senderData.path(), &senderInfos);
        SettingsRecord &s = sender.settings;
        s.OwnCallsign = QStringLiteral("QM5SP");
        s.OperatorName = QStringLiteral("Mary_Ann");
        s.CurrentFrequency = QStringLiteral("145.500");
        s.TxServerUrl = srv.webBase() + QStringLiteral("my_space/");
        flow::WaitFor(PublishOnAirEntry(sender));
        QVERIFY2(senderInfos.isEmpty(), qPrintable(senderInfos.join(u'|')));
        QVERIFY(srv.exists(QStringLiteral("TalvoOnAir/") + OnAirEntryName(s)));
        srv.writeFile(QStringLiteral("my_space/Talvo/image1"), pictureBytes(160, 120));
        refresh();
        const int row = onAir.find(QStringLiteral("QM5SP"));
        QVERIFY(row >= 0);
        QCOMPARE(onAir.rows()[row].section(u'\t', 1, 1), QStringLiteral("Mary Ann"));

        app.settings.OperatorName = QStringLiteral("Jean_Luc");
        announce(QStringLiteral("QM5SP"));
        app.settings.OperatorName = QStringLiteral("Bob");
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(u'|')));
        QCOMPARE(flow::WaitFor(MeasurePicture(image1())).size, QSize(160, 120));

        // The sender's RX-OK list shows the confirming station's name with a blank.
        RxOkList list;
        QCOMPARE(list.addReports(flow::WaitFor(ReadFolderListing(sender, QStringLiteral("TalvoRxOk"))), QStringLiteral("QM5SP")), 1);
        QCOMPARE(RxOkList::tipOf(list.rows()[0]), QStringLiteral("QB2BB Jean Luc"));

        // "_" where it would shift the fields is still refused, with the reason.
        s.CurrentFrequency = QStringLiteral("145_500");
        flow::WaitFor(PublishOnAirEntry(sender));
        QCOMPARE(senderInfos.size(), 1);
        QCOMPARE(senderInfos[0], LanguageText(sender, kTextOnAirUnderscore));
    }

    void failedDownloadAndForeignAddress()
    {
        QFile::remove(srv.root() + QStringLiteral("/qa/Talvo/image1"));
        const QByteArray before = readBytes(image1());
        announce(QStringLiteral("QA1ABC"));
        // The web space answered that the item is not there.
        QVERIFY(infos.isEmpty());
        QVERIFY(view.statusShown && view.statusRed);
        QCOMPARE(view.status, QStringLiteral("  L%1  ").arg(kTextItemNotFound));
        QCOMPARE(readBytes(image1()), before);

        // An entry whose address is no http/https address is never requested.
        infos.clear();
        announce(QStringLiteral("QC3CC"));
        QCOMPARE(infos.size(), 1);
        QCOMPARE(requestsFor(QStringLiteral("evil")), 0);
        QVERIFY(!rx->decoder().fetchRunning());
    }

    // A station heard before its on-air entry appeared: the entry comes 3 s
    // after the announcement, and the second look-up 6 s after it (the
    // window's Timer3) reloads the list and fetches the station.
    // The station's own item uploads over a slow line when two pictures
    // arrive: their publications wait for the upload's end, then reach the
    // board in the order they came, each the picture it was (the history
    // shifted in between), and nothing fails.
    void receptionsDuringSlowUploadArePublishedAfterIt()
    {
        TestServers slow;
        slow.setFtpSlow(20000, 0);
        TALVO_START_SERVERS(slow);
        QTemporaryDir folder;
        AppState a;
        QStringList told;
        receivingStation(a, slow, folder.path(), &told);
        slow.writeFile(QStringLiteral("TalvoOnAir/") +
                           EscapedName(QStringLiteral("QB2BB_145.500_Bob_") + slow.webBase() + QStringLiteral("qb/")) +
                           QStringLiteral("_.txt"),
                       "x\r\n");
        OnAirList list;
        BlockList none;
        const auto refreshList = [&] {
            return list.refresh(a, [&] {
                OnAirList::Inputs in;
                in.usersFile = a.dataPath(QStringLiteral("TalvoUsers.lst"));
                return in;
            });
        };
        flow::WaitFor(refreshList());
        QVERIFY(list.find(QStringLiteral("QA1ABC")) >= 0);
        View v;
        v.onListOnAir = refreshList;
        Receiver r(a, list, none, v);
        // Heard, and received to its end (its publication waits its turn).
        const auto hear = [&](const QByteArray &picture) {
            slow.writeFile(QStringLiteral("qa/Talvo/image1"), picture);
            r.timer1Tick();
            for (QChar c : BuildAnnouncement(QStringLiteral("QA1ABC")))
                r.rxChar(QString(c), false);
            return QTest::qWaitFor([&] { return r.receptionsRunning() == 0; }, 60000);
        };

        // Both pictures arrive while the upload's bytes go.
        struct Bar : UploadProgressView {
            bool sending = false;
            void setUploadScale(qint64) override {}
            void setUploadFilled(qint64 bytes) override { sending = sending || bytes > 0; }
            void enableTx() override {}
        } bar;
        a.TxProgress = &bar;
        const QByteArray item = QByteArray(60000, 'i');
        const QString itemFile = folder.filePath(QStringLiteral("item.bin"));
        QVERIFY(writeBytes(itemFile, item));
        bool uploaded = false;
        flow::Start(nullptr, [](flow::Task<void> upload, bool *done) -> flow::Task<void> {
            co_await upload;
            *done = true;
        }(UploadCurrentItem(a, itemFile), &uploaded));
        QTRY_VERIFY_WITH_TIMEOUT(bar.sending || uploaded, 60000);
        QByteArray stored[2];
        bool uploadingThroughout = !uploaded;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(hear(pictureBytes(320 + 40 * i, 240)));
            stored[i] = readBytes(HistoryFile(ReceivedHistoryFolder(a), 1));
            uploadingThroughout = uploadingThroughout && a.uploadRunning();
        }
        QTRY_VERIFY_WITH_TIMEOUT(uploaded, 60000);
        a.TxProgress = nullptr;
        QVERIFY(!a.uploadFailed());
        QCOMPARE(slow.readFile(QStringLiteral("Talvo/image1")), item);
        QVERIFY(stored[0].startsWith(pictureBytes(320, 240)));
        QVERIFY(stored[1].startsWith(pictureBytes(360, 240)));
        QVERIFY(uploadingThroughout);

        QTRY_COMPARE_WITH_TIMEOUT(slow.readFile(QStringLiteral("dsb/image2")), stored[0], 60000);
        QTRY_COMPARE_WITH_TIMEOUT(slow.readFile(QStringLiteral("dsb/image1")), stored[1], 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!a.uploadRunning(), 60000);
        QVERIFY(!slow.exists(QStringLiteral("dsb/image3")));
        const QString failed = QStringLiteral("  ") + a.LangText.value(kTextDigiSitesUploadFailed) + QStringLiteral("  ");
        QVERIFY2(!v.statuses.contains(failed), qPrintable(v.statuses.join(u'|')));
        QVERIFY(!v.statusRed);
        // Each publication showed its notice once its turn came.
        QCOMPARE(v.statuses.count(PublishingNotice(a)), 2);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
        QVERIFY(!a.uploadFailed());
    }

    void stationListedLateIsFetchedBySecondLookUp()
    {
        const QString entry = QStringLiteral("TalvoOnAir/")
                              + EscapedName(QStringLiteral("QD4DD_145.500_Dee_") + srv.webBase() + QStringLiteral("qd/"))
                              + QStringLiteral("_.txt");
        srv.writeFile(QStringLiteral("qd/Talvo/image1"), pictureBytes(300, 200));
        QVERIFY(onAir.find(QStringLiteral("QD4DD")) < 0);
        QObject timers;
        bool entryWritten = false;
        int requestsWhenListed = -1;
        view.onLookupTimer = [&] { QTimer::singleShot(6000, &timers, [this] { rx->timer3Tick(); }); };
        QTimer::singleShot(3000, &timers, [&] {
            requestsWhenListed = requestsFor(QStringLiteral("/qd/Talvo/image1"));
            srv.writeFile(entry, "x\r\n");
            entryWritten = true;
        });
        const int runs = view.listOnAirRuns;
        announce(QStringLiteral("QD4DD"));
        view.onLookupTimer = nullptr;
        // Heard twice, not listed: busy, nothing fetched yet.
        QCOMPARE(view.calls.count("timer3"), 1);
        QVERIFY(rx->decoder().busy());
        QCOMPARE(requestsFor(QStringLiteral("/qd/Talvo/image1")), 0);

        QTRY_VERIFY_WITH_TIMEOUT(view.calls.contains("resetCarrier"), 40000);
        QVERIFY(entryWritten);
        QCOMPARE(requestsWhenListed, 0);
        QVERIFY(view.listOnAirRuns > runs);
        // The fetch the second look-up started is a flow: it runs on.
        QTRY_COMPARE_WITH_TIMEOUT(view.sender, QStringLiteral("de QD4DD"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 30000);
        QCOMPARE(requestsFor(QStringLiteral("/qd/Talvo/image1")), 1);
        QCOMPARE(rx->receivedCallsign(), QStringLiteral("QD4DD"));
        QCOMPARE(flow::WaitFor(MeasurePicture(image1())).size, QSize(300, 200));

        QFile::remove(srv.root() + u'/' + entry);
        refresh();
    }

    void leftoverArrivalIsFinishedBeforeTheNext()
    {
        // A run cut off after an arrival's trailer was whole, before the
        // history moved up, left it under its stage name (the size it came
        // with, the history's files before the shift as a bit mask). It turns
        // up while the station runs (its recovery at the start could not
        // finish it): the next arrival finishes it first, so it becomes image2
        // under the new image1 and nothing is lost or left in between.
        const QString folder = ReceivedHistoryFolder(app);
        // The history before it: image1, image2 and image4.
        const QMap<int, QByteArray> history = {{1, "first"}, {2, "second"}, {4, "fourth"}};
        for (int i = 1; i <= kHistorySize + 1; ++i)
            QFile::remove(HistoryFile(folder, i));
        for (auto it = history.cbegin(); it != history.cend(); ++it)
            QVERIFY(writeBytes(HistoryFile(folder, it.key()), it.value()));
        const quint32 mask = 0b1011;
        const QByteArray earlier = pictureBytes(200, 100);
        const QByteArray leftover =
            earlier + TrailerLine(QStringLiteral("QD4DD"), QStringLiteral("S/N=3dB"), QStringLiteral("1/2/2026  1:00 pm"));
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral(".image1.whole-%1-%2").arg(earlier.size()).arg(mask, 0, 16)),
                           leftover));

        const QByteArray pic = pictureBytes(400, 300);
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), pic);
        announce(QStringLiteral("QA1ABC"));
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(u'|')));
        QCOMPARE(view.sender, QStringLiteral("de QA1ABC"));
        QVERIFY(readBytes(image1()).startsWith(pic));
        QCOMPARE(readBytes(HistoryFile(folder, 2)), leftover);
        for (auto it = history.cbegin(); it != history.cend(); ++it)
            QCOMPARE(readBytes(HistoryFile(folder, it.key() + 2)), it.value());
        QVERIFY(!QFileInfo::exists(HistoryFile(folder, 5)));
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".image1.*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void itemFilesAreWrittenOffTheWindowsThread()
    {
        // The arrival's trailer, its archive copy and a message's copy in the
        // message history are each written on a thread of their own while the
        // window's events run, never on the window's thread.
        struct Write {
            QString folder;
            bool onWindowThread;
        };
        QMutex lock;
        QList<Write> writes;
        QThread *const windowThread = QThread::currentThread();
        WatchItemWrites([&](const QString &path) {
            const QMutexLocker hold(&lock);
            writes << Write{QFileInfo(path).absolutePath(), QThread::currentThread() == windowThread};
        });
        const auto unwatch = qScopeGuard([] { WatchItemWrites({}); });
        app.settings.RxArchiveOn = 1;
        app.settings.RxArchiveFolder = archive.path() + QStringLiteral("/");

        srv.writeFile(QStringLiteral("qa/Talvo/image1"), pictureBytes(320, 240));
        announce(QStringLiteral("QA1ABC"));
        srv.writeFile(QStringLiteral("qa/Talvo/image1"),
                      BuildTextItem(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hello again")));
        announce(QStringLiteral("QA1ABC"));
        QCOMPARE(view.textMessage, QStringLiteral("Hello again"));
        WatchItemWrites({});

        const QList<std::pair<const char *, QString>> places = {
            {"the arrival", ReceivedHistoryFolder(app)},
            {"the archive copy", archive.path()},
            {"the message copy", app.dataPath(QStringLiteral("Last30Msg"))},
        };
        const QMutexLocker hold(&lock);
        for (const auto &[what, folder] : places) {
            int seen = 0;
            for (const Write &w : std::as_const(writes)) {
                if (QDir(w.folder) != QDir(folder))
                    continue;
                ++seen;
                QVERIFY2(!w.onWindowThread, qPrintable(QStringLiteral("%1 was written on the window's thread").arg(what)));
            }
            QVERIFY2(seen > 0, qPrintable(QStringLiteral("%1 was not written").arg(what)));
        }
    }

    // A picture beyond the picture memory budget arrived whole: it is shown
    // and reported. One beyond the pixel limits takes the failure path with
    // its refusal (the picture's name and why), never the network's text.
    void largePictureShownAndReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("refusal");   // 0: shown and reported
        QTest::addRow("75 MP progressive JPEG") << testpictures::progressiveJpeg(10000, 7500) << 0;
        QTest::addRow("60 MP PNG") << testpictures::flatPng(8944, 6708) << 0;
        QTest::addRow("300 MP, beyond the limit") << testpictures::jpegClaiming(20000, 15000) << kTextPictureTooLarge;
    }
    void largePictureShownAndReported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, refusal);
        srv.writeFile(QStringLiteral("qa/Talvo/image1"), bytes);
        const QString report = QStringLiteral("TalvoRxOk/QB2BB_QA1ABC_52--15_4--13_Bob_.txt");
        QFile::remove(srv.root() + u'/' + report);
        rx->timer2Tick();
        announce(QStringLiteral("QA1ABC"));
        QVERIFY(readBytes(image1()).startsWith(bytes));
        QVERIFY(infos.isEmpty());
        if (refusal == 0) {
            QVERIFY(srv.exists(report));
            QVERIFY2(!(view.statusShown && view.statusRed), qPrintable(view.status));
            QVERIFY(!view.calls.contains("sound DownloadFailed.wav"));
        } else {
            QVERIFY(!srv.exists(report));
            QVERIFY(view.statusShown && view.statusRed);
            QCOMPARE(view.status, QStringLiteral("  L%1  ").arg(refusal));
            QVERIFY(view.calls.contains("sound DownloadFailed.wav"));
        }
    }
};

QTEST_MAIN(TestReceiver)
#include "test_receiver.moc"
