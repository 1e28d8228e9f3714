/*
 * Checks the map projection functions against fixed pixel positions, distances and bearings, and
 * against each other. The table-driven tests take their rows from a slot of the same name ending
 * in _data, while the others hold their cases inline. Forward placement is pinned to known points
 * first. The picture functions are then tested by going from pixel to coordinates and back, and by
 * comparing them with the placement at whole degrees.
 */
#include "digisites/projection.h"

#include <QTest>

using namespace maps;

class TestProjection : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: worked_data() fills the table, then worked() runs once per row.
    // Renaming one without the other breaks the pair.
    void worked_data();
    void worked();
    void worldEdges();
    void namesAreExact();
    void northAmericaSteps();
    void distance_data();
    void distance();
    void pictureInverse_data();
    void pictureInverse();
    void worldPictureMatchesPlacementAtWholeDegrees();
};

void TestProjection::worked_data()
{
    QTest::addColumn<QString>("map");
    // The type must match both the values streamed into the rows and the QFETCH in worked(), which
    // is why the coordinates carry the f suffix. A plain 40.7 is a double and stops the test with
    // a type mismatch.
    QTest::addColumn<float>("lat");
    QTest::addColumn<float>("lon");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("north america") << "North America Map" << 40.7f << -74.0f << QPoint(1049, 403);
    QTest::newRow("australia") << "Australia Map" << -33.9f << 151.2f << QPoint(1213, 916);
    QTest::newRow("uk") << "UK Map" << 51.5f << -0.1f << QPoint(806, 945);
    QTest::newRow("europe") << "Europe Map" << 52.0f << 5.0f << QPoint(496, 673);
    QTest::newRow("new zealand") << "New Zealand Map" << -41.3f << 174.8f << QPoint(673, 764);
    QTest::newRow("japan") << "Japan Map" << 35.7f << 139.7f << QPoint(658, 690);
    QTest::newRow("asia north") << "Asia Map" << 35.7f << 139.7f << QPoint(1498, 417);
    QTest::newRow("asia south") << "Asia Map" << -10.0f << 100.0f << QPoint(953, 1067);
    QTest::newRow("nederland") << "N-Nederland Map" << 53.2f << 6.6f << QPoint(652, 191);
    QTest::newRow("world europe") << "World Map" << 52.0f << 5.0f << QPoint(1364, 258);
    QTest::newRow("world south, whole-degree band fraction") << "World Map" << -33.5f << 151.2f << QPoint(2423, 992);
    // Longitude -175 lands at x 2421, right of the origin's column at 1322, although its sign
    // alone would put it to the left.
    QTest::newRow("world west of -170 wraps") << "World Map" << 64.8f << -175.0f << QPoint(2421, 162);
    QTest::newRow("world origin") << "World Map" << 0.0f << 0.0f << QPoint(1322, 706);
    QTest::newRow("blanks around the row") << "  Japan Map  " << 35.7f << 139.7f << QPoint(658, 690);
}

void TestProjection::worked()
{
    QFETCH(QString, map);
    QFETCH(float, lat);
    QFETCH(float, lon);
    QFETCH(QPoint, expected);
    const auto p = ProjectToMap(map, lat, lon);
    // QVERIFY leaves the function when it fails, so the optional is not dereferenced while empty.
    QVERIFY(p.has_value());
    QCOMPARE(*p, expected);
}

void TestProjection::worldEdges()
{
    // Both poles are refused, while 89.9 just below still gets a position.
    QVERIFY(!ProjectToMap(QStringLiteral("World Map"), 90.0f, 0.0f));
    QVERIFY(!ProjectToMap(QStringLiteral("World Map"), -90.0f, 10.0f));
    QVERIFY(ProjectToMap(QStringLiteral("World Map"), 89.9f, 0.0f));
    // A latitude on a band's row takes that row with nothing added.
    const auto at35 = projectExact(QStringLiteral("World Map"), 35.0f, 0.0f);
    QVERIFY(at35);
    // This is about 403.068. The factor is a float widened to double because QCOMPARE holds
    // doubles to about one part in 10^12, and 0.4340 written as a double would shift the result by
    // about 0.00001 pixel.
    QCOMPARE(at35->y(), 706 - 698 * double(0.4340f));
    // NaN compares false with every number, so a check that merely asks whether a value is too
    // large or too small would let it through.
    QVERIFY(!ProjectToMap(QStringLiteral("World Map"), std::numeric_limits<float>::quiet_NaN(), 0.0f));
    QVERIFY(!ProjectToMap(QStringLiteral("Europe Map"), 50.0f, std::numeric_limits<float>::infinity()));
    // A result outside the 32-bit range is no position.
    QVERIFY(!ProjectToMap(QStringLiteral("Asia Map"), 0.0f, 3.0e8f));
}

void TestProjection::namesAreExact()
{
    // The lookup is case-sensitive, yet blanks around the name are ignored, as the last check here
    // shows.
    QVERIFY(!ProjectToMap(QStringLiteral("japan Map"), 35.7f, 139.7f));
    QVERIFY(!ProjectToMap(QStringLiteral("Mars Map"), 1.0f, 1.0f));
    QVERIFY(!hasProjection(QStringLiteral("world map")));
    QVERIFY(hasProjection(QStringLiteral(" World Map ")));
}

void TestProjection::northAmericaSteps()
{
    // The pairs sit on both sides of each step: 9 gives 0 and 10 gives 3, 15 gives 3 and 16 gives
    // 7. From 36 on, the cases expect the value itself, so 35 to 36 jumps from 15 to 36.
    const QList<QPair<int, int>> cases = {{0, 0},   {9, 0},   {10, 3},  {15, 3},  {16, 7},  {20, 7},
                                          {21, 10}, {25, 10}, {26, 15}, {35, 15}, {36, 36}, {45, 45}};
    for (const auto &c : cases)
        QCOMPARE(NorthAmericaCorrection(c.first), c.second);
    // d is rounded half to even: 95 - 84.5 = 10.5 gives 10 (c = 3), 95 - 83.5 = 11.5 gives 12.
    QCOMPARE(roundHalfEven(10.5), 10.0);
    QCOMPARE(roundHalfEven(11.5), 12.0);
    QCOMPARE(roundHalfEven(-2.5), -2.0);
}

void TestProjection::distance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("bearing");
    // The bearing runs clockwise from north, from the first point to the second, so a westerly
    // course reads 291 and not -69.
    QTest::newRow("europe to new york") << 52.0 << 5.0 << 40.7 << -74.0 << 5901 << 291;
    QTest::newRow("due north") << 10.0 << 20.0 << 60.0 << 20.0 << 5548 << 0;
    QTest::newRow("same point") << 52.0 << 5.0 << 52.0 << 5.0 << 0 << 0;
    // At latitude 52, 0.004 degrees of longitude is about 0.27 km, which gives 0 km. The bearing
    // is then 0 as well, although the second point lies due east.
    QTest::newRow("under half a kilometre") << 52.0 << 5.0 << 52.0 << 5.004 << 0 << 0;
    QTest::newRow("europe to tokyo") << 52.0 << 5.0 << 35.7 << 139.7 << 9340 << 35;
}

void TestProjection::distance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(int, km);
    QFETCH(int, bearing);
    const DistanceResult r = DistanceBearing(lat1, lon1, lat2, lon2);
    QCOMPARE(r.km, km);
    QCOMPARE(r.bearing, bearing);
}

void TestProjection::pictureInverse_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QSize>("size");
    const QList<QPair<QString, QSize>> maps = {
        {"World Map", {2797, 1412}},       {"Europe Map", {1600, 1300}},   {"Japan Map", {1040, 1250}},
        {"Asia Map", {1900, 1150}},        {"Australia Map", {1380, 1300}}, {"New Zealand Map", {1040, 1420}},
        {"North America Map", {1332, 1100}}, {"UK Map", {966, 1250}},      {"N-Nederland Map", {835, 595}}};
    for (const auto &m : maps)
        QTest::newRow(qPrintable(m.first)) << m.first << m.second;
}

void TestProjection::pictureInverse()
{
    QFETCH(QString, map);
    QFETCH(QSize, size);
    int checked = 0;
    for (int y = 3; y < size.height(); y += 37) {
        for (int x = 2; x < size.width(); x += 41) {
            // The first sample is (2.25, 2.75). Quarter-pixel offsets make a result rounded to
            // whole pixels miss the 0.01 limit below.
            const QPointF p(x + 0.25, y - 0.25);
            const auto geo = unprojectPicture(map, p.x(), p.y());
            // Some pixels of a picture may have no coordinates; they are skipped and not counted.
            if (!geo)
                continue;
            // The point holds latitude in x and longitude in y, the order projectPicture takes
            // them in, not the usual x for longitude.
            const auto back = projectPicture(map, geo->x(), geo->y());
            QVERIFY(back);
            if (std::hypot(back->x() - p.x(), back->y() - p.y()) > 0.01)
                QFAIL(qPrintable(QStringLiteral("%1: (%2, %3) came back as (%4, %5)")
                                     .arg(map).arg(p.x()).arg(p.y()).arg(back->x()).arg(back->y())));
            ++checked;
        }
    }
    // Without this, an inverse that returned nothing would pass by skipping all the pixels. The
    // smallest picture, 835 x 595, offers 21 x 16 = 336 samples.
    QVERIFY(checked > 100);
}

void TestProjection::worldPictureMatchesPlacementAtWholeDegrees()
{
    // A station at a whole degree lands exactly where the picture shows it;
    // between whole degrees the placement is at most one degree's step off.
    for (int lat = -85; lat <= 85; lat += 7) {
        // Steps of 23 from -165 end exactly on 180, so the eastern edge is tried while the wrap
        // west of -170 stays out of this comparison.
        for (int lon = -165; lon <= 180; lon += 23) {
            const auto placed = projectExact(QStringLiteral("World Map"), float(lat), float(lon));
            const auto drawn = projectPicture(QStringLiteral("World Map"), lat, lon);
            QVERIFY(placed && drawn);
            QVERIFY(std::hypot(placed->x() - drawn->x(), placed->y() - drawn->y()) < 1e-3);
        }
    }
    const auto placed = projectExact(QStringLiteral("World Map"), 64.8f, 20.0f);
    const auto drawn = projectPicture(QStringLiteral("World Map"), 64.8, 20.0);
    // Only y is compared here. 8.7 pixels is the allowance for one degree's step at a latitude
    // that lies 0.8 of a degree past a whole one.
    QVERIFY(std::fabs(placed->y() - drawn->y()) <= 8.7);
}

// The guiless main creates no GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TestProjection)
#include "test_projection.moc"
