// The CQ/73 page without a window: slot places and fits, the tabs, the
// caption effects and the station picture.
#include "panes/cqpictures.h"

#include <QtTest>

using namespace panes;

namespace {
// Bounding box of the pixels of one colour.
QRect colourBox(const QImage &img, const QColor &c)
{
    // Starts as a null rectangle, which adds nothing to a union, so a colour that occurs nowhere
    // gives back an empty box. Only exact matches count: edge pixels blended with the background
    // are left out.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

// The slots share no state, so each can run alone. The geometry ones compare exact numbers; the
// two that render measure the finished image through colourBox, with some tolerance.
class TestCQPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slotsAndPaths()
    {
        // Slots are numbered along the rows, four to a row: slot 4 ends the first row and slot 13
        // starts the last.
        QCOMPARE(CQSlotFrame(1), QRectF(5, 2, 168, 126));
        QCOMPARE(CQSlotFrame(4), QRectF(515, 2, 168, 126));
        QCOMPARE(CQSlotFrame(13), QRectF(5, 385, 168, 126));
        QCOMPARE(CQSlotFrame(16), QRectF(515, 385, 168, 126));
        QCOMPARE(CQSlotPath(QStringLiteral("/d"), false, 16), QStringLiteral("/d/73images/7316.jpg"));
        QCOMPARE(CQSlotPath(QStringLiteral("/d"), true, 12), QStringLiteral("/d/CQimages/CQ12.jpg"));
        // The slot number follows the prefix without padding or separator, so slot 3 of the 73
        // gallery is 733.jpg.
        QCOMPARE(CQSlotPath(QStringLiteral("/d"), false, 3), QStringLiteral("/d/73images/733.jpg"));
    }

    void slotFit_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QRectF>("rect");
        const QRectF f = CQSlotFrame(1);
        QTest::newRow("4:3 fills") << 640 << 480 << f;
        // 168 / 800 = 0.21 makes the height 84; the 42 units left over are halved, 21 above and 21
        // below.
        QTest::newRow("2:1") << 800 << 400 << QRectF(5, 2 + 21, 168, 84);
        // Here the height limits: 126 / 800 gives a width of 63, and (168 - 63) / 2 = 52.5 stays
        // unrounded.
        QTest::newRow("1:2") << 400 << 800 << QRectF(5 + 52.5, 2, 63, 126);
        QTest::newRow("square") << 500 << 500 << QRectF(5 + 21, 2, 126, 126);
        QTest::newRow("no size") << 0 << 480 << QRectF();
    }
    void slotFit()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QRectF, rect);
        QCOMPARE(CQSlotFit(w, h, CQSlotFrame(1)), rect);
    }

    void tabs()
    {
        // The flag chooses which tab is large. Both keep their middle at 537 (517 + 20 and 522 +
        // 15). The scale changes the caption's points, 20 to 30 at 1.5, but not the rectangles.
        const CQTabs cq = CQTabGeometry(true, 1.5);
        QCOMPARE(cq.cq, QRectF(10, 517, 80, 40));
        QCOMPARE(cq.seventyThree, QRectF(95, 522, 70, 30));
        QCOMPARE(cq.cqPoints, 30.0);
        const CQTabs s = CQTabGeometry(false, 1.0);
        QCOMPARE(s.cq, QRectF(15, 522, 70, 30));
        QCOMPARE(s.seventyThree, QRectF(90, 517, 80, 40));
        QCOMPARE(s.seventyThreePoints, 20.0);
    }

    void effectPasses()
    {
        const QColor text(255, 255, 255), shadow(1, 2, 3);
        // Shadow: beside and below for the caption; the callsign row is raised.
        auto p = CQTextPasses(0, QPoint(100, 10), text, shadow, false);
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].at, QPoint(107, 17));
        QCOMPARE(p[0].colour, shadow);
        QCOMPARE(p[1].at, QPoint(100, 10));
        p = CQTextPasses(0, QPoint(100, 60), text, shadow, true);
        QCOMPARE(p[0].at, QPoint(107, 60));
        // The raised row's shadow moves only sideways and the text goes up 7 instead, so the two
        // are still 7 apart both ways.
        QCOMPARE(p[1].at, QPoint(100, 53));
        // Outline: 49 passes, (0, 0) among them, then the text.
        p = CQTextPasses(1, QPoint(50, 50), text, shadow, false);
        // Offsets run from +3 down to -3 on both axes, 7 x 7 = 49, which puts the unshifted pass
        // at index 24.
        QCOMPARE(p.size(), 50);
        QCOMPARE(p.first().at, QPoint(53, 53));
        QCOMPARE(p.at(24).at, QPoint(50, 50));
        QCOMPARE(p.at(48).at, QPoint(47, 47));
        QCOMPARE(p.last().colour, text);
        // 3d: ten layers from black to 90 % of the colour, 9 pixels off.
        p = CQTextPasses(2, QPoint(20, 10), text, shadow, false);
        QCOMPARE(p.size(), 10);
        QCOMPARE(p.first().colour, QColor(0, 0, 0));
        QCOMPARE(p.first().at, QPoint(20, 10));
        QCOMPARE(p.last().at, QPoint(29, 19));
        // The last layer is 0.9 x 255 = 229.5, rounded up to 230.
        QCOMPARE(p.last().colour, QColor(230, 230, 230));
    }

    void canvasPlacement()
    {
        // The page area at GUI scale 1.0 is 696 x 562: a 4:3 picture fills
        // its width and the whole canvas stays visible.
        const QSizeF area(696, 562);
        QCOMPARE(CQCanvasRect(800, 400, area), QRectF(0, 107, 696, 348));
        QCOMPARE(CQCanvasRect(640, 480, area), QRectF(0, 20, 696, 522));
        QCOMPARE(CQCanvasRect(400, 800, area), QRectF(207.5, 0, 281, 562));
        // Without a picture size the canvas takes the whole area, whereas CQSlotFit returns an
        // empty rectangle.
        QCOMPARE(CQCanvasRect(0, 0, area), QRectF(0, 0, 696, 562));
        QCOMPARE(CQCaptionPoints(800), 100.0);
    }

    void shadowEffectByPixels()
    {
        CQStyle style;
        style.text = QColor(255, 255, 0);
        style.shadow = QColor(0, 0, 255);
        style.effect = 0;
        style.face = QStringLiteral("Liberation Sans");
        // The grey background matches neither style colour, so the boxes below can hold only
        // caption and shadow pixels.
        QImage img = RenderCQCanvas(QSize(400, 300), QImage(), QColor(128, 128, 128), QStringLiteral("CQ"),
                                    QString(), style);
        const QRect text = colourBox(img, style.text), shade = colourBox(img, style.shadow);
        QVERIFY(!text.isEmpty() && !shade.isEmpty());
        // The shadow lies 7 pixels right and below the text.
        // (the text covers the shadow's upper left edges, so compare the others)
        QVERIFY2(qAbs(shade.right() - text.right() - 7) <= 1, qPrintable(QStringLiteral("%1 %2").arg(shade.right()).arg(text.right())));
        QVERIFY(qAbs(shade.bottom() - text.bottom() - 7) <= 1);
        QVERIFY(text.top() >= 10 && text.top() < 50);
        QVERIFY(qAbs(text.center().x() - 200) <= 3);
    }

    void stationPicture()
    {
        QImage cq(800, 600, QImage::Format_RGB32);
        cq.fill(QColor(0, 100, 0));
        CQStyle style;
        style.text = QColor(255, 0, 0);
        const QImage img = RenderStationPicture(cq, QSizeF(696, 562), QStringLiteral("QQ9QQ"),
                                                QStringLiteral("Jan"), style);
        // The size is that of the fitted canvas, 696 x 522, not of the 562 high area, so no empty
        // bands are included.
        QCOMPARE(img.size(), QSize(696, 522));
        QCOMPARE(img.pixelColor(2, 510), QColor(0, 100, 0));
        const QRect red = colourBox(img, style.text);
        QVERIFY(!red.isEmpty());
        QVERIFY(red.top() >= 30);
    }
};

QTEST_MAIN(TestCQPictures)
#include "test_cqpictures.moc"
