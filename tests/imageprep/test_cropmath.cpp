// The editor's layout, the fit of pictures into its boxes, the crop
// rectangle's hover, press and drag rules, and the cut of the full picture.
#include "imageprep/cropmath.h"

#include <QtTest>

using namespace imageprep;

// Lets CropPointer travel through the data tables of addColumn and QFETCH. The macro must stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(imageprep::CropPointer)

namespace {
// The rectangle (100, 100) to (300, 200) in a 493 x 369.75 working copy.
CropTracker tracker(const QRectF &r = QRectF(100, 100, 200, 100))
{
    CropTracker t;
    t.place(r);
    return t;
}
// The size of the 4:3 working copy, 493 x 3 / 4 = 369.75. Quarters like this are exact in binary,
// so the expected rectangles can be written out in full.
constexpr double Wp = 493, Hp = 369.75;
} // namespace

class TestCropMath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutAtTheFixedClientSize()
    {
        const EditLayout l = LayoutEditWindow();
        QCOMPARE(l.boxWidth, 493.0);
        QCOMPARE(l.boxHeight, 369.75);
        QCOMPARE(l.shape2, QRectF(15, 10, 493, 369.75));
        // The second frame starts 20 pixels after the first one ends: 15 + 493 + 20 = 528.
        QCOMPARE(l.shape3, QRectF(528, 10, 493, 369.75));
        QCOMPARE(l.picOuter, QRectF(5, 10, 1036, 387));
        QCOMPARE(l.frCrop, QRectF(312, 430, 422, 90));
        QCOMPARE(l.frame1, QRectF(37, 410, 972, 130));
        // These places are given in fifteenths of a pixel: the button is 1780 / 15 = 118.67 pixels
        // wide.
        QCOMPARE(l.cmdDone, QRectF(4160 / 15.0, 400 / 15.0, 1780 / 15.0, 40));
        QCOMPARE(l.hscHue, QRectF(6110 / 15.0, 1300 / 15.0, 5280 / 15.0, 20));
    }

    void picturePlaces_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("original");
        QTest::addColumn<QRectF>("edit");
        QTest::newRow("4:3") << QSize(640, 480) << QRectF(20, 10, 493, 369.75) << QRectF(528, 10, 493, 369.75);
        QTest::newRow("2:1") << QSize(1000, 500) << QRectF(20, 71.625, 493, 246.5)
                             << QRectF(528, 71.625, 493, 246.5);
        // Here the height limits: 369.75 / 2 = 184.875 wide. Half of the free 308.125 moves the
        // left side from 20 to 174.0625, and from 528 to 682.0625.
        QTest::newRow("portrait") << QSize(300, 600) << QRectF(174.0625, 10, 184.875, 369.75)
                                  << QRectF(682.0625, 10, 184.875, 369.75);
    }
    void picturePlaces()
    {
        QFETCH(QSize, picture);
        QFETCH(QRectF, original);
        QFETCH(QRectF, edit);
        const EditLayout l = LayoutEditWindow();
        QCOMPARE(OriginalBoxPlace(picture.width(), picture.height(), l), original);
        QCOMPARE(EditBoxPlace(picture.width(), picture.height(), l), edit);
        // A picture without width has no aspect ratio and must give an empty place.
        QVERIFY(EditBoxPlace(0, 480, l).isEmpty());
    }

    void startPlace()
    {
        QCOMPARE(CropStartRect(Wp, Hp), QRectF(123.25, 92.4375, 246.5, 184.875));
    }

    void hoverTable_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<CropPointer>("pointer");
        QTest::addColumn<bool>("horizontalOnly");
        QTest::addColumn<bool>("verticalOnly");
        // The corner points lie 5 pixels inside two edges at once. Being near both makes it a
        // corner, with neither direction locked.
        QTest::newRow("top-left corner") << QPointF(105, 105) << CropPointer::NorthWestSouthEast << false << false;
        QTest::newRow("bottom-right corner") << QPointF(295, 195) << CropPointer::NorthWestSouthEast << false << false;
        QTest::newRow("top-right corner") << QPointF(295, 105) << CropPointer::NorthEastSouthWest << false << false;
        QTest::newRow("bottom-left corner") << QPointF(105, 195) << CropPointer::NorthEastSouthWest << false << false;
        // Near one upright edge only, so the drag may change x alone; the top edge in the next row
        // locks the other way.
        QTest::newRow("left edge") << QPointF(105, 150) << CropPointer::WestEast << true << false;
        QTest::newRow("top edge") << QPointF(200, 105) << CropPointer::NorthSouth << false << true;
        QTest::newRow("inside") << QPointF(200, 150) << CropPointer::Move << false << false;
        // The left edge is at 100, so a distance of exactly 20 already counts as inside.
        QTest::newRow("20 px is not near") << QPointF(120, 150) << CropPointer::Move << false << false;
        QTest::newRow("outside") << QPointF(50, 50) << CropPointer::Crosshair << false << false;
        QTest::newRow("on the edge line") << QPointF(100, 150) << CropPointer::WestEast << true << false;
    }
    void hoverTable()
    {
        QFETCH(QPointF, at);
        QFETCH(CropPointer, pointer);
        QFETCH(bool, horizontalOnly);
        QFETCH(bool, verticalOnly);
        CropTracker t = tracker();
        QCOMPARE(t.mouseMove(at.x(), at.y(), Wp, Hp), pointer);
        // Outside the rectangle the two flags are not compared, as a press there starts no drag.
        if (pointer != CropPointer::Crosshair) {
            QCOMPARE(t.horizontalOnly, horizontalOnly);
            QCOMPARE(t.verticalOnly, verticalOnly);
        }
    }

    void westEastDragKeepsTopAndHeight()
    {
        CropTracker t = tracker();
        // The hover picks the right edge, and the press then starts sizing with that choice. This
        // order holds for the drags below too.
        t.mouseMove(295, 150, Wp, Hp);
        t.mouseDown(295, 150);
        QVERIFY(t.sizing);
        t.mouseMove(350, 20, Wp, Hp);
        // The pointer's y of 20 is ignored. The right edge goes to 350, which makes the width 250.
        QCOMPARE(t.rect, QRectF(100, 100, 250, 100));
        t.mouseMove(600, 300, Wp, Hp); // past the border: the width stops at Wp
        QCOMPARE(t.rect, QRectF(100, 100, Wp - 100, 100));
        t.mouseUp();
        // The release stores the finished rectangle in bounds, where the right edge has stopped at
        // 493.
        QCOMPARE(t.bounds.right, Wp);
    }

    void northSouthDragKeepsLeftAndWidth()
    {
        CropTracker t = tracker();
        t.mouseMove(200, 105, Wp, Hp);
        t.mouseDown(200, 105);
        t.mouseMove(10, 60, Wp, Hp);
        // The bottom edge at 200 stays fixed, so y = 60 gives a height of 140.
        QCOMPARE(t.rect, QRectF(100, 60, 200, 140));
        t.mouseMove(400, -30, Wp, Hp);
        // A y of -30 stops at the upper border 0, which leaves the height at 200.
        QCOMPARE(t.rect, QRectF(100, 0, 200, 200));
    }

    void leftEdgeDraggedPastTheRightEdge()
    {
        CropTracker t = tracker();
        t.mouseMove(105, 150, Wp, Hp);
        t.mouseDown(105, 150);
        // The anchor is the edge opposite the one being dragged, here the right one.
        QCOMPARE(t.anchorX, 300.0);
        t.mouseMove(290, 150, Wp, Hp);     // x <= anchor: the left edge follows
        QCOMPARE(t.rect, QRectF(290, 100, 10, 100));
        t.mouseMove(300, 150, Wp, Hp);     // x == anchor: width 0
        QCOMPARE(t.rect, QRectF(300, 100, 0, 100));
        t.mouseMove(340, 150, Wp, Hp);     // past it: left stays, width grows
        QCOMPARE(t.rect, QRectF(300, 100, 40, 100));
    }

    void moveAgainstTheBordersKeepsTheSize()
    {
        CropTracker t = tracker();
        t.mouseMove(200, 150, Wp, Hp);
        t.mouseDown(200, 150);
        QVERIFY(t.moving);
        t.mouseMove(-500, -500, Wp, Hp);
        // Moving stops at the border as a whole: the position is limited while width and height
        // stay.
        QCOMPARE(t.rect, QRectF(0, 0, 200, 100));
        t.mouseMove(5000, 5000, Wp, Hp);
        QCOMPARE(t.rect, QRectF(Wp - 200, Hp - 100, 200, 100));
        t.mouseUp();
        // Taken from the last move: 493 - 200 = 293.
        QCOMPARE(t.bounds.left, Wp - 200);
        // A press outside starts nothing.
        t.mouseMove(10, 10, Wp, Hp);
        t.mouseDown(10, 10);
        QVERIFY(!t.moving && !t.sizing);
    }

    void narrowRectangleAnchorsItsLeftEdge()
    {
        CropTracker t = tracker(QRectF(100, 100, 30, 100));
        // The rectangle runs from 100 to 130, so x = 115 is near both upright edges at 15 pixels.
        QCOMPARE(t.mouseMove(115, 150, Wp, Hp), CropPointer::WestEast);
        t.mouseDown(115, 150);
        // With both edges near, the left one becomes the anchor and the right one follows the
        // pointer: 180 - 100 = 80.
        QCOMPARE(t.anchorX, 100.0);
        t.mouseMove(180, 150, Wp, Hp);
        QCOMPARE(t.rect, QRectF(100, 100, 80, 100));
    }

    void cornerDragSizesBothWays()
    {
        CropTracker t = tracker();
        t.mouseMove(105, 105, Wp, Hp);
        t.mouseDown(105, 105);
        t.mouseMove(50, 40, Wp, Hp);
        // The far corner (300, 200) stays, so the size is 300 - 50 = 250 by 200 - 40 = 160.
        QCOMPARE(t.rect, QRectF(50, 40, 250, 160));
    }

    void cropRegion_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("region");
        // The rectangle is scaled from the working copy to the picture: 123.25 x 640 / 493 = 160
        // and 92.4375 x 480 / 369.75 = 120.
        QTest::newRow("start place") << CropStartRect(Wp, Hp) << QSize(640, 480) << QRect(160, 120, 320, 240);
        QTest::newRow("whole") << QRectF(0, 0, Wp, Hp) << QSize(640, 480) << QRect(0, 0, 640, 480);
        // A rectangle without area, like a picture without pixels, gives a null region, so the
        // caller can tell that there is nothing to cut.
        QTest::newRow("zero width") << QRectF(100, 100, 0, 50) << QSize(640, 480) << QRect();
        QTest::newRow("zero height") << QRectF(100, 100, 50, 0) << QSize(640, 480) << QRect();
        QTest::newRow("empty picture") << QRectF(10, 10, 50, 50) << QSize(0, 0) << QRect();
    }
    void cropRegion()
    {
        QFETCH(QRectF, rect);
        QFETCH(QSize, picture);
        QFETCH(QRect, region);
        QCOMPARE(CropRegion(rect, Wp, Hp, picture.width(), picture.height()), region);
    }

    void refit()
    {
        const QRectF box(528, 10, 493, 369.75);
        QCOMPARE(RefitInBox(320, 240, box), box);
        // A 4:1 picture takes the full width and 493 / 4 = 123.25 of the height. Half of the
        // remaining 246.5 puts its top at 10 + 123.25 = 133.25.
        QCOMPARE(RefitInBox(400, 100, box), QRectF(528, 133.25, 493, 123.25));
        QVERIFY(RefitInBox(0, 240, box).isEmpty());
    }
};

// The geometry needs no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCropMath)
#include "test_cropmath.moc"
