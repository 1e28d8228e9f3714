/*
 * Checks the map projection against the pictures themselves: a table of places known to be land or
 * sea is projected onto each map's picture, and the colour of the pixel hit there must agree. Each
 * data row runs the test once, from loading the picture through its size and the projected point
 * to the colour.
 */
#include "digisites/projection.h"

#include <QImage>
#include <QTest>

// The committed map pictures show each place where the map window plots it.
class TestMapPictures : public QObject {
    Q_OBJECT
private slots:
    void landAndSea_data();
    void landAndSea();
};

void TestMapPictures::landAndSea_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QSize>("size");
    // The column types must match the fetches exactly, which is why the rows write 0.0f and not
    // 0.0.
    QTest::addColumn<float>("lat");
    QTest::addColumn<float>("lon");
    QTest::addColumn<bool>("land");
    // Width by height in pixels. The projection is given no size, so its points only fit a picture
    // of exactly these dimensions.
    const QSize world(2797, 1412), europe(1600, 1300), japan(1040, 1250), asia(1900, 1150), australia(1380, 1300),
        nz(1040, 1420), na(1332, 1100), uk(966, 1250), nl(835, 595);
    QTest::newRow("world atlantic") << "World Map" << world << 0.0f << -30.0f << false;
    QTest::newRow("world australia") << "World Map" << world << -25.0f << 135.0f << true;
    QTest::newRow("world bering sea") << "World Map" << world << 58.0f << -178.0f << false;
    // This point and the next lie half a degree of latitude apart on either side of a coast, so
    // even a small shift of the projection shows.
    QTest::newRow("japan tokyo bay") << "Japan Map" << japan << 35.5f << 139.8f << false;
    QTest::newRow("japan kanto") << "Japan Map" << japan << 36.0f << 139.5f << true;
    QTest::newRow("europe north sea") << "Europe Map" << europe << 56.0f << 3.0f << false;
    QTest::newRow("europe alps") << "Europe Map" << europe << 47.2f << 11.4f << true;
    QTest::newRow("nederland wadden") << "N-Nederland Map" << nl << 53.22f << 5.25f << false;
    QTest::newRow("nederland drenthe") << "N-Nederland Map" << nl << 52.9f << 6.6f << true;
    QTest::newRow("asia bay of bengal") << "Asia Map" << asia << 15.0f << 88.0f << false;
    QTest::newRow("asia china") << "Asia Map" << asia << 30.0f << 100.0f << true;
    QTest::newRow("australia inland") << "Australia Map" << australia << -25.0f << 135.0f << true;
    QTest::newRow("australia southern ocean") << "Australia Map" << australia << -40.0f << 120.0f << false;
    QTest::newRow("new zealand south island") << "New Zealand Map" << nz << -43.5f << 171.0f << true;
    QTest::newRow("new zealand tasman sea") << "New Zealand Map" << nz << -40.0f << 168.0f << false;
    QTest::newRow("north america plains") << "North America Map" << na << 40.0f << -100.0f << true;
    QTest::newRow("north america gulf") << "North America Map" << na << 25.0f << -90.0f << false;
    QTest::newRow("uk midlands") << "UK Map" << uk << 52.5f << -1.5f << true;
    QTest::newRow("uk north sea") << "UK Map" << uk << 55.0f << 2.0f << false;
}

void TestMapPictures::landAndSea()
{
    QFETCH(QString, map);
    QFETCH(QSize, size);
    QFETCH(float, lat);
    QFETCH(float, lon);
    QFETCH(bool, land);
    // The map name serves both as file name and as key for the projection. With the variable unset
    // the path starts at /Maps, and a failed load gives a null image.
    const QImage img(qEnvironmentVariable("TALVO_ASSETS") + QStringLiteral("/Maps/") + map + QStringLiteral(".jpg"));
    QVERIFY2(!img.isNull(), qPrintable(map));
    QCOMPARE(img.size(), size);
    const auto at = maps::ProjectToMap(map, lat, lon);
    QVERIFY(at);
    // Keeps the pixel read inside the picture: for a width of 2797, x may be 0 to 2796.
    QVERIFY(QRect(QPoint(0, 0), size).contains(*at));
    const QColor c = img.pixelColor(*at);
    // Land is sand-coloured, sea light blue.
    const bool looksLand = c.red() > c.blue() + 15;
    // The two tests leave a gap: with red 200 and blue 210 a pixel is neither, and fails for land
    // and sea alike.
    const bool looksSea = c.blue() > c.red() + 30;
    QVERIFY2(land ? looksLand : looksSea, qPrintable(QStringLiteral("%1 at (%2, %3) is %4").arg(map).arg(at->x()).arg(at->y()).arg(c.name())));
}

QTEST_GUILESS_MAIN(TestMapPictures)
#include "test_mappictures.moc"
