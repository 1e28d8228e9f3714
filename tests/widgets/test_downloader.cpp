/*
 * Runs the keyed downloader against a real local web server. Reads are started under a text key
 * and end in one of two signals, PictureReady or noImage, which carry only that key. The bytes
 * themselves are handed over in AppState::DownloadData, a single buffer for all keys, so the slots
 * here copy it while the signal is being delivered. The files are written once in initTestCase and
 * read by the later tests, each with a downloader and state of its own.
 */
#include "testservers.h"

#include "services/appstate.h"
#include "widgets/downloader.h"

#include <QSignalSpy>
#include <QTest>

class TestDownloader : public QObject {
    Q_OBJECT

    TestServers srv;
    QString base;

    // A byte pattern that depends on the seed, so one file's content cannot pass for another's:
    // bytes(3, 'a') holds 97, 104, 111. The cast keeps the low eight bits, and the pattern repeats
    // after 256 bytes.
    static QByteArray bytes(int n, char seed)
    {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char(seed + i * 7);
        return b;
    }

private slots:
    void initTestCase()
    {
        // On failure the macro returns from initTestCase, and Qt Test then runs none of the test
        // functions.
        TALVO_START_SERVERS(srv);
        base = srv.webBase();
        // 1199 and 1200 bytes lie on either side of the smallest size that counts as a picture:
        // the first ends in noImage, the second in PictureReady.
        srv.writeFile(QStringLiteral("pics/short.jpg"), bytes(1199, 'a'));
        srv.writeFile(QStringLiteral("pics/enough.jpg"), bytes(1200, 'b'));
        srv.writeFile(QStringLiteral("pics/big.jpg"), bytes(3 * 1024 * 1024, 'c'));
        for (int i = 1; i <= 30; ++i)
            srv.writeFile(QStringLiteral("pics/tile%1.jpg").arg(i), bytes(2000 + i, char(i)));
    }

    void thresholdDecidesTheEvent()
    {
        AppState st;
        KeyedDownloader dl(st);
        QStringList events;
        QByteArray seen;
        connect(&dl, &KeyedDownloader::PictureReady, this, [&](const QString &id) {
            events << QStringLiteral("ready ") + id;
            seen = st.DownloadData;
            QVERIFY(dl.isPending(id)); // still pending while the host takes the bytes
        });
        connect(&dl, &KeyedDownloader::noImage, this, [&](const QString &id) { events << QStringLiteral("none ") + id; });
        // Old bytes are put here to show that DownloadFile empties the buffer before it returns,
        // not when the first answer comes.
        st.DownloadData = "left over";
        dl.DownloadFile(base + QStringLiteral("pics/short.jpg"), KeyedDownloader::FreshCopy, QStringLiteral("1"));
        QVERIFY(st.DownloadData.isEmpty());
        // Key "11" begins with key "1", so keys matched only in part would mix up these two reads.
        dl.DownloadFile(base + QStringLiteral("pics/enough.jpg"), KeyedDownloader::FreshCopy, QStringLiteral("11"));
        dl.DownloadFile(base + QStringLiteral("pics/missing.jpg"), KeyedDownloader::FreshCopy, QStringLiteral("3"));
        QCOMPARE(dl.PendingKeys(), (QStringList{QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("3")}));
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 120000);
        // The three reads may end in any order; sorting makes the list comparable.
        events.sort();
        QCOMPARE(events, (QStringList{QStringLiteral("none 1"), QStringLiteral("none 3"), QStringLiteral("ready 11")}));
        QCOMPARE(seen, bytes(1200, 'b'));
        QVERIFY(dl.PendingKeys().isEmpty());
    }

    void refusedAddressesAreReportedAtOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.jpg");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("not an address") << QStringLiteral("just text");
    }
    void refusedAddressesAreReportedAtOnce()
    {
        QFETCH(QString, url);
        AppState st;
        KeyedDownloader dl(st);
        QSignalSpy none(&dl, &KeyedDownloader::noImage);
        dl.DownloadFile(url, 16, QStringLiteral("5"));
        // No event loop runs between the call and this check, so noImage is sent from inside
        // DownloadFile. A host must have its slot connected before it calls.
        QCOMPARE(none.size(), 1);
        QCOMPARE(none.at(0).at(0).toString(), QStringLiteral("5"));
        QVERIFY(!dl.isPending(QStringLiteral("5")));
    }

    void thirtyReadsInParallel()
    {
        AppState st;
        KeyedDownloader dl(st);
        QMap<QString, QByteArray> got;
        // The copy has to be made here, since the next finished read uses the same DownloadData.
        connect(&dl, &KeyedDownloader::PictureReady, this, [&](const QString &id) { got[id] = st.DownloadData; });
        for (int i = 1; i <= 30; ++i)
            dl.DownloadFile(base + QStringLiteral("pics/tile%1.jpg").arg(i), 16, QString::number(i));
        // All thirty keys count as pending as soon as they are asked for. The results arrive only
        // once the event loop runs in the wait below.
        QCOMPARE(dl.PendingKeys().size(), 30);
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 30, 120000);
        for (int i = 1; i <= 30; ++i)
            QCOMPARE(got.value(QString::number(i)), bytes(2000 + i, char(i)));
        QVERIFY(dl.PendingKeys().isEmpty());
    }

    void reusingAKeyCancelsTheOlderRead()
    {
        AppState st;
        KeyedDownloader dl(st);
        QStringList events;
        QByteArray seen;
        connect(&dl, &KeyedDownloader::PictureReady, this, [&](const QString &id) {
            events << id;
            seen = st.DownloadData;
        });
        connect(&dl, &KeyedDownloader::noImage, this, [&](const QString &id) { events << QStringLiteral("none ") + id; });
        dl.DownloadFile(base + QStringLiteral("pics/big.jpg"), 16, QStringLiteral("7"));
        // The same key while the 3 MB read is still pending: the new read takes its place and does
        // not queue behind it, so one key stays pending and one event comes.
        dl.DownloadFile(base + QStringLiteral("pics/enough.jpg"), 16, QStringLiteral("7"));
        QCOMPARE(dl.PendingKeys(), QStringList{QStringLiteral("7")});
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 120000);
        QTest::qWait(300); // the cancelled read reports nothing later
        QCOMPARE(events, QStringList{QStringLiteral("7")});
        QCOMPARE(seen, bytes(1200, 'b'));
    }

    void progressAndSizeCap()
    {
        AppState st;
        KeyedDownloader dl(st);
        QSignalSpy progress(&dl, &KeyedDownloader::Progress);
        QSignalSpy ready(&dl, &KeyedDownloader::PictureReady);
        QSignalSpy none(&dl, &KeyedDownloader::noImage);
        dl.DownloadFile(base + QStringLiteral("pics/big.jpg"), 16, QStringLiteral("a"));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
        // However fast the read (a loopback one on a quiet machine ends
        // before its first figures reach the event loop), it reported its
        // whole size before it was ready.
        QVERIFY(!progress.isEmpty());
        const QList<QVariant> last = progress.last();
        QCOMPARE(last.at(0).toString(), QStringLiteral("a"));
        // The last report carries the key and two figures, both 3,145,728 here. DownloadData still
        // holds the picture because no other read has started since.
        QCOMPARE(last.at(2).toLongLong(), qint64(st.DownloadData.size()));
        QCOMPARE(last.at(1).toLongLong(), last.at(2).toLongLong());

        // Starts from the current limits so that only the size changes. At 1,048,576 bytes the
        // same file no longer fits, and the read ends in noImage.
        net::Limits small = dl.limits();
        small.maxBytes = 1024 * 1024;
        dl.setLimits(small);
        dl.DownloadFile(base + QStringLiteral("pics/big.jpg"), 16, QStringLiteral("b"));
        QTRY_COMPARE_WITH_TIMEOUT(none.size(), 1, 120000);
        QCOMPARE(none.at(0).at(0).toString(), QStringLiteral("b"));
    }

    // Three reads of 3 MB under a cap of 7 MB for all keys together: exactly
    // one is cancelled, whatever their order, and its bytes are given back;
    // a new read under a key gives back what the earlier one took.
    void totalCapCancelsTheReadThatPassesIt()
    {
        AppState st;
        KeyedDownloader dl(st);
        // Two whole files make 6 MB and fit; a third would make 9 MB.
        dl.setTotalCap(7 * 1024 * 1024);
        QStringList ready, none;
        connect(&dl, &KeyedDownloader::PictureReady, this, [&](const QString &id) {
            // A failed comparison returns from this lambda only, before the key is added to ready.
            QCOMPARE(st.DownloadData, bytes(3 * 1024 * 1024, 'c'));
            ready << id;
        });
        connect(&dl, &KeyedDownloader::noImage, this, [&](const QString &id) { none << id; });
        for (const char *key : {"1", "2", "3"})
            dl.DownloadFile(base + QStringLiteral("pics/big.jpg"), 16, QString::fromLatin1(key));
        // Which key loses depends on timing, so the wait counts both lists together and the later
        // steps take their keys from them.
        QTRY_COMPARE_WITH_TIMEOUT(ready.size() + none.size(), 3, 20000);
        QCOMPARE(none.size(), 1);
        // Finished reads go on counting towards the cap: 6 MB stay booked although no key is
        // pending.
        QCOMPARE(dl.totalBytes(), qint64(6 * 1024 * 1024));
        QVERIFY(dl.PendingKeys().isEmpty());

        // The cancelled key read again: still no room while both others hold theirs.
        dl.DownloadFile(base + QStringLiteral("pics/big.jpg"), 16, none.first());
        // 6 MB held and 3 MB more would pass 7 MB, so the same key is now in none twice.
        QTRY_COMPARE_WITH_TIMEOUT(none.size(), 2, 20000);
        // A kept key read again gives back its 3 MB first, so it fits.
        dl.DownloadFile(base + QStringLiteral("pics/big.jpg"), 16, ready.first());
        // 6 - 3 + 3 = 6 MB, within the cap. The third entry in ready repeats its first key.
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 20000);
        QCOMPARE(dl.totalBytes(), qint64(6 * 1024 * 1024));
    }
};

QTEST_MAIN(TestDownloader)
#include "test_downloader.moc"
