/*
 * Checks the arithmetic and text rules behind the tile boards without a window, network or disk.
 * Each slot feeds literal values to free functions of the digisites namespace and compares exact
 * results, so the slots share no state and can run in any order. Geometry is in unscaled board
 * units, and tiles are numbered from 1 to 30. The trailer test is table-driven: one slot supplies
 * rows of bytes, the other turns each into a summary and tag.
 */
#include "digisites/boardlogic.h"
#include "mainwindow/listfiles.h"

#include <QTest>

using namespace digisites;

class TestBoardLogic : public QObject {
    Q_OBJECT
private slots:
    void siteRows();
    void siteLookUp();
    void grid();
    void topRowLayout();
    void fit();
    void boxFile();
    // Qt Test pairs this with trailer() by its _data suffix and runs that slot once per row;
    // renaming one alone breaks the pair.
    void trailer_data();
    void trailer();
    void saveNames();
    void last30Address();
};

void TestBoardLogic::siteRows()
{
    const QString gap(20, QLatin1Char(' '));
    const QString row = QStringLiteral(" QZ1AB ") + gap + QStringLiteral("Ann") + gap + QStringLiteral("http://h/QZ1AB/image1");
    QCOMPARE(siteNameOfRow(row), QStringLiteral("QZ1AB"));
    QCOMPARE(siteAddressOfRow(row), QStringLiteral("http://h/QZ1AB/image1"));
    // No blank at all: the whole row is both name and address.
    QCOMPARE(siteAddressOfRow(QStringLiteral("http://h/x/image1")), QStringLiteral("http://h/x/image1"));
    QCOMPARE(siteNameOfRow(QStringLiteral("  QA1AA  ")), QStringLiteral("QA1AA"));
    QCOMPARE(tileOfKey(QStringLiteral("30")), 30);
    // Only the plain decimal form counts, so a leading zero or blank is refused. 0 can mean "no
    // tile" because numbering starts at 1.
    for (const char *bad : {"0", "31", "07", " 7", "x", ""})
        QCOMPARE(tileOfKey(QLatin1String(bad)), 0);
}

void TestBoardLogic::siteLookUp()
{
    const QStringList rows = {QStringLiteral("QZ1ABC  x  http://h/c/image1"), QStringLiteral("QZ1AB  x  http://h/b/image1"),
                              QStringLiteral("QA9ZZ  http://h/z/image1")};
    QCOMPARE(findSiteRow(rows, QStringLiteral("QZ1AB")), 0);  // the first row that begins with it
    QCOMPARE(findSiteRow(rows, QStringLiteral("qa9zz")), 2);  // without regard to case
    // An empty name is a prefix of every row, so it needs its own refusal or it would match row 0.
    QCOMPARE(findSiteRow(rows, QString()), -1);
    QCOMPARE(findSiteRow(rows, QStringLiteral("QB")), -1);

    QStringList boxes = {QStringLiteral("qz2"), QStringLiteral("QA1"), QStringLiteral("Qb3"), QStringLiteral("QA1")};
    listfiles::sortCaseless(boxes);
    QCOMPARE(boxes, (QStringList{"QA1", "QA1", "Qb3", "qz2"}));
}

void TestBoardLogic::grid()
{
    // Columns are 113 apart: a 112-wide frame and a gap of 1.
    const QList<double> lefts = {5, 118, 231, 344, 457, 570};
    for (int k = 1; k <= kTiles; ++k) {
        // Tile 8 gives r = 1, c = 1, so its frame is at 118, 125. The last row, r = 4, sits one
        // unit further left.
        const int r = (k - 1) / 6, c = (k - 1) % 6;
        const QRectF f = frameRect(k, kBoardTop);
        QCOMPARE(f.left(), lefts[c] - (r == 4 ? 1 : 0));
        QCOMPARE(f.top(), 25.0 + 100 * r);
        QCOMPARE(f.size(), QSizeF(112, 84));
        QCOMPARE(captionRect(k, kBoardTop), QRectF(f.left(), f.bottom(), 112, 15));
    }
    // The one-site board starts at the top.
    QCOMPARE(frameRect(24, 0).topLeft(), QPointF(570, 300));
    QCOMPARE(captionRect(24, 0).top(), 384.0);
    QCOMPARE(frameRect(25, 0).topLeft(), QPointF(4, 400));
    QCOMPARE(frameRect(30, 0).topLeft(), QPointF(569, 400));
    QCOMPARE(captionRect(30, 0).top(), 484.0);
}

void TestBoardLogic::topRowLayout()
{
    const TopRow t = topRow();
    QCOMPARE(t.removeSite, QRectF(5, 1, 134.4, 24));
    // Starts where the remove button ends: 5 + 134.4 = 139.4. The chooser shares this left edge
    // and opens below, at 1 + 24 = 25.
    QCOMPARE(t.addSite, QRectF(139.4, 1, 168, 24));
    QCOMPARE(t.users, QRectF(317.4, 1, 224, 24));
    QCOMPARE(t.chooser, QRectF(139.4, 25, 134.4, 400));
}

void TestBoardLogic::fit()
{
    // 4:3 fills the frame; a square stands 84 x 84, 14 units in.
    QCOMPARE(fittedTile(1, kBoardTop, 640, 480), frameRect(1, kBoardTop));
    QCOMPARE(fittedTile(2, kBoardTop, 500, 500), QRectF(118 + 14, 25, 84, 84));
    // Width limits this one: 112 * 250 / 1000 = 28 high, leaving (84 - 28) / 2 = 28 above it in
    // the second row.
    const QRectF wide = fittedTile(7, kBoardTop, 1000, 250);
    QCOMPARE(wide, QRectF(5, 125 + 28, 112, 28));
    // A picture without width has no aspect ratio, so the result is an empty rectangle.
    QVERIFY(fittedTile(1, kBoardTop, 0, 10).isEmpty());
    QCOMPARE(placeholderRect(1, kBoardTop), QRectF(15, 25, 92, 84));
}

void TestBoardLogic::boxFile()
{
    QCOMPARE(boxFileLines({}), QStringList(30, QString()));
    QStringList one = boxFileLines({QStringLiteral("QA1AA")});
    QCOMPARE(one.size(), 30);
    QCOMPARE(one.first(), QStringLiteral("QA1AA"));
    QStringList many;
    // Q00 to Q30 is one name too many; Q30 is dropped and Q29 ends the file.
    for (int i = 0; i < 31; ++i)
        many << QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList lines = boxFileLines(many);
    QCOMPARE(lines.size(), 30);
    QCOMPARE(lines.last(), QStringLiteral("Q29"));
}

void TestBoardLogic::trailer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("tag");
    const QByteArray pic(500, 'x');
    QTest::newRow("own trailer") << pic + "***QQ9QQ-TALVO-*S/N=12dB*07/25/2024  3:45 pm\r\n"
                                 << "  de QQ9QQ  TVO  07/25/2024  3:45 pm" << "TVO";
    QTest::newRow("no trailer") << pic << "     " << "";
    // The mark starts 16 + 98 = 114 bytes before the end, too far back to count as a trailer.
    QTest::newRow("mark too far back") << pic + "***QQ9QQ-TALVO-*" + QByteArray(98, 'y') << "     " << "";
    QTest::newRow("two fields") << pic + "***QQ9QQ-X*59" << "  de QQ9QQ    " << "";
    QTest::newRow("no dash") << pic + "***QQ9QQ*5*d" << "  de QQ9QQ    d" << "";
    QTest::newRow("ft8 wins") << pic + "***QQ9QQ-TALVO-FT8*5*d" << "  de QQ9QQ  FT8  d" << "FT8";
    // TLH contains TL, so the longer tag has to win.
    QTest::newRow("TLH over TL") << pic + "***QQ9QQ-TLH-*5*d" << "  de QQ9QQ  TLH  d" << "TLH";
    // The tag search covers the call as well, so this call alone yields TL.
    QTest::newRow("TL inside the call") << pic + "***TL1AB*5*d" << "  de TL1AB  TL  d" << "TL";
    // The explicit length 18 keeps the bytes after the embedded NUL, where the constructor would
    // otherwise stop.
    QTest::newRow("control characters") << pic + QByteArray("***Q\0Q\x01-TALVO-*5*d", 18)
                                        << QStringLiteral("  de Q") + QChar(0) + QStringLiteral("Q\x01  TVO  d") << "TVO";
}

void TestBoardLogic::trailer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, summary);
    QFETCH(QString, tag);
    const TrailerSummary t = trailerSummaryOfBytes(bytes);
    QCOMPARE(t.summary, summary);
    QCOMPARE(t.tag, tag);
}

void TestBoardLogic::saveNames()
{
    QCOMPARE(proposedSaveName(QStringLiteral("  de QQ9QQ  TVO  07/25/2024  3:45 pm"), QStringLiteral("jpg")),
             QStringLiteral("  de QQ9QQ  TVO  07_25_2024  3_45 pm.jpg"));
    QCOMPARE(proposedSaveName(QStringLiteral("     "), QStringLiteral("jpg")), QStringLiteral("     .jpg"));
    // A name from another station never reaches another folder.
    QCOMPARE(proposedSaveName(QStringLiteral("  de ..\\..\\x\ty"), QStringLiteral("gif")),
             QStringLiteral("  de .._.._x_y.gif"));
}

void TestBoardLogic::last30Address()
{
    QCOMPARE(last30BaseAddress(QStringLiteral("http://h/QA1AB/image1")), QStringLiteral("http://h/QA1AB/image"));
    // A folder named image1 keeps its name.
    QCOMPARE(last30BaseAddress(QStringLiteral("http://h/image1/QA1AB/image1")),
             QStringLiteral("http://h/image1/QA1AB/image"));
    // Only an image1 that ends the address loses its 1, making room for another picture number.
    QCOMPARE(last30BaseAddress(QStringLiteral("http://h/image1/pic")), QStringLiteral("http://h/image1/pic"));
    QCOMPARE(addSiteCaption(QStringLiteral("Add site"), 7), QStringLiteral("Add site (7)"));
}

// No GUI application is needed, since the rectangles and strings here are plain values.
QTEST_GUILESS_MAIN(TestBoardLogic)
#include "test_boardlogic.moc"
