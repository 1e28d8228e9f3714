// Point sizes to pixel heights and back, as the font dialogs use them.
#include "services/fontunits.h"

#include <QtTest>

class TestFontUnits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversions()
    {
        QCOMPARE(PointsToHeight(20, 96, 72), 26.666668f);
        QCOMPARE(PointsToHeight(10, 72, 72), 10.0f);
        QCOMPARE(HeightToPoints(-27, 96, 72), -20);
        QCOMPARE(HeightToPoints(-30, 96, 72), -22);   // -22.5: half to even
        QCOMPARE(HeightToPoints(-34, 96, 72), -26);   // -25.5
        QCOMPARE(HeightToPoints(27, 96, 72), 20);
        // Held at the 16-bit range instead of overflowing; nothing divides by 0.
        QCOMPARE(HeightToPoints(2000000000, 1, 72), 32767);
        QCOMPARE(HeightToPoints(-2000000000, 1, 72), -32768);
        QCOMPARE(HeightToPoints(10, 0, 72), 0);
        QCOMPARE(PointsToHeight(10, 96, 0), 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestFontUnits)
#include "test_fontunits.moc"
