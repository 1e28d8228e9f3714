// Files the station link keeps: block list, histories, trailer, text items.
#include "stationlink/blocklist.h"
#include "services/itemhistory.h"
#include "stationlink/onairlist.h"
#include "stationlink/textitem.h"

#include <QtTest>
#include <algorithm>

using namespace stationlink;

namespace {
// QVERIFY returns from this helper only, so after a failed open the calling test is marked as
// failed but runs on. Leaving the function closes the file, so the bytes are on disk for the next
// step. The folder must exist already.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// The marker keeps a file that can't be opened apart from an empty one when the contents are
// compared.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// The tests compare whole files byte by byte, since line ends, quotes and trailers are part of the
// formats. Each one works in a temporary folder of its own or purely in memory. The history tests
// number their files through HistoryFile(): 1 is the newest item, 30 the oldest kept, and 31 the
// slot in which an arrival waits.
class TestStationFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blockListSortedAndCaseBlind()
    {
        BlockList b;
        b.add(QStringLiteral("QB2BB"));
        b.add(QStringLiteral("qa1abc"));
        b.add(QStringLiteral("QB2BB"));
        b.add(QStringLiteral("   "));  // a blank entry would mask the first on-air row
        // Sorting ignores case, so qa1abc comes before QB2BB, which plain character codes would
        // reverse. Entries keep the case they were typed in and duplicates stay, so removeAt()
        // takes out one of them and not both.
        QCOMPARE(b.entries(), (QStringList{"qa1abc", "QB2BB", "QB2BB"}));
        QVERIFY(b.blocks(QStringLiteral("QA1ABC")));
        QVERIFY(!b.blocks(QStringLiteral("QA1AB")));  // whole entries only
        QVERIFY(b.removeAt(0));
        // One removal has left two entries, so index 5 is out of range and is refused without a
        // change.
        QVERIFY(!b.removeAt(5));
        QCOMPARE(BlockKeyPress(u'q'), QChar(u'Q'));
    }

    void blockFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Block.txt"));
        BlockList b;
        for (const char *e : {"QA1ABC", "QQ9QQ, portable", "SAY \"HI\""})
            b.add(QString::fromLatin1(e));
        QVERIFY(b.save(path));
        // One entry a line, each ended by CR LF. An entry with a comma or a quote is put in quotes
        // and its inner quotes are doubled, since either character would otherwise be read as part
        // of the format.
        QCOMPARE(get(path), QByteArray("QA1ABC\r\n\"QQ9QQ, portable\"\r\n\"SAY \"\"HI\"\"\"\r\n"));
        BlockList back;
        QVERIFY(back.load(path));
        QCOMPARE(back.entries(), b.entries());
        // Files written by hand: commas and line ends both separate entries.
        QCOMPARE(BlockList::parse(" QA1ABC , QB2BB\r\n\r\n\"QC3CC\"\nQD4DD"),
                 (QStringList{"QA1ABC", "QB2BB", "QC3CC", "QD4DD"}));
        QVERIFY(!BlockList().load(dir.filePath(QStringLiteral("missing"))));
    }

    void largeBlockFileKeepsTheOrderAndMatching()
    {
        // The list and matching as they were when each entry was added in turn
        // by a linear search: kept here as the reference.
        const auto addInTurn = [](QStringList &list, const QString &typed) {
            const QString entry = typed.trimmed();
            if (entry.isEmpty())
                return;
            int i = 0;
            // The search passes over equal entries as well, so a new one lands behind those
            // already there. That fixes the order of entries that differ only in case: QB2BB,
            // qb2bb and Qb2Bb stay in that order.
            while (i < list.size() && QString::compare(list[i], entry, Qt::CaseInsensitive) <= 0)
                ++i;
            list.insert(i, entry);
        };
        const auto blocksLinear = [](const QStringList &list, const QString &call) {
            return std::any_of(list.begin(), list.end(), [&](const QString &e) { return BlockList::matches(e, call); });
        };
        // Entries equal but for case (their file order must stay), blanks
        // around them, quoted ones, blank fields, letters beyond ASCII.
        QStringList typed = {"QB2BB", "qb2bb", " QA1ABC ", "Qb2Bb", "\"QQ9QQ, portable\"", "", "ÄA1A", "äa1a",
                             "QZ0Z", "   ", "qa1abc", "QA1AB", "\" QC3CC \""};
        // The fixed seed gives the same 3000 entries on every run, so a failure can be repeated.
        QRandomGenerator rng(3);
        for (int i = 0; i < 3000; ++i) {
            QString c;
            // Three to six letters out of A to F in mixed case. So small an alphabet makes many
            // entries that are equal but for case, which is where the order is hard to keep.
            for (int k = 0, n = 3 + int(rng.bounded(4)); k < n; ++k)
                c += QChar((rng.bounded(2) ? u'a' : u'A') + int(rng.bounded(6)));
            typed << (rng.bounded(10) == 0 ? QStringLiteral(" ") + c : c);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Block.txt"));
        // Latin-1 writes Ä as a single byte, so the loaded list shows how letters beyond ASCII are
        // read from such a file.
        put(path, typed.join(QStringLiteral("\r\n")).toLatin1());
        QStringList want;
        // The reference uses the same parser as load(), so this compares order and not parsing.
        for (const QString &e : BlockList::parse(get(path)))
            addInTurn(want, e);
        BlockList loaded;
        QVERIFY(loaded.load(path));
        QCOMPARE(loaded.entries(), want);
        // Adding keeps the same order as the reference.
        BlockList added;
        QStringList wantAdded;
        for (const QString &e : typed) {
            // Here the text goes in without the parser, so quotes stay part of an entry and this
            // list needs a reference of its own.
            added.add(e);
            addInTurn(wantAdded, e);
        }
        QCOMPARE(added.entries(), wantAdded);

        // The fetch check and the on-air marks against a linear search.
        QStringList calls = {"qb2bb", "QA1ABC ", "QA1AB", "QA1A", "äA1A", "QQ9QQ, PORTABLE", "QC3CC", "", " ", "ZZZ"};
        // Odd turns take a random entry in lower case, which must be blocked. Even turns make
        // calls such as AB0 or AB2 that are in no entry.
        for (int i = 0; i < 300; ++i)
            calls << (i % 2 ? want[rng.bounded(want.size())].toLower() : QStringLiteral("AB%1").arg(i));
        QStringList rows;
        for (const QString &c : calls)
            rows << c + QStringLiteral("\t14.230\tOp\thttp://x");
        // This row has no counterpart in calls, so rows is one longer than calls and marking must
        // not read past the shorter list.
        rows << QStringLiteral("row without a callsign\tx");
        for (const QString &c : calls)
            QVERIFY2(loaded.blocks(c) == blocksLinear(want, c), qPrintable(c));
        QStringList wantRows = rows;
        // Each entry marks the first row it matches and then stops, so a second row with the same
        // call is left unmarked. The match reads calls, which marking does not change, so a
        // duplicate entry meets the same row again.
        for (const QString &e : want) {
            for (int i = 0; i < wantRows.size() && i < calls.size(); ++i) {
                if (BlockList::matches(e, calls[i])) {
                    wantRows[i] = BlockedRow(e.trimmed(), wantRows[i]);
                    break;
                }
            }
        }
        MarkBlockedRows(rows, calls, loaded.entries());
        QCOMPARE(rows, wantRows);
    }

    void sentHistoryShiftsWithGap()
    {
        QTemporaryDir dir;
        const QString h = dir.filePath(QStringLiteral("Last30Tx"));
        QDir().mkpath(h);
        // Each file holds its own number, so the checks can tell where it went. Number 5 is
        // missing on purpose.
        for (int i = 1; i <= 30; ++i)
            if (i != 5)
                put(HistoryFile(h, i), QByteArray::number(i));
        const QString item = dir.filePath(QStringLiteral("imgTxTemp"));
        put(item, "new item");
        const QDateTime when(QDate(2024, 6, 15), QTime(15, 45, 30));
        QVERIFY(AddSentItem(h, item, when));
        QCOMPARE(get(HistoryFile(h, 1)), QByteArray("new item"));
        QCOMPARE(QFileInfo(HistoryFile(h, 1)).lastModified(), when);
        // Every item moves up one place, so position i now holds i - 1, and the old number 30
        // drops out. The missing 5 becomes a missing 6: gaps are moved along and not closed.
        for (int i = 2; i <= 5; ++i)
            QCOMPARE(get(HistoryFile(h, i)), QByteArray::number(i - 1));
        QVERIFY(!QFile::exists(HistoryFile(h, 6)));  // the gap moved up
        for (int i = 7; i <= 30; ++i)
            QCOMPARE(get(HistoryFile(h, i)), QByteArray::number(i - 1));
        // The item was copied into the history, so the caller still has its file.
        QVERIFY(QFile::exists(item));
        QVERIFY(!QFile::exists(HistoryFile(h, 31)));
    }

    void arrivalTakesImage1()
    {
        QTemporaryDir dir;
        const QString h = dir.path();
        put(HistoryFile(h, 31), "JPEGDATA");
        QVERIFY(AcceptArrival(h, "***X-TALVO-*S/N=1dB*d\r\n"));  // empty history
        QCOMPARE(get(HistoryFile(h, 1)), QByteArray("JPEGDATA***X-TALVO-*S/N=1dB*d\r\n"));
        QVERIFY(!QFile::exists(HistoryFile(h, 31)));
        // With an empty slot the call fails before it moves or changes anything, so image1 does
        // not get a second trailer.
        QVERIFY(!AcceptArrival(h));  // no arrival
        QCOMPARE(get(HistoryFile(h, 1)), QByteArray("JPEGDATA***X-TALVO-*S/N=1dB*d\r\n"));
        // Hidden files are listed too, so a leftover temporary file would show up here.
        QCOMPARE(QDir(h).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("image1")});
    }

    void failedRenameKeepsTrailerOffOlderItem()
    {
        // image1 cannot move up (image2 to image30 are folders that cannot be
        // removed or replaced): the arrival stays in the slot and the caller
        // takes the failure path.
        QTemporaryDir dir;
        const QString h = dir.path();
        put(HistoryFile(h, 1), "older");
        // Each folder holds another one, because an empty folder could be removed or replaced and
        // the rename might then succeed.
        for (int i = 2; i <= 30; ++i)
            QVERIFY(QDir(h).mkpath(QStringLiteral("image%1/x").arg(i)));
        put(HistoryFile(h, 31), "arrival");
        QVERIFY(!AcceptArrival(h, "***X-TALVO-*S/N=1dB*d\r\n"));
        QCOMPARE(get(HistoryFile(h, 1)), QByteArray("older"));
        QCOMPARE(get(HistoryFile(h, 31)), QByteArray("arrival"));
        // The two files are image1 and image31; the folders are not counted.
        QCOMPARE(QDir(h).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
    }

    void trailer()
    {
        const QDateTime t(QDate(2024, 6, 15), QTime(15, 45, 30));
        QCOMPARE(TrailerDate(t), QStringLiteral("06/15/2024  3:45 pm"));
        // Five past midnight is 12:05 am in the twelve-hour form, not 0:05. The hour has no
        // leading zero, and two blanks part it from the date.
        QCOMPARE(TrailerDate(QDateTime(QDate(2024, 1, 2), QTime(0, 5))), QStringLiteral("01/02/2024  12:05 am"));
        QCOMPARE(TrailerLine(QStringLiteral("QQ9QQ"), QStringLiteral("S/N=12dB"), TrailerDate(t)),
                 QByteArray("***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  3:45 pm\r\n"));
        // Read back: the same minute, in local time; anything else is invalid.
        QCOMPARE(ParseTrailerDate(TrailerDate(t)), QDateTime(QDate(2024, 6, 15), QTime(15, 45)));
        QCOMPARE(ParseTrailerDate(QStringLiteral("01/02/2024  12:05 am")), QDateTime(QDate(2024, 1, 2), QTime(0, 5)));
        QVERIFY(!ParseTrailerDate(QStringLiteral("Last time")).isValid());
        QVERIFY(!ParseTrailerDate(QString()).isValid());
    }

    void textItem()
    {
        const QString spec = MessageFontSpec(QStringLiteral("Arial"), 20, true, true, QLocale::c());
        QCOMPARE(spec, QStringLiteral("Arial_20_True_True"));
        // The size is written with the locale's decimal sign, so 10.5 becomes 10,5 in German,
        // while the two flags stay True and False in any language.
        QCOMPARE(MessageFontSpec(QStringLiteral("DejaVu Sans"), 10.5, false, true, QLocale(QLocale::German)),
                 QStringLiteral("DejaVu Sans_10,5_False_True"));

        const QString msg = QString::fromUtf8("Hello\r\nGrüße 日本");
        const QByteArray item = BuildTextItem(spec, msg);
        // The item is UTF-16 with the low byte first: the mark FF FE, then two bytes for each of
        // the four characters. The length is given because of the zero bytes in between. The "_"
        // lies at offset 8, inside the 15 bytes checked next.
        QVERIFY(item.startsWith(QByteArray("\xFF\xFEt\0x\0t\0_\0", 10)));
        // The file kind rule: an "_" within the first 15 bytes.
        QVERIFY(item.left(15).contains('_'));
        const TextItem back = ParseTextItem(item);
        QCOMPARE(back.fontSpec, spec);
        // The message has a line break of its own and characters outside Latin-1, so only the
        // first line may be taken as the font and the rest must come back unchanged.
        QCOMPARE(back.message, msg);
        // One line of message: two lines in the item.
        QCOMPARE(ParseTextItem(BuildTextItem(spec, QStringLiteral("hi"))).message, QStringLiteral("hi"));
        QCOMPARE(MessageHistoryName(QStringLiteral("20240615154530"), QStringLiteral("QQ9QQ")),
                 QStringLiteral("20240615154530 de QQ9QQ.txt"));
    }
};

QTEST_MAIN(TestStationFiles)
#include "test_stationfiles.moc"
