/*
 * Tests the slider in two layers: SliderModel alone for geometry, colours and range clamping, then
 * the Slider widget with sent events for signals, the disabled state and stored properties. Qt
 * Test pairs a _data slot with the slot of the same name and runs that once per row. A fresh model
 * has the range -100..100 and the value 50, and several tests lean on these defaults without
 * setting them.
 */
#include "widgets/slider.h"
#include "widgets/slidermodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <climits>

class TestSlider : public QObject {
    Q_OBJECT

    static void moveWithLeft(Slider &s, QPointF pos, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // In a move event no button changes state, so button() is NoButton and the held ones go in
        // buttons. sendEvent delivers at once, so callers can check the value on the next line.
        QMouseEvent e(QEvent::MouseMove, pos, s.mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&s, &e);
    }

private slots:
    void thumbFromValue_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("thumb"); // horizontal: left edge x; vertical: top edge y
        QTest::newRow("h -100") << false << 352 << -100 << 100 << -100 << 10;
        QTest::newRow("h 0") << false << 352 << -100 << 100 << 0 << 164;
        QTest::newRow("h 50") << false << 352 << -100 << 100 << 50 << 242;
        QTest::newRow("h 100") << false << 352 << -100 << 100 << 100 << 318;
        QTest::newRow("v 0") << true << 200 << 0 << 100 << 0 << 170;
        QTest::newRow("v 50") << true << 200 << 0 << 100 << 50 << 92;
        QTest::newRow("v 100") << true << 200 << 0 << 100 << 100 << 14;
    }
    void thumbFromValue()
    {
        QFETCH(bool, vertical);
        QFETCH(int, length);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, value);
        QFETCH(int, thumb);
        SliderModel m;
        m.vertical = vertical;
        m.size = vertical ? QSize(20, length) : QSize(length, 20);
        m.setMax(max);
        m.setMin(min);
        // The value goes in after both limits, else it would be clamped against the default range.
        m.setValue(value);
        const int p = m.thumbPos();
        // The vertical position counts from the bottom end while the table holds a top edge. For
        // value 100 at length 200, thumbPos is 186 and the top edge 200 - 186 = 14.
        QCOMPARE(vertical ? length - p : p, thumb);
    }

    void fillColour_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("min") << -100 << QColor(200, 200, 0);
        QTest::newRow("middle") << 0 << QColor(200, 100, 0);
        QTest::newRow("max") << 100 << QColor(200, 0, 0);
        // One step of the 200 in the range is 0.005 of the way, so green drops by 200 * 0.005 = 1
        // to 199.
        QTest::newRow("one step up") << -99 << QColor(200, 199, 0);
    }
    void fillColour()
    {
        QFETCH(int, value);
        QFETCH(QColor, fill);
        SliderModel m;
        m.size = QSize(352, 20);
        m.setMin(-100);
        m.setValue(value);
        QCOMPARE(m.fillColor(), fill);
    }

    void dragBeyondTheTrackClampsChannels()
    {
        SliderModel m;
        m.vertical = true;
        m.size = QSize(20, 200);
        m.setMin(0);
        m.foreColor = QColor(0, 100, 250);
        m.foreColor2 = QColor(255, 0, 100);
        double x = 10, y = 0; // above the top end: t > 1
        m.drag(x, y);
        QCOMPARE(m.value(), 100);
        // The value is clamped but the thumb's offset is not, so the blend gets a fraction above
        // 1. Unclamped, red would pass 255 and green, falling from 100 to 0, would turn negative.
        QVERIFY(m.thumbOffset / (200 - 11 - 14) > 1.0);
        const QColor c = m.fillColor();
        QCOMPARE(c.red(), 255);
        QCOMPARE(c.green(), 0);
    }

    void clampingOrder()
    {
        SliderModel m; // -100..100, value 50
        // Max must stay above Min, so -100 becomes Min + 1 = -99, and the value 50 is pulled down
        // with it.
        m.setMax(-100);
        QCOMPARE(m.max(), -99);
        QCOMPARE(m.value(), -99);
        SliderModel n;
        // The mirror case: Min is forced to Max - 1 = 99 and lifts the value from 50.
        n.setMin(100);
        QCOMPARE(n.min(), 99);
        QCOMPARE(n.value(), 99);
        // The host order of the settings window: value, then Min, then Max.
        SliderModel s;
        s.setValue(80);
        s.setMin(0);
        s.setMax(100);
        QCOMPARE(s.value(), 80);
        // A range that does not fit 32 bits is refused and changes nothing.
        SliderModel o;
        QVERIFY(!o.setMin(INT_MIN + 50)); // 100 - (INT_MIN + 50) does not fit
        QVERIFY(o.setMin(-1000));
        // With Min at -1000 the span would be INT_MAX + 1000, so the call is refused and Max keeps
        // its 100.
        QVERIFY(!o.setMax(INT_MAX));
        QCOMPARE(o.max(), 100);
        SliderModel top;
        QVERIFY(top.setMin(0));
        // From Min 0 the span is exactly INT_MAX, the largest that fits.
        QVERIFY(top.setMax(INT_MAX));
        QVERIFY(top.setMin(INT_MAX));  // forced to Max - 1
        QCOMPARE(top.min(), INT_MAX - 1);
        QVERIFY(top.setMax(INT_MAX - 5)); // forced to Min + 1, at the type's end
        QCOMPARE(top.max(), INT_MAX);
        // The key must end on INT_MAX without wrapping round to a negative value.
        top.key(39);
        QCOMPARE(top.value(), INT_MAX);
    }

    void dragAndEvents()
    {
        Slider s;
        s.resize(352, 20);
        s.show();
        QCOMPARE(s.size(), QSize(352, 20));
        QStringList order;
        connect(&s, &Slider::Scroll, this, [&] { order << QStringLiteral("Scroll"); });
        connect(&s, &Slider::Change, this, [&] { order << QStringLiteral("Change"); });
        moveWithLeft(s, QPointF(173.5, 10));
        QCOMPARE(s.value(), 0);
        QCOMPARE(s.model().thumbPos(), 164);
        QCOMPARE(order, (QStringList{QStringLiteral("Scroll"), QStringLiteral("Change")}));
        order.clear();
        moveWithLeft(s, QPointF(173.5, 10)); // unchanged value still raises both
        QCOMPARE(order.size(), 2);
        order.clear();
        moveWithLeft(s, QPointF(200, 10), Qt::LeftButton | Qt::RightButton); // not the left button alone
        QVERIFY(order.isEmpty());
        QTest::keyClick(&s, Qt::Key_Right);
        QCOMPARE(s.value(), 1);
        QTest::keyClick(&s, Qt::Key_A);
        QCOMPARE(s.value(), 1);
        // Two keys give two pairs, the second from a key that leaves the value at 1. Keys raise
        // Change before Scroll, the reverse of a drag.
        QCOMPARE(order, (QStringList{QStringLiteral("Change"), QStringLiteral("Scroll"), QStringLiteral("Change"),
                                     QStringLiteral("Scroll")}));
        // One step is 308 / 200 = 1.54 px here, so value 1 lies at 165.54, rounded to 166.
        QCOMPARE(s.model().thumbPos(), 164 + 2); // back on the value's place
    }

    void disabledSliderOnlyTakesKeys()
    {
        Slider s;
        s.resize(352, 20);
        s.show();
        s.setMin(-100);
        s.setValue(0);
        s.setEnabledState(false);
        // The spies start after the setters, so signals raised by the set-up are not counted.
        QSignalSpy change(&s, &Slider::Change);
        QSignalSpy dbl(&s, &Slider::DblClick);
        moveWithLeft(s, QPointF(300, 10));
        QCOMPARE(s.value(), 0);
        QTest::mouseDClick(&s, Qt::LeftButton, {}, QPoint(300, 10));
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(dbl.at(0).at(0).toInt(), 0);
        QCOMPARE(change.size(), 0);
        QTest::keyClick(&s, Qt::Key_Left);
        QCOMPARE(s.value(), -1);
    }

    void styleAndRestore()
    {
        Slider s;
        s.resize(352, 20);
        s.show();
        s.setStyle(0); // width becomes the height, then the minimum length
        QCOMPARE(s.size(), QSize(63, 20));
        s.resize(352, 20);
        s.setStyle(1);
        QCOMPARE(s.size(), QSize(20, 352));

        Slider r;
        QSignalSpy change(&r, &Slider::Change);
        // Value is applied while Max is still 100, so 150 becomes 100; the later Max of 200 does
        // not bring it back.
        r.ReadProperties({{QStringLiteral("Value"), 150}, {QStringLiteral("Max"), 200}});
        QCOMPARE(r.value(), 100); // clamped against the range in force when read
        QCOMPARE(r.Max(), 200);
        QCOMPARE(r.Min(), -100);
        QCOMPARE(change.size(), 6);
        QCOMPARE(r.size(), QSize(63, 20));
        Slider copy;
        // The round trip holds because the stored value 100 also fits the default range that is in
        // force while it is read.
        copy.ReadProperties(r.WriteProperties());
        QCOMPARE(copy.WriteProperties(), r.WriteProperties());
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The .moc include follows because a
// Q_OBJECT class defined in a .cpp file needs its meta-object code in the same unit.
QTEST_MAIN(TestSlider)
#include "test_slider.moc"
