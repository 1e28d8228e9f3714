// Pane geometry, sizes and captions.
#include "mainwindow/panelayout.h"
#include "panes/panetext.h"

#include <QtTest>

using namespace panes;

// Checks the pane functions by their numbers alone, without a window: the fit of a picture, the
// size text, the captions and the panel layouts.
class TestPaneText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The default box is 685 x 514. A picture whose height is at most 0.75 of its width fills the
    // width, a taller one fills the height, and the other side is centred.
    void fit_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("640x480 fills the width") << 640 << 480 << QRectF(0, 0.125, 685, 513.75);
        QTest::newRow("480x640 fills the height") << 480 << 640 << QRectF(149.75, 0, 385.5, 514);
        QTest::newRow("800x600 ratio 0.75: width") << 800 << 600 << QRectF(0, 0.125, 685, 513.75);
        // Without a size there is nothing to divide by, and an empty rectangle is expected.
        QTest::newRow("no picture") << 0 << 0 << QRectF();
    }
    void fit()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QRectF, rect);
        const QRectF r = FitPicture(w, h);
        QCOMPARE(r, rect);
        // 800 x 601 is just over the ratio: fitted to the height.
        QCOMPARE(FitPicture(800, 601).height(), 514.0);
    }

    // The rows stand on both sides of each change of unit. KB and MB begin at 1024 and 1048576,
    // but GB begins at 1000000000 while still dividing by 1073741824, which gives 0.93. There is
    // no larger unit, so 5 TB is given in GB.
    void fileSize_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 Bytes";
        QTest::newRow("1023") << qint64(1023) << "1023 Bytes";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("123456") << qint64(123456) << "120.56 KB";
        // 1048575 / 1024 is 1023.999, which rounds to 1,024.00 but stays in KB, as the unit is
        // chosen before rounding.
        QTest::newRow("1048575") << qint64(1048575) << "1,024.00 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
        QTest::newRow("999999999") << qint64(999999999) << "953.67 MB";
        QTest::newRow("1e9 reads below 1 GB") << qint64(1000000000) << "0.93 GB";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("5 TB") << qint64(5000000000000) << "4,656.61 GB";
    }
    void fileSize()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        // The namespace is needed: inside the class the plain name means the test method.
        QCOMPARE(panes::fileSize(n, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }
    // Separators follow the locale. QLocale::c() leaves out the grouping by default, yet the size
    // text is expected to have it.
    void fileSizeFollowsLocale()
    {
        QCOMPARE(panes::fileSize(1048575, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1.024,00 KB"));
        QCOMPARE(panes::fileSize(1048575, QLocale::c()), QStringLiteral("1,024.00 KB"));
    }

    // Splits a trailer and builds the captions from its parts. The last argument of RxCaption is
    // the number of blanks before the pixel size, 3 or 4 here; an empty size text leaves the
    // blanks after "pixels".
    void captions()
    {
        const TrailerFields t = SplitTrailer(QStringLiteral("QQ9QQ-TALVO-*S/N=12dB*06/15/2024  3:45 pm"));
        QCOMPARE(t.callsign, QStringLiteral("QQ9QQ"));
        QCOMPARE(t.report, QStringLiteral("S/N=12dB"));
        QCOMPARE(t.date, QStringLiteral("06/15/2024  3:45 pm"));
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(RxCaption(t.report, t.date, 640, 480, panes::fileSize(123456, en), 3),
                 QStringLiteral("  S/N=12dB    06/15/2024  3:45 pm   640 x 480 pixels    120.56 KB"));
        QCOMPARE(RxCaption(t.report, t.date, 640, 480, QString(), 4),
                 QStringLiteral("  S/N=12dB    06/15/2024  3:45 pm    640 x 480 pixels    "));
        QCOMPARE(SenderLine(t.callsign), QStringLiteral("de QQ9QQ"));
        // No trailer, or a first field without "-".
        const TrailerFields none = SplitTrailer(QString());
        QVERIFY(none.callsign.isEmpty() && none.report.isEmpty() && none.date.isEmpty());
        QVERIFY(SplitTrailer(QStringLiteral("QQ9QQ*x*y")).callsign.isEmpty());
        // A zero character at the end of the trailer is not part of the date.
        QCOMPARE(SplitTrailer(QStringLiteral("A-B*r*d").append(QChar(0))).date, QStringLiteral("d"));

        QCOMPARE(TxCaption(QStringLiteral("sunset.jpg"), 640, 480, panes::fileSize(123456, en)),
                 QStringLiteral("sunset.jpg  640 x 480  120.56 KB"));
        QCOMPARE(TxItemNameOf(QStringLiteral("/home/op/Pictures/sunset.jpg")), QStringLiteral("sunset.jpg"));
        QCOMPARE(TxItemNameOf(QStringLiteral("sunset.jpg")), QStringLiteral("sunset.jpg"));
    }

    // Layouts at scale 1 and 2. The small window is a 267 x 200 client area with the 23 of the
    // title added to its height.
    void layouts()
    {
        QSize client;
        QCOMPARE(SmallRxWindowSize(1.0, 23, &client), QSize(267, 200 + 23));
        QCOMPARE(client, QSize(267, 200));
        QCOMPARE(SmallRxWindowSize(2.0, 23).width(), 534);
        // A 400 x 300 picture fills the small window's width, 300 x 400 its height.
        QCOMPARE(FitPicture(400, 300, client.width(), client.height()).width(), 267.0);
        const QRectF portrait = FitPicture(300, 400, client.width(), client.height());
        QCOMPARE(portrait.height(), 200.0);
        // 300 x 400 at a height of 200 is 150 wide, which leaves 58.5 on either side.
        QCOMPARE(portrait.left(), (267 - 150) / 2.0);

        // Centred over the pane: 10 + (685 - 120) / 2 = 292.5, rounded up to 293.
        QCOMPARE(StatusPanelRect(120, 10, 685, 23), QRect(293, 23, 120, 40));

        // The text box and the three buttons follow in steps of 35: 30, 65, 100 and 135.
        const BlockPanelLayout one = LayoutBlockPanel(1.0);
        QCOMPARE(one.title, QRect(30, 8, 100, 25));
        QCOMPARE(one.textBox, QRect(140, 30, 100, 25));
        QCOMPARE(one.list, QRect(30, 30, 100, 130));
        QCOMPARE(one.add.top(), 65);
        QCOMPARE(one.remove.top(), 100);
        QCOMPARE(one.close.top(), 135);
        const BlockPanelLayout two = LayoutBlockPanel(2.0);
        QCOMPARE(two.title.top(), 8);  // the title's top does not grow
        QCOMPARE(two.textBox, QRect(280, 60, 200, 50));
        QCOMPARE(two.fontSize, 20);
        // The panel keeps the left edge and width of the first rectangle and starts where the
        // second ends, at 40 + 30 = 70.
        QCOMPARE(BlockPanelRect(QRect(700, 100, 280, 300), QRect(900, 40, 80, 30)), QRect(700, 70, 280, 400));
    }
};

QTEST_MAIN(TestPaneText)
#include "test_panetext.moc"
