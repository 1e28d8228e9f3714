// The log list without its window: collecting, order, rows, filters,
// statistics and a row turned back into its file name.
#include "history/loglist.h"
#include "services/language.h"
#include "services/rxarchive.h"

#include <QtTest>
#include <algorithm>
#include <random>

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
        // The first file pumps; a pump that takes its time runs again at the
        // next file, a quick one only once the time has passed.
        int pumps = 0, quick = 0;
        QVERIFY(!CollectArchive(folder, [&] { ++quick; }, en).isEmpty());
        QVERIFY(quick >= 1 && quick <= 4);
        QStringList e = CollectArchive(folder, [&] { ++pumps; QTest::qSleep(kPumpMs + 10); }, en);
        SortEntries(e);
        QCOMPARE(e, QStringList({QStringLiteral("zz.jpg_300 Bytes"),
                                 QStringLiteral("20240615154531_QQ9QQ_Jan--5Doe_14--1230_S--4N--69dB_.png_1.95 KB"),
                                 kJan + QStringLiteral("_12.06 KB"),
                                 QStringLiteral("20240506123456_DL1ABC_Max_7--1040_S--4N--63dB_.gif_100 Bytes")}));
        QCOMPARE(pumps, 4);
        QVERIFY(CollectArchive(folder + "missing/").isEmpty());
        QVERIFY(CollectArchive(QString()).isEmpty());
    }

    void sortIsDescendingByTheWholeText()
    {
        // The order the list always had: a comb sort with the shrink factor
        // 0.65, kept here as the reference for the faster sort.
        const auto combSort = [](QStringList &e) {
            const qsizetype last = e.size() - 1;
            if (last < 0)
                return;
            qsizetype gap = last;
            double flag;
            do {
                gap = qsizetype(double(gap + 1) * 0.65);
                flag = double(gap);
                for (qsizetype j = 0; j + gap <= last; ++j) {
                    if (QString::compare(e.at(j), e.at(j + gap), Qt::CaseSensitive) < 0) {
                        flag = 2;
                        e.swapItemsAt(j, j + gap);
                    }
                }
            } while (flag > 1.5);
        };
        // Entries of the same stamp (the rest of the text decides), the same
        // entry twice, case (code units: "Z" < "a"), sizes that differ only in
        // their text, names of no stamp at all, and the empty list and one entry.
        const QStringList table = {
            QStringLiteral("20240615154530_QQ9QQ_Jan_14--1230_S--4N--612dB_.jpg_12.06 KB"),
            QStringLiteral("20240615154530_QQ9QQ_Jan_14--1230_S--4N--612dB_.jpg_2.06 KB"),
            QStringLiteral("20240615154530_qq9qq_Jan_14--1230_S--4N--612dB_.jpg_12.06 KB"),
            QStringLiteral("20240615154530_QA1AA_Ann_7--1040_S--4N--63dB_.png_900 Bytes"),
            QStringLiteral("20240615154530_QA1AA_Ann_7--1040_S--4N--63dB_.png_900 Bytes"),
            QStringLiteral("20240615154529_ZZ9ZZ_Zed_14--1230_S--4N--60dB_.gif_1.00 MB"),
            QStringLiteral("20240615154531_QA1AA_Ann_7--1040_S--4N--63dB_.mp4_3.10 MB"),
            QStringLiteral("20231231235959_QB2BB_Bob_145--1500_S--4N--69dB_.jpg_5.00 KB"),
            QStringLiteral("zz.jpg_300 Bytes"),
            QStringLiteral("Zz.jpg_300 Bytes"),
            QStringLiteral("äpfel.jpg_300 Bytes"),
        };
        QRandomGenerator rng(7);
        QList<QStringList> lists = {{}, {table[0]}, table};
        for (int round = 0; round < 30; ++round) {
            // The table shuffled and grown with further entries of the same stamps.
            QStringList l = table;
            for (int i = 0, n = int(rng.bounded(0, 200)); i < n; ++i)
                l << table[rng.bounded(table.size())].left(15 + int(rng.bounded(30))) + QString::number(rng.bounded(50));
            std::shuffle(l.begin(), l.end(), std::mt19937(round));
            lists << l;
        }
        for (QStringList l : lists) {
            QStringList want = l;
            combSort(want);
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

        // The size found by the listing's own walk is the folder's size:
        // subfolders (hidden ones too) count, links do not.
        {
            QTemporaryDir d;
            const QString f = d.path() + u'/';
            writeSized(f + "a.jpg", 5000);
            QDir().mkpath(f + "sub/.hidden");
            writeSized(f + "sub/b.jpg", 700);
            writeSized(f + "sub/.hidden/c.jpg", 300);
            QVERIFY(QFile::link(f + "a.jpg", f + "link.jpg"));
            QVERIFY(QFile::link(f + "sub", f + "linkdir"));
            qint64 bytes = -1;
            QCOMPARE(CollectArchive(f, {}, en, &bytes).size(), 2);  // the file and its link
            QCOMPARE(bytes, qint64(6000));
            QCOMPARE(bytes, stationlink::FolderSize(f));
            QCOMPARE(LogStatistics({}, f, t, en, bytes), LogStatistics({}, f, t, en));
        }

    }

    // Megabytes as the language writes its numbers: its separators, and no
    // digit before the decimal separator below one.
    void megabytesInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        const qint64 big = qint64(258019) * 1048576 + 629146;   // 258,019.6 MB
        QTest::newRow("English, big") << "English" << big << "258,019.6";
        QTest::newRow("English, half") << "English" << qint64(524288) << ".5";
        QTest::newRow("English, none") << "English" << qint64(0) << ".0";
        QTest::newRow("English, one") << "English" << qint64(1048576) << "1.0";
        QTest::newRow("German, big") << "German" << big << "258.019,6";
        QTest::newRow("German, none") << "German" << qint64(0) << ",0";
        QTest::newRow("German, half") << "German" << qint64(524288) << ",5";
        QTest::newRow("Spanish, big") << "Spanish" << big << "258.019,6";
        QTest::newRow("Dutch, half") << "Dutch" << qint64(1572864) << "1,5";
        QTest::newRow("Japanese, big") << "Japanese" << big << "258,019.6";
    }
    void megabytesInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(Megabytes(bytes, LanguageLocale(language)), shown);
    }

    // The delete question names a row by its fields, never with the list's
    // Tab characters.
    void rowAsTheQuestionNamesIt()
    {
        const QString row = LogRow(*EntryFields(QStringLiteral("20240615120000_QQ9QQ_image1_14.233_S5_.jpg_12.06 KB")));
        QVERIFY(row.contains(u'\t'));
        const QString shown = LogRowShown(row);
        QVERIFY(!shown.contains(u'\t'));
        QCOMPARE(shown, QStringLiteral("2024 06/15 12:00:00  QQ9QQ  image1  14.233  S5  .jpg  12.06 KB"));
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
