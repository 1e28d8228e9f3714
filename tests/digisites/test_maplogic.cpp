#include "digisites/maplogic.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace maps;

class TestMapLogic : public QObject {
    Q_OBJECT
private slots:
    void mapListOrderAndNames();
    void storedChoices();
    void badStoredValues();
    void ownPositionText();
    void stations();
    void panningBounds();
    void drawingCases();
    void ownLabel();
    void unoverlap();
    void placerMatchesOnePass_data();
    void placerMatchesOnePass();
};

void TestMapLogic::mapListOrderAndNames()
{
    const QStringList files = {"World Map.jpg", "UK Map.jpg",    "North America Map.jpg", "New Zealand Map.jpg",
                               "N-Nederland Map.jpg", "Japan Map.jpg", "Europe Map.jpg", "Australia Map.jpg",
                               "Asia Map.jpg"};
    const QStringList rows = mapRows(files);
    QCOMPARE(rows, (QStringList{"Asia Map", "Australia Map", "Europe Map", "Japan Map", "N-Nederland Map",
                                "New Zealand Map", "North America Map", "UK Map", "World Map"}));
    // Not maps, or maps whose extension stays in the row.
    QCOMPARE(mapRows({"Mapping.jpg", "X Map.png", "Y Map.JPG", "readme", "Map"}),
             (QStringList{"X Map.png", "Y Map.JPG"}));
    QCOMPARE(chosenRow(rows, 8), 8);
    QCOMPARE(chosenRow(rows, 42), 8);
    QCOMPARE(chosenRow(rows, -1), 8);
    QCOMPARE(chosenRow({"A Map", "B Map"}, 42), 0);
    QCOMPARE(chosenRow({}, 0), -1);
}

void TestMapLogic::storedChoices()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.ini"));
    {
        QSettings store(file, QSettings::IniFormat);
        const MapChoices c = readChoices(store, 9);
        QCOMPARE(c.number, 8);
        QCOMPARE(c.left.value(8), -303);
        QCOMPARE(c.top.value(8), -78);
        QCOMPARE(c.top.value(2), -294);
        QVERIFY(c.left.size() >= 10);
    }
    {
        // A store written with the other spelling of the top section is read.
        QSettings store(file, QSettings::IniFormat);
        store.setValue(QStringLiteral("MapTop/3"), QStringLiteral("-12"));
        store.sync();
        QCOMPARE(readChoices(store, 9).top.value(3), -12);
        MapChoices c = readChoices(store, 9);
        c.number = 2;
        c.left[2] = -40;
        c.top[2] = -50;
        writeChoices(store, c);
    }
    QSettings store(file, QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("Map/Number")).toString(), QStringLiteral("2"));
    QCOMPARE(store.value(QStringLiteral("MapLeft/2")).toString(), QStringLiteral("-40"));
    QCOMPARE(store.value(QStringLiteral("Maptop/2")).toString(), QStringLiteral("-50"));
    QCOMPARE(store.value(QStringLiteral("Maptop/3")).toString(), QStringLiteral("-12"));
    QVERIFY(!store.childGroups().contains(QStringLiteral("MapTop")));
    const MapChoices back = readChoices(store, 9);
    QCOMPARE(back.number, 2);
    QCOMPARE(back.top.value(2), -50);
}

void TestMapLogic::badStoredValues()
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    store.setValue(QStringLiteral("Map/Number"), QStringLiteral("abc"));
    store.setValue(QStringLiteral("MapLeft/8"), QStringLiteral("abc"));
    store.setValue(QStringLiteral("MapLeft/1"), QStringLiteral("-7"));
    const MapChoices c = readChoices(store, 2);
    QCOMPARE(c.number, 8);
    QCOMPARE(c.left.value(8), -303);
    QCOMPARE(c.left.value(1), -7);
    QCOMPARE(c.left.size(), 9);  // fewer maps still keep entries 0 to 8
}

void TestMapLogic::ownPositionText()
{
    QCOMPARE(leadingNumber(QStringLiteral("52,35")), 52.35);
    QCOMPARE(leadingNumber(QStringLiteral("52.35N")), 52.35);
    QCOMPARE(leadingNumber(QStringLiteral(" -4.5")), -4.5);
    QCOMPARE(leadingNumber(QString()), 0.0);
    QCOMPARE(leadingNumber(QStringLiteral("N52")), 0.0);
    QVERIFY(!parseLeadingNumber(QStringLiteral("abc")));
    QVERIFY(!parseLeadingNumber(QStringLiteral("1e999")));
}

void TestMapLogic::stations()
{
    const QStringList rx = {"QA1AA\t\t40.7\t-74.0\tAnn", "QB2BB\t\t\t\tBob", "QC3CC\t\t10", "QD4DD\t\tabc\t5\tDan",
                            "QE5EE\t\t95\t-200\tEve", "QF6FF\t\t0\t5\tFay", "QG7GG\t\t52,1\t5,2x\tGil"};
    const QStringList rows = stationRows(rx);
    QCOMPARE(rows, (QStringList{"QA1AA*40.7*-74.0", "QD4DD*abc*5", "QE5EE*95*-200", "QF6FF*0*5", "QG7GG*52,1*5,2x"}));
    QVERIFY(parseStationRow(rows[0]));
    QCOMPARE(parseStationRow(rows[0])->lon, -74.0);
    QVERIFY(!parseStationRow(rows[1]));  // no number
    QVERIFY(!parseStationRow(rows[2]));  // out of range
    QVERIFY(!parseStationRow(rows[3]));  // latitude 0 is no position
    QCOMPARE(parseStationRow(rows[4])->lat, 52.1);
    QVERIFY(!parseStationRow(QStringLiteral("only")));
}

void TestMapLogic::panningBounds()
{
    // Viewport 1000, picture 1400: offsets in (-400, 1).
    QVERIFY(panAllowed(0, 1000, 1400));
    QVERIFY(!panAllowed(1, 1000, 1400));
    QVERIFY(!panAllowed(-400, 1000, 1400));
    QVERIFY(panAllowed(-399, 1000, 1400));
    QCOMPARE(clampOffset(-303, 1000, 1400), -303);
    QCOMPARE(clampOffset(-500, 1000, 1400), 0);
    QCOMPARE(clampOffset(5, 1000, 1400), 0);
}

void TestMapLogic::drawingCases()
{
    const QSizeF world(2797, 1412);
    // Both on the picture: the label carries only the callsign.
    StationDrawing both = stationDrawing(QStringLiteral("QA1AA"), {805, 360}, {1364, 258}, world, 5901, 291);
    QCOMPARE(both.kind, StationCase::BothOnPicture);
    QCOMPARE(both.label, QStringLiteral(" QA1AA  "));
    QCOMPARE(both.line, QLineF(1364, 258, 805, 360));
    QCOMPARE(labelPosition(both, {805, 360}, {1364, 258}, {60, 16}), QPointF(805 - 60 - 7, 352));

    // Own point off the picture: a 100-pixel line back towards it.
    const QSizeF japan(1040, 1250);
    StationDrawing ownOff = stationDrawing(QStringLiteral("QB2BB"), {658, 690}, {-3000, -200}, japan, 9340, 35);
    QCOMPARE(ownOff.kind, StationCase::OwnOffPicture);
    QCOMPARE(ownOff.label, QStringLiteral(" QB2BB  9340 km   35° "));
    QCOMPARE(ownOff.line.p1(), QPointF(658, 690));
    QVERIFY(std::fabs(ownOff.line.p2().x() - 600.6) < 0.05);
    QVERIFY(std::fabs(ownOff.line.p2().y() - 771.9) < 0.05);
    QVERIFY(ownOff.checkOverlap);

    // Station off the picture: a line from the own point, label at its end.
    StationDrawing off = stationDrawing(QStringLiteral("QC3CC"), {-50, 1300}, {500, 400}, japan, 800, 200);
    QCOMPARE(off.kind, StationCase::OffPicture);
    QVERIFY(!off.dot && !off.checkOverlap);
    QCOMPARE(off.label, QStringLiteral(" To QC3CC  800 km   200° "));
    QCOMPARE(off.line.p1(), QPointF(500, 400));
    QVERIFY(std::fabs(off.line.p2().x() - 465.8) < 0.05);
    QVERIFY(std::fabs(off.line.p2().y() - 494.0) < 0.05);
    const QPointF at = labelPosition(off, {-50, 1300}, {500, 400}, {100, 16});
    QVERIFY(std::fabs(at.x() - (off.line.p2().x() - 50 - 2)) < 0.01);
    QVERIFY(std::fabs(at.y() - (off.line.p2().y() + 2)) < 0.01);  // end not above the own point
}

void TestMapLogic::ownLabel()
{
    const QSizeF pic(100, 100);
    QVERIFY(ownLabelPosition({0, 50}, pic, {20, 10}));
    QVERIFY(!ownMarkerShown({0, 50}, pic));
    QVERIFY(ownMarkerShown({1, 50}, pic));
    QVERIFY(!ownLabelPosition({101, 50}, pic, {20, 10}));
    QCOMPARE(*ownLabelPosition({50, 50}, pic, {20, 10}), QPointF(24, 45));
}

void TestMapLogic::unoverlap()
{
    // An earlier label whose point lies further left: the new one moves right of its point.
    QVector<PlacedLabel> a = {{QRectF(100, 100, 60, 16), 170, true}, {QRectF(120, 105, 60, 16), 200, true}};
    UnoverlapLabel(a, 1);
    QCOMPARE(a[1].rect.left(), 207.0);
    QCOMPARE(a[0].rect.left(), 100.0);

    // The earlier point further right and its label narrow: the earlier one moves.
    QVector<PlacedLabel> b = {{QRectF(100, 100, 60, 16), 300, true}, {QRectF(120, 105, 60, 16), 200, true}};
    UnoverlapLabel(b, 1);
    QCOMPARE(b[0].rect.left(), 307.0);
    QCOMPARE(b[1].rect.left(), 120.0);

    // ... but a label 100 wide or wider stays.
    QVector<PlacedLabel> c = {{QRectF(100, 100, 100, 16), 300, true}, {QRectF(120, 105, 60, 16), 200, true}};
    UnoverlapLabel(c, 1);
    QCOMPARE(c[0].rect.left(), 100.0);
    QCOMPARE(c[1].rect.left(), 120.0);

    // Touching edges do not overlap; a label that was not drawn takes no part.
    QVector<PlacedLabel> d = {{QRectF(100, 100, 20, 16), 50, true}, {QRectF(120, 100, 20, 16), 200, true},
                              {QRectF(120, 100, 20, 16), 10, false}};
    UnoverlapLabel(d, 1);
    QCOMPARE(d[1].rect.left(), 120.0);
}

void TestMapLogic::placerMatchesOnePass_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("likeTheMap");
    QTest::newRow("crowded, 1") << 1u << 600 << false;
    QTest::newRow("crowded, 2") << 2u << 600 << false;
    QTest::newRow("crowded, 3") << 3u << 600 << false;
    QTest::newRow("20,000 stations on the World map") << 4u << 20000 << true;
}

void TestMapLogic::placerMatchesOnePass()
{
    // Crowded labels, some off the picture's edges, some left out, some not
    // making way, a few wide: the grid must find every overlap the pass over
    // all labels finds, in the same order, and after a label moved too. Like
    // the map: each label left of its point on a picture of the World map's
    // size, so that most labels meet dozens of others and move.
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(bool, likeTheMap);
    QRandomGenerator rng(seed);
    QVector<PlacedLabel> pass;
    QVector<double> startLeft;
    LabelPlacer placer;
    for (int k = 0; k < count; ++k) {
        PlacedLabel label;
        bool makeWay = false;
        if (likeTheMap) {
            const int x = rng.bounded(2797), y = rng.bounded(1412);
            const bool wide = rng.bounded(50) == 0;  // a station off the picture: distance and bearing
            const double w = wide ? 140 + rng.bounded(30) : 40 + rng.bounded(30);
            label = {QRectF(x - w - 7, y - 8, w, 16), x, rng.bounded(100) != 0};
            makeWay = !wide && k > 0;
        } else {
            const double w = rng.bounded(8) == 0 ? 100 + rng.bounded(200) : 20 + rng.bounded(100);
            const QRectF r(rng.bounded(900.0) - 100, rng.bounded(500.0) - 50, w, 14 + rng.bounded(4));
            label = {r, int(r.left() + w + rng.bounded(20)), rng.bounded(10) != 0};
            makeWay = rng.bounded(5) != 0 && k > 0;
        }
        pass.append(label);
        startLeft.append(label.rect.left());
        if (makeWay)
            UnoverlapLabel(pass, k);
        placer.place(k, label, makeWay);
    }
    QCOMPARE(placer.labels().size(), pass.size());
    int moved = 0;
    for (int k = 0; k < pass.size(); ++k) {
        QCOMPARE(placer.labels()[k].rect, pass[k].rect);
        moved += pass[k].rect.left() != startLeft[k] ? 1 : 0;
    }
    QVERIFY2(moved > count / 10, qPrintable(QString::number(moved)));  // the rule is brought in
}

QTEST_GUILESS_MAIN(TestMapLogic)
#include "test_maplogic.moc"
