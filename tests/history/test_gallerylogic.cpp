// The galleries without their windows: grid, gap closing, slot texts, save
// names, menu marks, the sent gallery's Digi-Sites copy and copies that replace.
#include "history/gallerygrid.h"
#include "history/galleryitem.h"
#include "services/filesave.h"
#include "services/itemhistory.h"

#include <QtTest>

using namespace history;

namespace {
void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    // In a helper QVERIFY marks the test as failed but returns only from here; the calling test
    // carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
}
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// image1..image30 holding "item N".
void fillHistory(const QString &folder)
{
    // Existing files are overwritten, so a test can call this again to undo an earlier gap.
    for (int n = 1; n <= kSlots; ++n)
        writeBytes(SlotPath(folder, n), "item " + QByteArray::number(n));
}
// Visits the slots once in rising order, as an opening gallery does, and closes a gap wherever it
// meets one. The pump may stay empty.
void openGallery(const QString &folder, const std::function<bool()> &pump = {})
{
    for (int n = 1; n <= kSlots; ++n)
        CloseGapAt(folder, n, pump);
}
} // namespace

class TestGalleryLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Frames are 113 units apart across and 100 down, six to a row: slot 6 is at 5 + 5 * 113 = 570
    // and slot 24 at 25 + 3 * 100 = 325. The fifth row is shifted by one, so slot 30 is at 569.
    void grid_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("1") << 1 << QRectF(5, 25, 112, 84);
        QTest::newRow("6") << 6 << QRectF(570, 25, 112, 84);
        QTest::newRow("7") << 7 << QRectF(5, 125, 112, 84);
        QTest::newRow("24") << 24 << QRectF(570, 325, 112, 84);
        QTest::newRow("25, fifth row one unit left") << 25 << QRectF(4, 425, 112, 84);
        QTest::newRow("30") << 30 << QRectF(569, 425, 112, 84);
    }
    void grid()
    {
        QFETCH(int, slot);
        QFETCH(QRectF, frame);
        QCOMPARE(SlotFrame(slot), frame);
        // The caption touches the lower edge of the 84 high frame. The placeholder is centred in
        // it: 10 + 92 + 10 = 112.
        QCOMPARE(SlotCaptionRect(slot), QRectF(frame.left(), frame.top() + 84, 112, 15));
        QCOMPARE(SlotPlaceholderRect(slot), QRectF(frame.left() + 10, frame.top(), 92, 84));
    }

    void pictureFit()
    {
        // 4:3 fills the 112 x 84 frame exactly; the upright picture is fitted to the height. A
        // width of zero must give an empty rectangle rather than a division by zero.
        QCOMPARE(SlotPictureRect(1, 640, 480), QRectF(5, 25, 112, 84));
        QCOMPARE(SlotPictureRect(1, 480, 640), QRectF(5 + 24.5, 25, 63, 84));
        QVERIFY(SlotPictureRect(1, 0, 480).isEmpty());
    }

    void gapClosing()
    {
        QTemporaryDir d;
        const QString h = d.path();
        // One gap: slots 5..29 hold the former 6..30, slot 30 is empty.
        fillHistory(h);
        QFile::remove(SlotPath(h, 5));
        openGallery(h);
        // Slots below the gap keep their items, those from 5 on hold the next one: slot 4 has item
        // 4, slot 5 has item 6.
        for (int n = 1; n <= 29; ++n)
            QCOMPARE(readAll(SlotPath(h, n)), "item " + QByteArray::number(n < 5 ? n : n + 1));
        QVERIFY(!QFile::exists(SlotPath(h, 30)));

        // Two neighbouring gaps: one is closed per opening.
        fillHistory(h);
        QFile::remove(SlotPath(h, 5));
        QFile::remove(SlotPath(h, 6));
        // One pass moves the items by a single place: item 7 ends in slot 6, item 30 in slot 29,
        // and slot 5 remains empty.
        openGallery(h);
        QVERIFY(!QFile::exists(SlotPath(h, 5)));
        for (int n = 6; n <= 29; ++n)
            QCOMPARE(readAll(SlotPath(h, n)), "item " + QByteArray::number(n + 1));
        QVERIFY(!QFile::exists(SlotPath(h, 30)));

        // Slot 30 missing: nothing to pull forward.
        fillHistory(h);
        QFile::remove(SlotPath(h, 30));
        openGallery(h);
        for (int n = 1; n <= 29; ++n)
            QCOMPARE(readAll(SlotPath(h, n)), "item " + QByteArray::number(n));
    }

    void gapClosingStopsWhenTheWindowGoes()
    {
        QTemporaryDir d;
        fillHistory(d.path());
        QFile::remove(SlotPath(d.path(), 1));
        int pumps = 0;
        // The pump runs after each rename, and false ends the work. Items 2, 3 and 4 move to slots
        // 1, 2 and 3, then the third call stops it: slot 4 is left as the new gap and item 5 has
        // not moved.
        CloseGapAt(d.path(), 1, [&] { return ++pumps < 3; });
        QCOMPARE(pumps, 3);
        QCOMPARE(readAll(SlotPath(d.path(), 3)), QByteArray("item 4"));
        QCOMPARE(readAll(SlotPath(d.path(), 4)), QByteArray("<missing>"));
        QCOMPARE(readAll(SlotPath(d.path(), 5)), QByteArray("item 5"));
    }

    // A gallery opened while an arrival shifts the history (on a file-writing
    // thread, while the window's events run) must not rename: the shift's own
    // renames would replace files.
    void noGapClosingInsideAShift()
    {
        QTemporaryDir d;
        const QString h = d.path();
        fillHistory(h);
        QFile::remove(SlotPath(h, 30));
        // Slot 31 is where an arrival waits before the shift takes it to slot 1.
        writeBytes(SlotPath(h, 31), "arrival");
        int renamedInside = 0;
        // The callback runs in the middle of the shift, when slots are empty for a moment. It
        // tries to close a gap at every slot, and each success would be counted.
        QVERIFY(stationlink::AcceptArrival(h, {}, [&](stationlink::HistoryStep, int) {
            for (int n = 1; n <= kSlots; ++n)
                renamedInside += CloseGapAt(h, n);
        }));
        QCOMPARE(renamedInside, 0);
        QCOMPARE(readAll(SlotPath(h, 1)), QByteArray("arrival"));
        for (int n = 2; n <= 30; ++n)
            QCOMPARE(readAll(SlotPath(h, n)), "item " + QByteArray::number(n - 1));
        // The mark that blocks gap closing must be gone after the shift, or later galleries could
        // not close gaps.
        QVERIFY(!stationlink::HistoryShiftRunning(h));
    }

    void renameNeverReplaces()
    {
        QTemporaryDir d;
        const QString h = d.path();
        for (int n = 2; n <= 4; ++n)
            writeBytes(SlotPath(h, n), "item " + QByteArray::number(n));
        // Someone writes slot 2 while the gallery pumps after its first rename.
        bool wrote = false;
        // Item 2 has just moved to slot 1 when the pump fills slot 2 again. Moving item 3 there
        // would destroy the new file, so the closing has to end. The flag limits the writing to
        // the first call.
        CloseGapAt(h, 1, [&] {
            if (!wrote)
                writeBytes(SlotPath(h, 2), "written meanwhile");
            wrote = true;
            return true;
        });
        QCOMPARE(readAll(SlotPath(h, 1)), QByteArray("item 2"));
        QCOMPARE(readAll(SlotPath(h, 2)), QByteArray("written meanwhile"));
        // Nothing is lost: the later items stay where they were.
        QCOMPARE(readAll(SlotPath(h, 3)), QByteArray("item 3"));
        QCOMPARE(readAll(SlotPath(h, 4)), QByteArray("item 4"));
    }

    void slotTexts_data()
    {
        QTest::addColumn<QString>("trailer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("saveName");
        // The parts are split at the stars, and the station is what stands before the dash.
        QTest::newRow("full") << "QQ9QQ-TALVO-*S/N=12dB*07/25/2024  3:45 pm" << "de QQ9QQ" << "S/N=12dB"
                              << "de QQ9QQ 07/25/2024  3:45 pm";
        // Without a trailer the fixed parts remain: "de " as caption, plus one space and an empty
        // date in the save name.
        QTest::newRow("none") << "" << "de " << "" << "de  ";
        // A missing dash costs only the station; report and date are still read.
        QTest::newRow("no dash") << "QQ9QQ*rep*d" << "de " << "rep" << "de  d";
        // The zero character at the end of the date must not reach the save name.
        QTest::newRow("NUL in date") << QStringLiteral("A1B-TALVO-*r*01/02/2024") + QChar(0) << "de A1B" << "r"
                                     << "de A1B 01/02/2024";
    }
    void slotTexts()
    {
        QFETCH(QString, trailer);
        const SlotText t = SlotTextOf(trailer);
        // QTEST compares with the column of that name in the current data row.
        QTEST(t.caption, "caption");
        QTEST(t.report, "report");
        QTEST(t.saveName, "saveName");
    }

    void saveNames()
    {
        const SlotText t = SlotTextOf(QStringLiteral("QQ9QQ-TALVO-*S/N=12dB*07/25/2024  3:45 pm"));
        QCOMPARE(SaveProposal(t.saveName, QStringLiteral("jpg")), QStringLiteral("de QQ9QQ 07_25_2024  3_45 pm.jpg"));
        QCOMPARE(HoverSaveName(t.caption, t.date), QStringLiteral("de QQ9QQ 07_25_2024  3_45 pm"));
        // Outside text never becomes a path.
        const SlotText bad = SlotTextOf(QStringLiteral("..\\..\\x\r\n-TALVO-*r*a/b:c\t"));
        const QString p = SaveProposal(bad.saveName, QStringLiteral("gif"));
        // Each unusable character becomes one underscore: the two backslashes, CR and LF, then
        // slash, colon and tab. The dots stay, harmless without a separator.
        QCOMPARE(p, QStringLiteral("de .._.._x__ a_b_c_.gif"));
        // Equal only if the name has no folder part.
        QCOMPARE(QFileInfo(p).fileName(), p);
    }

    void hoverText()
    {
        const QDateTime t(QDate(2024, 3, 7), QTime(21, 5, 30));
        // Seconds are dropped, and 21:05 is written as 9:05 pm.
        QCOMPARE(HoverText(QStringLiteral("S/N=12dB"), t), QStringLiteral(" S/N=12dB  03/07/2024  9:05 pm "));
    }

    void displayKind()
    {
        // Video formats share one display kind; other kinds pass unchanged.
        QCOMPARE(DisplayKind(QStringLiteral("avi")), QStringLiteral("video"));
        QCOMPARE(DisplayKind(QStringLiteral("404")), QStringLiteral("404"));
    }

    void menuMarks_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("result");
        QTest::newRow("disable") << "Copy" << false << "Copy<";
        QTest::newRow("disable twice") << "Copy<" << false << "Copy<";
        // A mark anywhere counts as disabled, so no second one is added; enabling removes all of
        // them, and "Co<py<" becomes "Copy". The equals sign is not a mark and stays.
        QTest::newRow("disable marked inside") << "Co<py" << false << "Co<py";
        QTest::newRow("enable") << "Co<py<" << true << "Copy";
        QTest::newRow("enable keeps separator") << "Delete=" << true << "Delete=";
    }
    void menuMarks()
    {
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        // Changes the text in place, so item itself is compared with the result.
        MarkMenuRow(item, enabled);
        QTEST(item, "result");
    }

    void sentDigiSitesCopy()
    {
        QTemporaryDir d;
        const QByteArray line = SentDigiSitesTrailer(QStringLiteral("QQ9QQ"), QDateTime(QDate(2024, 3, 7), QTime(21, 5)));
        QCOMPARE(line, QByteArray("***QQ9QQ-TALVO-*Last 30 Tx*03/07/2024  9:05 pm\r\n"));
        const QString hist = d.filePath("image3");
        // The picture already ends in a trailer. The copy keeps it and gets the new line behind
        // it, while the history file stays as it is.
        writeBytes(hist, "picture\r\n***OLD-TALVO-*r*d\r\n");
        const QString copy = WriteSentDigiSitesCopy(d.path(), hist, line);
        QVERIFY(!copy.isEmpty());
        QCOMPARE(readAll(copy), QByteArray("picture\r\n***OLD-TALVO-*r*d\r\n") + line);
        QCOMPARE(readAll(hist), QByteArray("picture\r\n***OLD-TALVO-*r*d\r\n"));
        QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(d.path()).absoluteFilePath());
        // An empty path reports failure when the source cannot be read.
        QVERIFY(WriteSentDigiSitesCopy(d.path(), d.filePath("missing"), line).isEmpty());
        // Only image3 and the one good copy are there, so the failed attempt has left nothing
        // behind.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files).size(), 2);
    }

    void saveAsCopyReplaces()
    {
        QTemporaryDir d;
        const QString src = d.filePath("image1");
        // More than 64 KiB with the trailer at the very end, so a copy that stopped after one
        // block of that size would be noticed.
        const QByteArray bytes = QByteArray(70000, 'x') + "\r\n***QQ9QQ-TALVO-*r*d\r\n";
        writeBytes(src, bytes);
        const QString target = d.filePath("out.jpg");
        writeBytes(target, "old");
        QVERIFY(CopyWholeFile(src, target));
        QCOMPARE(readAll(target), bytes);
        // A copy that cannot be made leaves the target as it was.
        writeBytes(target, "old");
        // The source is missing, so the old target must survive: it may not be removed before the
        // copy can succeed.
        QVERIFY(!CopyWholeFile(d.filePath("gone"), target));
        QCOMPARE(readAll(target), QByteArray("old"));
        // Missing folders are not created; the copy just fails.
        QVERIFY(!CopyWholeFile(src, d.filePath("no/such/folder/x.jpg")));
        // The folder is returned with a closing slash, so a file name can be appended directly.
        QCOMPARE(FolderOfChoice(target), QFileInfo(d.path()).absoluteFilePath() + u'/');
    }
};

QTEST_MAIN(TestGalleryLogic)
#include "test_gallerylogic.moc"
