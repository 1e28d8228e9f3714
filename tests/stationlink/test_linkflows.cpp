// Station-link operations over the program-wide values, against real servers:
// the on-air list, the RX-OK poll, Digi-Sites publishing and the current item.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/net.h"
#include "services/digisitespublish.h"
#include "services/uploadqueue.h"
#include "stationlink/onairlist.h"
#include "stationlink/rxoklist.h"
#include "stationlink/textitem.h"
#include "linktest.h"

#include <QtTest>

using namespace stationlink;

namespace {
// A listing text as the page-to-text step gives it: six header lines, then
// one line per entry with its time.
QString listing(const QString &folder, const QStringList &names)
{
    QStringList lines = {"", "Index of /" + folder, "", "Name\tLast modified\tSize\tDescription", "",
                         "Parent Directory\t\t-"};
    for (const QString &n : names)
        lines << n + "\t2024-06-15 15:45\t12";
    return lines.join("\r\n");
}
// A step that is over at once, and one that gives `value` at once.
flow::Task<void> done()
{
    co_return;
}
flow::Task<QString> ready(QString value)
{
    co_return value;
}
// Runs `pass` as a flow of its own and keeps its result.
flow::Task<void> keepResult(flow::Task<bool> pass, bool *result)
{
    *result = co_await pass;
}

} // namespace

class TestLinkFlows : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;
    QStringList messages;

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        useTestServers(app, srv, data.path(), &messages);
        app.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
    }
    void init() { messages.clear(); }

    void onAirRowFromRealListing()
    {
        srv.writeFile(QStringLiteral("TalvoOnAir/QA1ABC_145--1500_Ann_http--3--4--4127--10--10--11--4qa_.txt"),
                      "06/15/2024\r\n");
        srv.setModTime(QStringLiteral("TalvoOnAir/QA1ABC_145--1500_Ann_http--3--4--4127--10--10--11--4qa_.txt"),
                       QDateTime(QDate(2024, 6, 15), QTime(15, 45)));
        OnAirList list;
        int asked = 0;
        flow::WaitFor(list.refresh(app, [&] {
            ++asked;
            OnAirList::Inputs in;
            in.usersFile = app.dataPath(QStringLiteral("TalvoUsers.lst"));
            return in;
        }));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        QCOMPARE(asked, 1);
        QCOMPARE(list.rows(),
                 QStringList{"QA1ABC   145.500\tAnn\thttp://127.0.0.1/qa\t202406151545"});
        QCOMPARE(list.countLabel(QStringLiteral("On air")), QStringLiteral("On air (1)"));
        QVERIFY(QFile::exists(app.dataPath(QStringLiteral("TalvoUsers.lst"))));
    }

    void onAirOrderUsersAndBlocks()
    {
        const QString text = listing(
            "TalvoOnAir",
            {"QA1AB_7--1100_Al_http--3--4--4a_.txt", "QA1ABC_145--1500_Ann_http--3--4--4b_.txt",
             "QB2BB_145--2500_Bob_http--3--4--4c_.txt", "QC3CC_145--15_Cy_http--3--4--4d_.txt",
             "QD4DD_7--1100_Da#n_http--3--4--4e_.txt", "QE5EE_7--1100_Ed_ftp--3--4--4f_.txt",
             "QF6FF_abc_Fi_http--3--4--4g_.txt", "QG7GG_7--1100_Gu_http--3--4--4h_.txt",
             "QA1ABCDE_1296--120000_Hal_http--3--4--4i_.txt", "QA1AB_14--1230_Al_http--3--4--4a_.txt"});
        const QString users = app.dataPath(QStringLiteral("users-order.lst"));
        QVERIFY(writeBytes(users, "QB2BB                    http://ds/b/image1\r\n\r\n"
                        "QB2BB                    http://ds/b/image1\r\nZZ1ZZ  x\r\n"));
        OnAirList::Inputs in;
        in.ownFrequency = QStringLiteral("145,500");
        in.onAirOrder = 1;
        in.usersFile = users;
        in.digiSitesRows = {"qa1ab                    http://ds/a/image1",
                            "QB2BB                    http://ds/b2/image1"};
        OnAirList list;
        QVERIFY(list.applyListing(text, in));
        const QStringList calls = [&] {
            QStringList c;
            for (const QString &r : list.rows())
                c << r.section(u' ', 0, 0).section(u'\t', 0, 0);
            return c;
        }();
        // Own frequency first (145.500 and 145,500, not 145.5), then listing order;
        // "#", a non-http address and a non-number frequency are skipped.
        QCOMPARE(calls, (QStringList{"QA1ABC", "QB2BB", "QA1AB", "QC3CC", "QG7GG", "QA1ABCDE1296.20000", "QA1AB"}));
        QCOMPARE(list.rows()[2], QStringLiteral("QA1AB      7.100\tAl\thttp://a\t202406151545"));
        // Users: the file's duplicate is dropped, QA1AB's Digi-Sites row is added,
        // QB2BB already had one; alphabetical without regard to case.
        QCOMPARE(list.users().rows(), (QStringList{"qa1ab                    http://ds/a/image1",
                                                   "QB2BB                    http://ds/b/image1", "ZZ1ZZ  x"}));
        QCOMPARE(readBytes(users), QByteArray("qa1ab                    http://ds/a/image1\r\n"
                                            "QB2BB                    http://ds/b/image1\r\nZZ1ZZ  x\r\n"));

        // Block marks: the whole callsign as the fetch check compares it,
        // without regard to case, only the first row of a station.
        list.markBlocked({"qa1ab", "QQ9QQ"});
        QCOMPARE(list.rows()[2], QStringLiteral("qa1ab   ********\tAl\thttp://a\t202406151545"));
        QVERIFY(list.rows()[0].startsWith(QStringLiteral("QA1ABC")));
        QVERIFY(list.rows()[6].startsWith(QStringLiteral("QA1AB ")));
        QCOMPARE(BlockedRow(QStringLiteral("QA1ABCDEF"), QStringLiteral("x\ta\tb\tc")),
                 QStringLiteral("QA1ABCDEF********\ta\tb\tc"));
        QCOMPARE(list.find(QStringLiteral("qg7gg")), 4);
        QCOMPARE(list.find(QStringLiteral("QX")), -1);
        // A whole callsign finds its own row before a longer one listed
        // above it; a callsign run into its frequency is still found.
        QCOMPARE(list.find(QStringLiteral("QA1AB")), 2);
        QCOMPARE(list.find(QStringLiteral("qa1abc")), 0);
        QCOMPARE(list.find(QStringLiteral("QA1ABCDE")), 5);
        QCOMPARE(FindRowByPrefix(list.rows(), QStringLiteral("QA1AB")), 0);

        // Listing order when OnAirOrder is 0; a short listing gives no rows
        // but still rewrites the users file.
        in.onAirOrder = 0;
        QVERIFY(list.applyListing(text, in));
        QVERIFY(list.rows()[0].startsWith(QStringLiteral("QA1AB ")));
        QFile::remove(users);
        QVERIFY(list.applyListing(QStringLiteral("\r\nIndex of /TalvoOnAir\r\n"), in));
        QVERIFY(list.rows().isEmpty());
        QVERIFY(QFile::exists(users));
        QCOMPARE(list.countLabel(QStringLiteral("On air")), QStringLiteral("On air (0)"));
        // An answer without the folder name changes nothing.
        QVERIFY(!list.applyListing(QStringLiteral("404 Not Found"), in));
    }

    void onAirSmallRules()
    {
        QCOMPARE(OnAirColumn(QStringLiteral("QA1ABC"), QStringLiteral("145.500")), QStringLiteral("QA1ABC   145.500"));
        QCOMPARE(OnAirColumn(QStringLiteral("QA1ABCDE"), QStringLiteral("1296.20000")),
                 QStringLiteral("QA1ABCDE1296.20000"));
        OnAirTimer timer;
        for (int i = 1; i < 10; ++i)
            QVERIFY(!timer.tick());
        QVERIFY(timer.tick());  // the tenth tick refreshes, then the count starts over
        QCOMPARE(timer.ticks(), 0);
        QCOMPARE(OnAirOrderFromMenu(0), 0);
        QCOMPARE(OnAirOrderFromMenu(1), 1);
        QCOMPARE(OnAirOrderFromMenu(2), 0);
        // Field 4 shorter than five characters: no time, no row.
        QVERIFY(OnAirRowOfLine(QStringLiteral("QA1ABC_145--1500_Ann_http--3--4--4q_.tx")).isEmpty());
    }

    // A line break smuggled in through the "--7" escape must not forge a row
    // of the on-air list or a confirming station of the RX-OK list.
    void serverFieldsNeverBreakALine()
    {
        const QString fake = QStringLiteral("--7QZ9ZZ--5--5--5--5--5--514--1230");
        QVERIFY(OnAirRowOfLine("Eve" + fake + "_14--1230_Eve_http--3--4--4e_.txt\t2024-06-15 15:45").isEmpty());
        QString call;
        const QString row = OnAirRowOfLine("QA1ABC_14--1230_Ann" + fake + "_http--3--4--4a_.txt\t2024-06-15 15:45",
                                           &call);
        QCOMPARE(row, QStringLiteral("QA1ABC    14.230\tAnn QZ9ZZ      14.230\thttp://a\t202406151545"));
        QCOMPARE(call, QStringLiteral("QA1ABC"));

        OnAirList onAir;
        OnAirList::Inputs in;
        in.usersFile = data.filePath(QStringLiteral("forged-users.lst"));
        QVERIFY(onAir.applyListing(listing("TalvoOnAir", {"Eve" + fake + "_14--1230_Eve_http--3--4--4e_.txt",
                                                          "QA1ABC_14--1230_Ann" + fake + "_http--3--4--4a_.txt"}),
                                   in));
        QCOMPARE(onAir.rows(), QStringList{row});

        RxOkList rxOk;
        QCOMPARE(rxOk.addReports(listing("TalvoRxOk", {"Evil--7QZ8ZZ_QQ9QQ_1_2_Bob_.txt",
                                                       "QB2BB_QQ9QQ_1_2_Bob--7QZ8ZZ_.txt",
                                                       "QC3--5CC_QQ9QQ_1_2_Cy_.txt",
                                                       "QD4DD/P_QQ9QQ_1_2_Di_.txt"}),
                                 QStringLiteral("QQ9QQ")),
                 2);
        QCOMPARE(rxOk.rows(), (QStringList{"QB2BB\t\t1\t2\tBob QZ8ZZ", "QD4DD/P\t\t1\t2\tDi"}));
    }

    // An on-air list larger than the old 4 MiB listing cap is listed whole,
    // not taken for a server that cannot be reached.
    void largeOnAirListIsListedWhole()
    {
        const QString folder = QStringLiteral("big/TalvoOnAir");
        const QString dir = srv.makeDir(folder);
        const int count = 13000;
        for (int i = 0; i < count; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            QFile f(dir + "/QA" + n + "ZZ_14--1230_Operator--5with--5a--5longer--5name--5number--5" + n
                    + "_http--3--4--4st--1example--4" + n + "_.txt");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The page is larger than the old cap.
        const net::HttpResult page = flow::WaitFor(net::httpGet(srv.webBase() + folder + u'/', QStringLiteral("Talvo")));
        QVERIFY2(page.ok && page.body.size() > 4 * 1024 * 1024, qPrintable(QString::number(page.body.size())));
        AppState big;
        QStringList shown;
        useTestServers(big, srv, data.path(), &shown);
        big.ServerUrl = srv.webBase() + QStringLiteral("big/");
        OnAirList list;
        flow::WaitFor(list.refresh(big, [&] {
            OnAirList::Inputs in;
            in.usersFile = data.filePath(QStringLiteral("big-users.lst"));
            return in;
        }));
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'|')));
        QCOMPARE(list.rows().size(), count);
    }

    void refreshInsideRefreshWaits()
    {
        OnAirList list;
        int runs = 0;
        const std::function<OnAirList::Inputs()> inputs = [&] {
            ++runs;
            OnAirList::Inputs in;
            in.usersFile = app.dataPath(QStringLiteral("TalvoUsers.lst"));
            return in;
        };
        flow::Start(nullptr, list.refresh(app, inputs));
        QVERIFY(list.refreshing());
        // A timer tick or click while the first refresh reads the listing.
        const QStringList before = list.rows();
        flow::Start(nullptr, list.refresh(app, inputs));
        QCOMPARE(list.rows(), before);
        QCOMPARE(runs, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!list.refreshing(), 30000);
        QCOMPARE(runs, 2);  // the request ran once more after the first
        QVERIFY(!list.refreshing());
        QCOMPARE(list.rows().size(), 1);
    }

    void unreachableServerKeepsList()
    {
        OnAirList list;
        OnAirList::Inputs in;
        in.usersFile = app.dataPath(QStringLiteral("TalvoUsers.lst"));
        QVERIFY(list.applyListing(listing("TalvoOnAir", {"QA1AB_7--1100_Al_http--3--4--4a_.txt"}), in));
        AppState down;
        down.DataFolder = data.path();
        down.ServerUrl = QStringLiteral("http://127.0.0.1:9/");
        down.ServerFtpHost = QStringLiteral("127.0.0.1:9");
        down.ServerFtpUser = down.ServerFtpPassword = QStringLiteral("talvo");
        QStringList shown;
        down.showInfoBox = [&](const QString &p) { shown << p; };
        flow::WaitFor(list.refresh(down, [&] { return in; }));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(list.rows().size(), 1);
    }

    void rxOkPollFourPasses()
    {
        const QStringList names = {"QB2BB_QQ9QQ_52--15_4--13_Bob_.txt",   // a confirmation
                                   "QB2BB_QQ9QQ_52--15_4--13_Bobby_.txt",  // same station again
                                   "QC3CC_qq9qq_1_2_Cy_.txt",             // lower case: not counted
                                   "QD4DD_QA1ABC_1_2_Di_.txt",            // for another station
                                   "QQ9QQ_QA1ABC_3_4_Jan_.txt"};          // posted by this station
        for (const QString &n : names)
            srv.writeFile(QStringLiteral("TalvoRxOk/") + n, "06/15/2024\r\n");
        RxOkList list;
        list.addReports(listing("TalvoRxOk", {"QZ9ZZ_QQ9QQ_0_0_Old_.txt"}), QStringLiteral("QQ9QQ"));
        RxOkPoll poll;
        int stops = 0, refreshes = 0, waits = 0;
        QStringList labels;
        RxOkPoll::Host side;
        side.stopTimer = [&] { ++stops; };
        side.refreshOnAir = [&] {
            ++refreshes;
            return done();
        };
        side.showLabel = [&](const QString &l) { labels << l; };
        side.wait = [&](int ms) {
            waits += ms;
            return done();
        };
        const RxOkPoll::Host host = RxOkPoll::serverHost(app, side);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(flow::WaitFor(poll.pass(list, QStringLiteral("QQ9QQ"), host)));
            QCOMPARE(stops, 0);
        }
        QCOMPARE(refreshes, 1);
        QCOMPARE(list.rows(), QStringList{"QB2BB\t\t52.5\t4.3\tBob"});
        QCOMPARE(list.label(), QStringLiteral("Rx Ok (1)"));
        QCOMPARE(labels.mid(0, 2), (QStringList{"Downloading", "Rx Ok (1)"}));
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QQ9QQ_QA1ABC_3_4_Jan_.txt")));
        // A confirmation posted after the fourth pass read the listing, while
        // it waits: nobody has read it yet.
        const QString late = QStringLiteral("TalvoRxOk/QE5EE_QQ9QQ_1_2_Eve_.txt");
        RxOkPoll::Host lastPass = host;
        lastPass.wait = [&](int ms) {
            srv.writeFile(late, "06/15/2024\r\n");
            waits += ms;
            return done();
        };
        QVERIFY(flow::WaitFor(poll.pass(list, QStringLiteral("QQ9QQ"), lastPass)));
        QCOMPARE(stops, 2);  // before the fourth pass and at its end
        QCOMPARE(poll.counter(), 0);
        QCOMPARE(waits, 4000);
        QCOMPARE(labels.last(), QStringLiteral("Rx Ok (1)"));
        // The reports to this station that the passes read are gone. The
        // late one stays for the next poll (it was deleted unread before),
        // and so do the reports this station posted about others' items:
        // the stations they confirm read and delete them.
        QVERIFY(!srv.exists(QStringLiteral("TalvoRxOk/QB2BB_QQ9QQ_52--15_4--13_Bob_.txt")));
        QVERIFY(!srv.exists(QStringLiteral("TalvoRxOk/QB2BB_QQ9QQ_52--15_4--13_Bobby_.txt")));
        QVERIFY(srv.exists(late));
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QQ9QQ_QA1ABC_3_4_Jan_.txt")));
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QD4DD_QA1ABC_1_2_Di_.txt")));
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QC3CC_qq9qq_1_2_Cy_.txt")));
        QVERIFY(messages.isEmpty());

        QCOMPARE(RxOkList::tipOf(list.rows()[0]), QStringLiteral("QB2BB Bob"));
        QVERIFY(RxOkList::tipOf(QStringLiteral("QB2BB\t\t1\t2\t")).isEmpty());
        QVERIFY(RxOkList::tipOf(QStringLiteral("\t\t\t")).isEmpty());
        list.clear();
        QCOMPARE(list.label(), QStringLiteral("Rx Ok"));

        // The next poll lists the late report, and deletes it once read.
        for (int i = 0; i < 4; ++i)
            QVERIFY(flow::WaitFor(poll.pass(list, QStringLiteral("QQ9QQ"), host)));
        QCOMPARE(list.rows(), QStringList{"QE5EE\t\t1\t2\tEve"});
        QVERIFY(!srv.exists(late));
        QVERIFY(srv.exists(QStringLiteral("TalvoRxOk/QQ9QQ_QA1ABC_3_4_Jan_.txt")));
    }

    void rxOkPassesNeverOverlap()
    {
        RxOkList list;
        RxOkPoll poll;
        bool nested = true;
        RxOkPoll::Host host;
        host.readListing = [&] {
            flow::Start(nullptr, keepResult(poll.pass(list, QStringLiteral("QQ9QQ"), host), &nested));  // a tick inside the pass
            return ready(listing("TalvoRxOk", {"QB2BB_QQ9QQ_1_2_Bob_.txt", "QA1ABC_QQ9QQ_1_2_Ann_.txt",
                                               "QA1AB_QQ9QQ_1_2_Al_.txt"}));
        };
        QVERIFY(flow::WaitFor(poll.pass(list, QStringLiteral("QQ9QQ"), host)));
        QVERIFY(!nested);
        QCOMPARE(poll.counter(), 1);
        // QA1AB is not added: the row of QA1ABC begins with its callsign.
        QCOMPARE(list.rows().size(), 2);
        QCOMPARE(list.label(), QStringLiteral("Rx Ok (2)"));
    }

    void digiSitesOperations()
    {
        AppState a;
        QStringList infos;
        useTestServers(a, srv, data.path(), &infos);
        a.settings.DigiSitesFolder = QStringLiteral("ds/");
        a.settings.DigiSitesUploadOn = 1;
        const QString pic = data.filePath(QStringLiteral("pic.jpg"));
        QVERIFY(writeBytes(pic, QByteArray(2500, 'p')));

        flow::WaitFor(UploadToDigiSites(a, pic));
        QVERIFY(!a.uploadFailed());
        QCOMPARE(srv.readFile(QStringLiteral("ds/image1")), QByteArray(2500, 'p'));
        QImage m;
        QVERIFY(m.loadFromData(srv.readFile(QStringLiteral("ds/checknew.jpg"))));
        QCOMPARE(m.width(), 1);
        QVERIFY(m.height() >= 1 && m.height() <= 80);
        QVERIFY(QFile::exists(a.dataPath(QStringLiteral("ckNew.jpg"))));

        // The marker waits its turn in the upload queue: here at once.
        UploadChangeMarker(a, false);
        QTRY_VERIFY_WITH_TIMEOUT(!a.uploadRunning() && a.uploadQueue().waiting() == 0, 30000);
        QVERIFY(m.loadFromData(srv.readFile(QStringLiteral("ds/checknew.jpg"))));
        QCOMPARE(m.width(), 2);

        // A second upload while one runs is refused and touches nothing.
        a.setUploadRunning(true);
        flow::WaitFor(UploadToDigiSites(a, pic));
        QVERIFY(a.uploadFailed());
        QVERIFY(!srv.exists(QStringLiteral("ds/image2")));
        a.setUploadRunning(false);
        a.setUploadFailed(false);

        // Reception: a failure is reported to the caller, the flag stays as it was.
        a.settings.DigiSitesPassword = QStringLiteral("wrong");
        QVERIFY(!flow::WaitFor(PublishWithPanel(a, pic, {})));
        QVERIFY(!a.uploadFailed());
        a.setUploadFailed(true);
        QVERIFY(!flow::WaitFor(PublishWithPanel(a, pic, {})));
        QVERIFY(a.uploadFailed());
        a.setUploadFailed(false);
        flow::WaitFor(UploadToDigiSites(a, pic));
        QVERIFY(a.uploadFailed());

        // Publishing off: nothing happens, the flag is not touched.
        a.setUploadFailed(false);
        a.settings.DigiSitesPassword = srv.ftpPassword();
        a.settings.DigiSitesUploadOn = 0;
        flow::WaitFor(UploadToDigiSites(a, pic));
        a.settings.DigiSitesUploadOn = 1;
        a.settings.DigiSitesAddress.clear();
        flow::WaitFor(UploadToDigiSites(a, pic));
        QVERIFY(!a.uploadFailed());
        QVERIFY(!srv.exists(QStringLiteral("ds/image2")));
    }

    // Uploads the program starts by itself wait for the slot; the operator's
    // press is refused and told; a queued upload whose owner went, or that
    // the program's end found waiting, is dropped.
    void uploadsWaitForTheirTurn()
    {
        AppState a;
        QStringList infos;
        QTemporaryDir folder;
        useTestServers(a, srv, folder.path(), &infos);
        a.settings.DigiSitesFolder = QStringLiteral("turns/");
        a.settings.DigiSitesUploadOn = 1;
        const QString pic = folder.filePath(QStringLiteral("pic.jpg"));
        QVERIFY(writeBytes(pic, QByteArray(2500, 'p')));
        QStringList ends;
        const auto ended = [&](const QString &name) {
            return [&ends, name](bool published) { ends << name + (published ? "+" : "-"); };
        };
        QStringList panel;
        PublishPanel shown;
        shown.show = [&](const QString &) { panel << "show"; };
        shown.hide = [&] { panel << "hide"; };

        a.setUploadRunning(true);
        QueueReceivedPicture(a, nullptr, pic, shown, ended("first"));
        // The name is replaced, as the history's shift replaces image1: the
        // queued publication keeps the picture it was queued with.
        const QString next = folder.filePath(QStringLiteral("next.jpg"));
        QVERIFY(writeBytes(next, QByteArray(2600, 'q')));
        QVERIFY(QFile::remove(pic) && QFile::rename(next, pic));
        QueueReceivedPicture(a, nullptr, pic, shown, ended("second"));
        UploadChangeMarker(a, true);
        QCOMPARE(a.uploadQueue().waiting(), 3);
        // The operator's publication from a menu is refused and told.
        QVERIFY(flow::WaitFor(PublishWithPanel(a, pic, shown)));
        QCOMPARE(infos, QStringList{a.LangText.value(kTextUploadStillRunning)});
        QVERIFY(panel.isEmpty());
        QVERIFY(!srv.exists(QStringLiteral("turns/image1")));
        QVERIFY(!srv.exists(QStringLiteral("turns/checknew.jpg")));
        // The slot given back: nothing runs inside the release, all from the
        // event loop, in the order they came.
        a.setUploadRunning(false);
        QVERIFY(ends.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ends, (QStringList{"first+", "second+"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(a.uploadQueue().waiting(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!a.uploadRunning(), 20000);   // the marker, the last queued, ends
        QCOMPARE(srv.readFile(QStringLiteral("turns/image2")), QByteArray(2500, 'p'));
        QCOMPARE(srv.readFile(QStringLiteral("turns/image1")), QByteArray(2600, 'q'));
        QImage m;
        QVERIFY(m.loadFromData(srv.readFile(QStringLiteral("turns/checknew.jpg"))));
        QCOMPARE(m.width(), 1);
        QCOMPARE(panel, (QStringList{"show", "hide", "show", "hide"}));
        QVERIFY(!a.uploadFailed());

        // An owner that goes takes its waiting publication along; the
        // program's end drops what waits, and what is queued after it.
        {
            QObject owner;
            a.setUploadRunning(true);
            QueueReceivedPicture(a, &owner, pic, shown, ended("gone"));
        }
        QueueReceivedPicture(a, nullptr, pic, shown, ended("closed"));
        QCOMPARE(a.uploadQueue().waiting(), 2);
        a.uploadQueue().close();
        QCOMPARE(a.uploadQueue().waiting(), 0);
        QueueReceivedPicture(a, nullptr, pic, shown, ended("late"));
        UploadChangeMarker(a, true);
        UploadChangeMarker(a, false);
        QCOMPARE(a.uploadQueue().waiting(), 0);
        int starts = 0;
        QObject watch;
        connect(&a, &AppState::uploadRunningChanged, &watch, [&](bool running) { starts += running; });
        a.setUploadRunning(false);
        QTest::qWait(50);
        QCOMPARE(starts, 0);
        QCOMPARE(ends.size(), 2);
        QVERIFY(!srv.exists(QStringLiteral("turns/image3")));
        QVERIFY(m.loadFromData(srv.readFile(QStringLiteral("turns/checknew.jpg"))));
        QCOMPARE(m.width(), 1);
        // The shut-down's marker goes at once, as the shut-down's flow sends
        // it after the running transfers were cancelled: it asks for no turn
        // and no slot, also while one is still held.
        a.setUploadRunning(true);
        int changes = 0;
        connect(&a, &AppState::uploadRunningChanged, &watch, [&] { ++changes; });
        flow::WaitFor(SendChangeMarker(a, false));
        QVERIFY(m.loadFromData(srv.readFile(QStringLiteral("turns/checknew.jpg"))));
        QCOMPARE(m.width(), 2);
        QCOMPARE(changes, 0);
        QVERIFY(a.uploadRunning());
        QCOMPARE(a.uploadQueue().waiting(), 0);
        QCOMPARE(ends.size(), 2);
        a.setUploadRunning(false);
    }

    void textItemAndServerItem()
    {
        ServerItem server;
        const QString tx = data.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(writeBytes(tx, QByteArray(3000, 's')));
        QVERIFY(flow::WaitFor(server.upload(app, tx)));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray(3000, 's'));
        QVERIFY(server.holds(app, tx));
        QVERIFY(flow::WaitFor(server.ensure(app, tx)));
        // Changed in place, same size, at once after its upload: no longer
        // held, also when the item had been left alone long enough before
        // the upload to be known by its stamp rather than read again.
        for (int settle : {0, 300}) {
            QVERIFY(writeBytes(tx, QByteArray(3000, 's')));
            QTest::qWait(settle);
            QVERIFY(flow::WaitFor(server.upload(app, tx)));
            QVERIFY(server.holds(app, tx));
            QVERIFY(writeInPlace(tx, QByteArray(3000, 'u')));
            QVERIFY(!server.holds(app, tx));
            QVERIFY(writeInPlace(tx, QByteArray(3000, 's')));
            QVERIFY(server.holds(app, tx));
        }
        // Where the file system's clock is coarse, a rewrite lands in the
        // tick of the write before it and leaves the times as they were: a
        // stamp taken in that tick, at the write's moment, is no stamp. (Tried
        // a few times: a stall between the write and the stamp settles it.)
        bool unsettled = false;
        for (int i = 0; i < 5 && !unsettled; ++i) {
            QVERIFY(writeInPlace(tx, QByteArray(3000, 's')));
            unsettled = SettledStampOf(tx).isNull();
        }
        QVERIFY2(unsettled, "a file written at this moment has a settled stamp");
        QTest::qWait(300);
        QVERIFY(SettledStampOf(tx) == StampOf(tx));
        QVERIFY(!StampOf(tx).isNull());

        QCOMPARE(flow::WaitFor(SendTextItem(app, server, QStringLiteral("Arial_20_True_True"), QString())), TextSend::Empty);
        QCOMPARE(flow::WaitFor(SendTextItem(app, server, QStringLiteral("Arial_20_True_True"), QStringLiteral("Hello"))),
                 TextSend::Ready);
        const QByteArray item = BuildTextItem(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hello"));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), item);
        QCOMPARE(readBytes(app.dataPath(QStringLiteral("Last30Rx/image31"))), item);
        // Tx after a text message: the server gets the TX pane's item back.
        QVERIFY(!server.holds(app, tx));
        QVERIFY(flow::WaitFor(server.ensure(app, tx)));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray(3000, 's'));

        // A failed text upload is reported, so no announcement goes out.
        app.settings.TxServerPassword = QStringLiteral("wrong");
        QCOMPARE(flow::WaitFor(SendTextItem(app, server, QStringLiteral("Arial_20_True_True"), QStringLiteral("again"))),
                 TextSend::Failed);
        QVERIFY(app.uploadFailed());
        QVERIFY(!server.holds(app, tx));
        QVERIFY(!flow::WaitFor(server.ensure(app, tx)));
        app.settings.TxServerPassword = srv.ftpPassword();
        app.setUploadFailed(false);
    }
};

QTEST_MAIN(TestLinkFlows)
#include "test_linkflows.moc"
