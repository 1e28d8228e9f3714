// The log list without its window: collecting, order, rows, filters,
// statistics and a row turned back into its file name.
#include "history/loglist.h"

#include <QtTest>
#include <algorithm>

using namespace history;

namespace {
const QLocale en{QLocale::English, QLocale::UnitedStates};

void writeSized(const QString &path, int size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'p'));
}

const QString kJan = QStringLiteral("20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg");
} // namespace

class TestLogList : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString folder;

private Q_SLOTS:
    void initTestCase()
    {
        folder = dir.path() + u'/';
        writeSized(folder + kJan, 12345);
        writeSized(folder + "20240615154531_QQ9QQ_Jan--5Doe_14--1230_S--4N--69dB_.png", 2000);
        writeSized(folder + "20240506123456_DL1ABC_Max_7--1040_S--4N--63dB_.gif", 100);
        writeSized(folder + "20240101000000_TOO_small_1_r_.jpg", 99);
        writeSized(folder + "x_LOCKED_y", 500);
        writeSized(folder + "zz.jpg", 300);
    }

    void collectAndSort()
    {
        int pumps = 0;
        QStringList e = CollectArchive(folder, [&] { ++pumps; }, en);
        SortEntries(e);
        QCOMPARE(e, QStringList({QStringLiteral("zz.jpg_300 Bytes"),
                                 QStringLiteral("20240615154531_QQ9QQ_Jan--5Doe_14--1230_S--4N--69dB_.png_1.95 KB"),
                                 kJan + QStringLiteral("_12.06 KB"),
                                 QStringLiteral("20240506123456_DL1ABC_Max_7--1040_S--4N--63dB_.gif_100 Bytes")}));
        QCOMPARE(pumps, 4);
        QVERIFY(CollectArchive(folder + "missing/").isEmpty());
        QVERIFY(CollectArchive(QString()).isEmpty());
    }

    void combSortIsDescending()
    {
        QStringList none;
        SortEntries(none);
        QStringList one{QStringLiteral("a")};
        SortEntries(one);
        QCOMPARE(one, QStringList{QStringLiteral("a")});
        QStringList three{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
        SortEntries(three);
        QCOMPARE(three, QStringList({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
        // Code unit order, not the locale's: "Z" < "a".
        QRandomGenerator rng(7);
        for (int round = 0; round < 20; ++round) {
            QStringList l;
            const int n = int(rng.bounded(1, 60));
            for (int i = 0; i < n; ++i)
                l << QString::number(rng.bounded(1000)) + QChar(u'A' + int(rng.bounded(50)));
            QStringList want = l;
            std::sort(want.begin(), want.end(), [](const QString &a, const QString &b) { return b < a; });
            SortEntries(l);
            QCOMPARE(l, want);
        }
    }

    void rows()
    {
        const auto f = EntryFields(kJan + QStringLiteral("_12.06 KB"));
        QVERIFY(f);
        QCOMPARE(LogRow(*f), QStringLiteral(" 2024 06/15 15:45:30\tQQ9QQ\tJan Doe\t14.230\tS/N=12dB\t.jpg\t  12.06 KB"));
        QVERIFY(!EntryFields(QStringLiteral("zz.jpg_300 Bytes")));
        // A size text longer than ten stays whole.
        const auto big = EntryFields(QStringLiteral("20240506123456_A_B_C_D_.jpg_1,023.50 KB"));
        QVERIFY(LogRow(*big).endsWith(QStringLiteral("\t1,023.50 KB")));
        QCOMPARE(DateColumn(QStringLiteral("20240506123456")), QStringLiteral(" 2024 05/06 12:34:56"));
    }

    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<int>("rows");
        QTest::newRow("all") << 0 << "" << "" << 3;
        QTest::newRow("call, other case") << 1 << "qq9qq" << "" << 2;
        QTest::newRow("call with a blank") << 1 << " QQ9QQ" << "" << 0;
        QTest::newRow("freq trimmed") << 2 << "" << " 14.230 " << 2;
        QTest::newRow("freq exact") << 2 << "" << "7.040" << 1;
        QTest::newRow("freq other") << 2 << "" << "14.2300" << 0;
        QTest::newRow("no such filter") << 3 << "" << "" << 0;
    }
    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QString, call);
        QFETCH(QString, freq);
        QStringList e = CollectArchive(folder, {}, en);
        SortEntries(e);
        QTEST(int(LogRows(e, filter, call, freq).size()), "rows");
    }

    void statistics()
    {
        QStringList e = CollectArchive(folder, {}, en);
        SortEntries(e);
        const LogTexts t{QStringLiteral("Log entries:"), QStringLiteral("Folder size:"), QStringLiteral("Drive size:"),
                         QStringLiteral("Free:")};
        const auto s = LogStatistics(e, folder, t, en);
        QVERIFY(s);
        const QStringList lines = s->split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);
        // "zz.jpg" is counted but gives no date.
        QCOMPARE(lines[0], QStringLiteral("Log entries:  4    05/06/24 - 06/15/24"));
        QCOMPARE(lines[1], folder);
        QCOMPARE(lines[2], QStringLiteral("Folder size: .0 MB"));
        const QStorageInfo drive(folder);
        QVERIFY(lines[3].startsWith(drive.rootPath() + QStringLiteral(": Drive size: ")));
        QVERIFY(lines[3].endsWith(QStringLiteral(" MB")));
        QVERIFY(lines[4].startsWith(QStringLiteral("Free: ")));

        const auto empty = LogStatistics({}, folder, t, en);
        QVERIFY(empty->startsWith(QStringLiteral("Log entries:  0     - \r\n")));
        QVERIFY(!LogStatistics(e, folder + "missing/", t, en));

        QCOMPARE(Megabytes(1572864, en), QStringLiteral("1.5"));
        QCOMPARE(Megabytes(524288, en), QStringLiteral(".5"));
        QCOMPARE(Megabytes(qint64(1234567) * 1048576, en), QStringLiteral("1,234,567.0"));
    }

    void rowToFileName()
    {
        QStringList e = CollectArchive(folder, {}, en);
        SortEntries(e);
        const QStringList rows = LogRows(e, 0, {}, {});
        QString call;
        // The name's blank comes back as its escape, so the file is found.
        QCOMPARE(LogRowToFileName(rows[1], &call), kJan);
        QCOMPARE(call, QStringLiteral("QQ9QQ"));
        QVERIFY(QFile::exists(folder + LogRowToFileName(rows[2])));
        QVERIFY(LogRowToFileName(QStringLiteral("garbage")).isEmpty());
    }

    void preview()
    {
        QCOMPARE(PreviewRect(640, 480), QRectF(0, 0, 168, 126));
        QCOMPARE(PreviewRect(480, 640), QRectF(36.75, 0, 94.5, 126));
        QVERIFY(PreviewRect(0, 0).isEmpty());
    }
};

QTEST_MAIN(TestLogList)
#include "test_loglist.moc"
