// The announcement decoder driven from character streams.
#include "stationlink/rxdecoder.h"

#include <QtTest>

using namespace stationlink;

namespace {

// Twelve characters, at positions 0 to 11. The positions expected below are counted from here.
const QString kPre = QStringLiteral("<><><><><>**");
// With a call of five letters each repeat is 7 characters, so a whole announcement is 12 + 12 * 7
// = 96 long.
QString announce(const QString &call) { return kPre + (call + QStringLiteral("**")).repeated(12); }

// The main window's side: an on-air list searched by prefix, fetches that run
// synchronously, and the timers that the decoder asks for.
struct Host {
    QStringList rows;
    AnnouncementDecoder dec;
    // The position is the index within one feed() call and starts again at 0 with the next call.
    QStringList log;  // "fetch <row> @<pos>", "twice <call> @<pos>"
    // Both timer flags are set and never cleared here, so they tell whether a timer was ever asked
    // for. No time passes in these tests: a tick is a direct call to the decoder.
    bool busyTimer = false;
    bool lookupTimer = false;
    int progress = 0;

    // Returns the first row that begins with the prefix, ignoring case, or -1. A longer callsign
    // higher up can therefore win over an exact one below it.
    int find(const QString &prefix) const
    {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].startsWith(prefix, Qt::CaseInsensitive))
                return i;
        return -1;
    }
    // Hands over one character at a time and acts on each answer before the next, as with live
    // reception. The decoder has no list of its own and searches through the callback, so a change
    // to rows takes effect at its next search.
    void feed(const QString &s, bool transmitting = false)
    {
        for (int i = 0; i < s.size(); ++i) {
            const auto a = dec.rxChar(s[i], transmitting, [this](const QString &p) { return find(p); });
            progress += a.advanceTxProgress;
            if (a.startLookupTimer) {
                lookupTimer = true;
                // The pending callsign is read at once, before further characters can change it.
                log << QStringLiteral("twice %1 @%2").arg(dec.pendingCallsign()).arg(i);
            }
            busyTimer |= a.startBusyTimer;
            if (a.fetchRow >= 0) {
                log << QStringLiteral("fetch %1 @%2").arg(a.fetchRow).arg(i);
                fetch();
            }
        }
    }
    // The order a fetch has to follow: mark it as started, start the busy timer, empty the buffer,
    // mark it as ended. The decoder stays busy after the end, until busyTimerTick() is called.
    void fetch()
    {
        dec.fetchStarted();
        busyTimer = true;
        dec.clearBuffer();
        dec.fetchEnded();
    }
};

} // namespace

// The stream table checks when a callsign is accepted and what remains in the buffer. The tests
// after it cover the states that hold the decoder back: busy, a fetch that is still running, own
// transmission, and the wait for a second lookup of a station that was not listed. Host plays the
// caller, except where a test must split a fetch into its steps and so calls the decoder itself.
class TestRxDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void streams_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("buffer");

        // The order matters: "fetch 0" in the log means QA1ABC and "fetch 1" means QQ9QQ.
        const QStringList listed = {QStringLiteral("QA1ABC   145.500\tAnn\thttp://a/\t202406151545"),
                                    QStringLiteral("QQ9QQ     14.230\tJan\thttp://b/\t202406151545")};
        QTest::newRow("filter drops lower case, blanks, punctuation")
            << QStringList() << "qq9 qq.-#!AB" << QStringList() << "9AB";
        QTest::newRow("20 kept characters stay") << QStringList() << QString(20, u'A') << QStringList()
                                                 << QString(20, u'A');
        // The 21st character is lost along with the 20 before it: the buffer ends empty and not
        // with one A.
        QTest::newRow("the 21st empties the buffer")
            << QStringList() << QString(21, u'A') << QStringList() << "";
        // The row would match the prefix ABC, so only the token's length prevents a fetch. The
        // stream is 15 characters long, under the limit, and stays in the buffer whole.
        QTest::newRow("3-character token starts nothing")
            << QStringList{QStringLiteral("ABC  1.000\tx\thttp://c/\t1")} << "ABC**ABC**ABC**" << QStringList()
            << "ABC**ABC**ABC**";
        // Fetch at the second separator: position 11 + 7 = 18.
        QTest::newRow("listed station fetched at the second separator")
            << listed << announce(QStringLiteral("QQ9QQ")).left(19) << QStringList{"fetch 1 @18"} << "";
        // Both rows begin with QQ9QQ and the first one found is taken, so the order of the list
        // decides.
        QTest::newRow("row QQ9QQX above QQ9QQ is chosen (prefix search)")
            << QStringList{QStringLiteral("QQ9QQX    7.171\tX\thttp://x/\t1"), listed[1]}
            << announce(QStringLiteral("QQ9QQ")).left(19) << QStringList{"fetch 0 @18"} << "";
        // The third separator ends at 11 + 2 * 7 = 25. The call has then been heard twice without
        // being found, and the lookup timer is asked for instead of a fetch.
        QTest::newRow("unlisted station heard twice at the third separator")
            << QStringList{listed[0]} << announce(QStringLiteral("QQ9QQ")).left(26)
            << QStringList{"twice QQ9QQ @25"} << "";
        // The first token is only the tail of a callsign, and the complete one after it is enough.
        // The stream is 5 + 7 characters long, so the fetch comes at position 11.
        QTest::newRow("joined mid-stream still fetches")
            << listed << "9QQ**QQ9QQ**" << QStringList{"fetch 1 @11"} << "";
        QTest::newRow("noise then a listed call")
            << listed << "X7**QA1ABC**" << QStringList{"fetch 0 @11"} << "";
    }
    void streams()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, stream);
        QFETCH(QStringList, log);
        QFETCH(QString, buffer);
        Host h;
        h.rows = rows;
        h.feed(stream);
        QCOMPARE(h.log, log);
        QCOMPARE(h.dec.buffer(), buffer);
    }

    // The fetch comes at position 18 and the remaining 77 characters of the announcement are
    // ignored, or the same station would be fetched again and again. The end of the fetch does not
    // lift this, only the timer's tick does.
    void busyDropsCharactersUntilTimer1()
    {
        Host h;
        h.rows = {QStringLiteral("QQ9QQ     14.230\tJan\thttp://b/\t1")};
        h.feed(announce(QStringLiteral("QQ9QQ")));
        QCOMPARE(h.log.size(), 1);  // the rest of the announcement is dropped
        QVERIFY(h.dec.busy());
        QVERIFY(h.dec.buffer().isEmpty());
        h.dec.busyTimerTick();
        h.feed(announce(QStringLiteral("QQ9QQ")));
        QCOMPARE(h.log.size(), 2);
    }

    void noSecondFetchInsideARunningOne()
    {
        // The busy state ends (Timer1) while the first fetch still downloads:
        // characters pumped in meanwhile must not start a second fetch.
        Host h;
        h.rows = {QStringLiteral("QQ9QQ     14.230\tJan\thttp://b/\t1")};
        AnnouncementDecoder &d = h.dec;
        auto find = [&](const QString &p) { return h.find(p); };
        // The string form of feed() returns the action and leaves it to the caller, so the test
        // can hold the fetch open between fetchStarted() and fetchEnded().
        const auto first = d.feed(announce(QStringLiteral("QQ9QQ")).left(19), false, find);
        QCOMPARE(first.fetchRow, 0);
        d.fetchStarted();
        d.clearBuffer();
        d.busyTimerTick();  // 10 s later, the download still runs
        QVERIFY(!d.busy());
        const auto inside = d.feed(announce(QStringLiteral("QQ9QQ")), false, find);
        // The decoder is no longer busy here, so it is the running fetch alone that blocks. The
        // characters are not kept for later either, as the empty buffer shows.
        QCOMPARE(inside.fetchRow, -1);
        QVERIFY(d.buffer().isEmpty());
        // The lookup timer is a second way into a fetch and is held back in the same manner.
        QCOMPARE(d.lookupTimerTick(find, {}).fetchRow, -1);
        d.fetchEnded();
        // Once the fetch has ended, the same 19 characters start one again.
        QCOMPARE(d.feed(announce(QStringLiteral("QQ9QQ")).left(19), false, find).fetchRow, 0);
    }

    void echoesOnlyGrowTheProgressBar()
    {
        Host h;
        h.rows = {QStringLiteral("QQ9QQ     14.230\tJan\thttp://b/\t1")};
        // The station is listed, so the same characters would start a fetch if they were received.
        // The tail has only lower case letters, blanks and punctuation, which leaves the 96 of the
        // announcement.
        h.feed(announce(QStringLiteral("QQ9QQ")) + QStringLiteral(" de qq.,"), true);
        QCOMPARE(h.progress, 96);  // filtered characters are not counted
        QVERIFY(h.log.isEmpty());
        QVERIFY(h.dec.buffer().isEmpty());
        QVERIFY(!h.dec.busy());
    }

    // Three decoders, one for each outcome of the lookup timer's tick: found after the refresh,
    // not found even then, and found without it.
    void secondLookupAfterRefresh()
    {
        Host h;
        h.feed(announce(QStringLiteral("QQ9QQ")).left(26));
        QCOMPARE(h.log, QStringList{"twice QQ9QQ @25"});
        // While it waits for the lookup the decoder is busy too, so further repeats of the
        // announcement don't ask for it again.
        QVERIFY(h.lookupTimer && h.busyTimer && h.dec.busy());
        QCOMPARE(h.dec.receivedCallsign(), QStringLiteral("QQ9QQ"));
        auto find = [&](const QString &p) { return h.find(p); };

        // 6 s later: not listed yet, the list is refreshed and now holds it.
        int refreshes = 0;
        // The refresh replaces the rows that find() reads, so the search after it sees the new
        // list. QQ9QQ is put second so that the result 1 can't be mistaken for a default of 0.
        auto refresh = [&] {
            ++refreshes;
            h.rows = {QStringLiteral("QA1ABC   145.500\tAnn\thttp://a/\t1"),
                      QStringLiteral("QQ9QQ     14.230\tJan\thttp://b/\t1")};
        };
        auto a = h.dec.lookupTimerTick(find, refresh);
        QCOMPARE(refreshes, 1);
        QCOMPARE(a.fetchRow, 1);
        QVERIFY(a.resetCarrier);

        // Still unlisted after the refresh: dropped, the carrier is reset all the same.
        Host g;
        g.feed(announce(QStringLiteral("QB2BB")).left(26));
        a = g.dec.lookupTimerTick([&](const QString &p) { return g.find(p); }, [] {});
        QCOMPARE(a.fetchRow, -1);
        QVERIFY(a.resetCarrier);

        // Listed by the time the timer ticks: fetched without a refresh.
        Host k;
        k.feed(announce(QStringLiteral("QQ9QQ")).left(26));
        k.rows = {QStringLiteral("QQ9QQ     14.230\tJan\thttp://b/\t1")};
        refreshes = 0;
        a = k.dec.lookupTimerTick([&](const QString &p) { return k.find(p); }, [&] { ++refreshes; });
        QCOMPARE(a.fetchRow, 0);
        QCOMPARE(refreshes, 0);
        // The carrier is reset on the path through the refresh, whether or not the station is
        // found there. A direct hit leaves it alone.
        QVERIFY(!a.resetCarrier);
    }
};

QTEST_MAIN(TestRxDecoder)
#include "test_rxdecoder.moc"
