#include "digisites/mapcanvas.h"
#include "digisites/maplogic.h"
#include "digisites/mapwindow.h"
#include "digisites/projection.h"
#include "services/appstate.h"
#include "services/flow.h"
#include "widgets/unicontrols.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <cmath>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace maps;

namespace {

struct Fixture {
    QTemporaryDir data;
    AppState st;
    QStringList rx;
    QStringList messages;
    QList<QImage> pastes;
    QString storePath;
    QWidget *mainWindow = nullptr;

    Fixture()
    {
        st.DataFolder = data.path();
        st.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        st.LangText = QStringList(179, QString());
        st.LangText[58] = QStringLiteral("Paste to TX");
        st.LangText[80] = QStringLiteral("Please enter your position");
        st.LangText[83] = QStringLiteral("Double-click or Esc closes the map");
        st.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        st.settings.Latitude = QStringLiteral("52.0");
        st.settings.Longitude = QStringLiteral("5.0");
        storePath = data.filePath(QStringLiteral("store.ini"));
    }
    std::unique_ptr<QSettings> store() { return std::make_unique<QSettings>(storePath, QSettings::IniFormat); }
    MapHost host()
    {
        MapHost h;
        h.rxOkRows = [this] { return rx; };
        h.message = [this](const QString &text, const QString &title) { messages << title + QStringLiteral(": ") + text; };
        h.store = [this] { return store(); };
        h.pasteMap = [this](const QImage &img) { pastes << img; };
        if (mainWindow)
            h.mainWindow = [this] { return mainWindow; };
        return h;
    }
    // Opens the window as the menu does and waits until it is drawn on the
    // screen; null when it never shows.
    QPointer<MapWindow> open(QObject *filter = nullptr)
    {
        QPointer<MapWindow> w = new MapWindow(st, host());
        if (filter)
            w->installEventFilter(filter);
        w->startRedraw();
        const bool shown = QTest::qWaitFor([&] { return !w || w->isVisible(); }, 20000);
        if (!shown || !w || !QTest::qWaitForWindowExposed(w.data(), 20000)) {
            delete w.data();
            return nullptr;
        }
        return w;
    }
};

// The window's client area when it is first shown, before any window
// manager framed it.
struct ShownAt : QObject {
    QRect client;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && client.isNull())
            client = static_cast<QWidget *>(o)->geometry();
        return false;
    }
};

bool hasMark(const MapCanvas *c, Mark::Kind kind, QPointF at)
{
    for (const Mark &m : c->marks())
        if (m.kind == kind && QLineF(m.at, at).length() < 0.01)
            return true;
    return false;
}

const Mark *lineFrom(const MapCanvas *c, QPointF p1)
{
    for (const Mark &m : c->marks())
        if (m.kind == Mark::Line && QLineF(m.line.p1(), p1).length() < 0.01)
            return &m;
    return nullptr;
}

} // namespace

class TestMapWindow : public QObject {
    Q_OBJECT
private slots:
    void worldMapWithOwnStationAndOneOther();
    void japanMapWithOwnStationOffIt();
    void ownPositionTexts();
    void choicesAreStoredAndPanningIsBounded();
    void badRowsAndOddMapFolders();
    void pasteCapturesTheViewport();
    void aNewerChoiceReplacesADrawingUnderWay();
    void labelsKeepTheirPlacesAndTakeTheMouse_data();
    void labelsKeepTheirPlacesAndTakeTheMouse();
    void pointerOnTheMap();
    void canvasDrawnInPartsAsAWhole();
    void aRowThatArrivesShowsAsOnAFreshOpening();
    void everyOpeningFitsTheScreen();
};

void TestMapWindow::worldMapWithOwnStationAndOneOther()
{
    Fixture f;
    f.rx = {QStringLiteral("QA1AA\t\t40.7\t-74.0\tAnn"), QStringLiteral("QB2BB\t\t\t\tno position")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    QCOMPARE(w->mapRows().size(), 9);
    QCOMPARE(w->MapNumber(), 8);
    QCOMPARE(w->mapName(), QStringLiteral("World Map"));
    QCOMPARE(w->stationRows(), QStringList{"QA1AA*40.7*-74.0"});
    QCOMPARE(w->canvas()->size(), QSize(2797, 1412));
    // The default offsets, as far as the map's size allows.
    QCOMPARE(w->canvas()->x(), clampOffset(-303, w->viewport()->width(), 2797));
    QCOMPARE(w->canvas()->y(), clampOffset(-78, w->viewport()->height(), 1412));
    QCOMPARE(w->ownPoint(), QPoint(1364, 258));
    QVERIFY(hasMark(w->canvas(), Mark::Dot, {1364, 258}));
    QVERIFY(hasMark(w->canvas(), Mark::Circle, {1364, 258}));
    QVERIFY(w->ownLabel()->isVisible());
    QCOMPARE(w->ownLabel()->text(), QStringLiteral(" QQ9QQ "));
    QCOMPARE(w->ownLabel()->geometry().right() + 1, 1364 - 6);
    QVERIFY(hasMark(w->canvas(), Mark::Dot, {805, 360}));
    const Mark *line = lineFrom(w->canvas(), {1364, 258});
    QVERIFY(line);
    QCOMPARE(line->line.p2(), QPointF(805, 360));
    QCOMPARE(w->stationLabels().size(), 1);
    QCOMPARE(w->stationLabels()[0].text, QStringLiteral(" QA1AA  "));
    QCOMPARE(w->stationLabels()[0].rect.right() + 1, 805 - 7);
    QVERIFY(w->stationLabels()[0].shown);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QTRY_VERIFY(!w);
}

void TestMapWindow::japanMapWithOwnStationOffIt()
{
    Fixture f;
    f.store()->setValue(QStringLiteral("Map/Number"), QStringLiteral("3"));
    f.rx = {QStringLiteral("QB2BB\t\t35.7\t139.7\tBob"), QStringLiteral("QC3CC\t\t-33.9\t151.2\tCat")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    QCOMPARE(w->mapName(), QStringLiteral("Japan Map"));
    QVERIFY(!w->ownLabel()->isVisible());
    QVERIFY(!hasMark(w->canvas(), Mark::Dot, QPointF(w->ownPoint())));
    QVERIFY(hasMark(w->canvas(), Mark::Dot, {658, 690}));
    const Mark *line = lineFrom(w->canvas(), {658, 690});
    QVERIFY(line);
    QCOMPARE(line->width, 3);
    QVERIFY(std::fabs(line->line.length() - 100) < 0.01);
    QVERIFY(std::fabs(line->line.p2().x() - 600.6) < 0.05 && std::fabs(line->line.p2().y() - 771.9) < 0.05);
    QCOMPARE(w->stationLabels()[0].text, QStringLiteral(" QB2BB  9340 km   35° "));
    // A station off the picture: its line starts at the own point.
    QVERIFY(w->stationLabels()[1].text.startsWith(QStringLiteral(" To QC3CC  ")));
    QVERIFY(lineFrom(w->canvas(), QPointF(w->ownPoint())));
    // A double-click on a station label closes the window.
    QTest::mouseDClick(w->canvas(), Qt::LeftButton, {}, w->stationLabels()[0].rect.center());
    QTRY_VERIFY(!w);
}

void TestMapWindow::ownPositionTexts()
{
    {
        Fixture f;
        f.st.settings.Latitude = QStringLiteral("52,35");
        f.st.settings.Longitude = QStringLiteral("5.0E");
        QPointer<MapWindow> w = f.open();
        QVERIFY(w);
        QCOMPARE(w->OwnLat(), 52.35);
        QCOMPARE(w->OwnLon(), 5.0);
        w->close();
    }
    {
        Fixture f;
        f.st.settings.Latitude = QStringLiteral("95");
        QPointer<MapWindow> w = f.open();
        QVERIFY(w);
        QCOMPARE(w->OwnLat(), 89.0);
        w->close();
    }
    {
        // No own position: the message, then the window closes.
        Fixture f;
        f.st.settings.Latitude.clear();
        QPointer<MapWindow> w = new MapWindow(f.st, f.host());
        w->startRedraw();
        QTRY_VERIFY(!w);
        QCOMPARE(f.messages, QStringList{"Digi-Sites: Please enter your position"});
    }
}

void TestMapWindow::choicesAreStoredAndPanningIsBounded()
{
    Fixture f;
    f.store()->setValue(QStringLiteral("Map/Number"), QStringLiteral("2"));  // Europe, 1600 x 1300
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    QCOMPARE(w->mapName(), QStringLiteral("Europe Map"));
    QVERIFY(w->panVertical());
    QCOMPARE(w->canvas()->y(), clampOffset(-294, w->viewport()->height(), 1300));
    const int far = w->viewport()->height() - 1300;
    // Drag from the top edge: the first move only takes the origin.
    w->dragTo(Qt::NoButton, {100, 500});
    const int y0 = w->canvas()->y();
    w->pressAt({100, 500});
    w->dragTo(Qt::LeftButton, {100, 500.0 - y0});  // to offset 0: allowed
    QCOMPARE(w->canvas()->y(), 0);
    w->pressAt({100, 500});
    w->dragTo(Qt::LeftButton, {100, 501});  // to offset 1: refused
    QCOMPARE(w->canvas()->y(), 0);
    w->pressAt({100, 500});
    w->dragTo(Qt::LeftButton, {100, 500.0 + far});  // exactly viewport - picture: refused
    QCOMPARE(w->canvas()->y(), 0);
    w->pressAt({100, 500});
    w->dragTo(Qt::LeftButton, {100, 500.0 + far + 1});
    QCOMPARE(w->canvas()->y(), far + 1);
    // Another map and back keeps each map's own offsets while the window is open.
    // Each choice redraws a moment later: wait for the other map's picture.
    const QSize europe = w->canvas()->size();
    w->lstMaps_Click(3);
    QCOMPARE(w->mapName(), QStringLiteral("Japan Map"));
    QTRY_VERIFY_WITH_TIMEOUT(w->canvas()->size() != europe, 20000);
    w->lstMaps_Click(2);
    QTRY_COMPARE_WITH_TIMEOUT(w->canvas()->size(), europe, 20000);
    QCOMPARE(w->canvas()->y(), far + 1);
    w->close();
    QTRY_VERIFY(!w);
    auto store = f.store();
    QCOMPARE(store->value(QStringLiteral("Map/Number")).toString(), QStringLiteral("2"));
    QCOMPARE(store->value(QStringLiteral("Maptop/2")).toString(), QString::number(far + 1));
    QCOMPARE(store->value(QStringLiteral("MapLeft/8")).toString(), QStringLiteral("-303"));
    QVERIFY(store->contains(QStringLiteral("Maptop/8")));
}

void TestMapWindow::badRowsAndOddMapFolders()
{
    Fixture f;
    f.rx = {QStringLiteral("QA1AA\t\tabc\t5\tAnn"), QStringLiteral("QA1AA\t\t95\t-200\tAnn"), QStringLiteral("QX"),
            QStringLiteral("QE5EE\t\t1e30\t1e30\tEve"), QStringLiteral("QD4DD\t\t40.7\t-74.0\tDan")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    QCOMPARE(w->stationLabels().size(), 4);
    int shown = 0;
    for (const MapLabel &l : w->stationLabels())
        shown += l.shown ? 1 : 0;
    QCOMPARE(shown, 1);
    w->close();

    // Only files named "... Map" count; their picture is "<row>.jpg".
    Fixture g;
    g.st.ProgramFolder = g.data.filePath(QStringLiteral("program"));
    QDir().mkpath(g.data.filePath(QStringLiteral("Maps")));
    for (const char *name : {"Mapping.jpg", "X Map.png", "Y Map.JPG"}) {
        QFile file(g.data.filePath(QStringLiteral("Maps/") + QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write("not a picture");
    }
    g.store()->setValue(QStringLiteral("Map/Number"), QStringLiteral("42"));
    g.rx = {QStringLiteral("QD4DD\t\t40.7\t-74.0\tDan")};
    QPointer<MapWindow> m = g.open();
    QVERIFY(m);
    QCOMPARE(m->mapRows(), (QStringList{"  X Map.png  ", "  Y Map.JPG  "}));
    QCOMPARE(m->MapNumber(), 0);
    QCOMPARE(m->stationLabels().size(), 0);
    QVERIFY(m->canvas()->marks().isEmpty());
    m->close();

    // No map at all: an empty window that still closes and stores.
    Fixture h;
    h.st.ProgramFolder = h.data.filePath(QStringLiteral("none"));
    QPointer<MapWindow> n = new MapWindow(h.st, h.host());
    QCOMPARE(n->mapRows().size(), 0);
    n->close();
    QTRY_VERIFY(!n);
}

void TestMapWindow::pasteCapturesTheViewport()
{
    Fixture f;
    f.rx = {QStringLiteral("QA1AA\t\t40.7\t-74.0\tAnn")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    w->pasteWaitMs = 20;
    QVERIFY(w->pasteLink()->isVisibleTo(w));
    const QSize expected(w->viewport()->width(), w->height() - 2 * w->menuBarHeight());
    // The pause runs on the event loop: the press returns at once, and a
    // second press during it is ignored.
    w->lblPaste_MouseDown();
    QVERIFY(w && w->isVisible());
    QCOMPARE(f.pastes.size(), 0);
    w->lblPaste_MouseDown();
    QTRY_VERIFY(!w);
    QCOMPARE(f.pastes.size(), 1);
    QCOMPARE(f.pastes[0].size(), expected);

    // Closed during the pause: nothing is pasted, also once the pause is over.
    QPointer<MapWindow> v = f.open();
    QVERIFY(v);
    v->pasteWaitMs = 300;
    v->lblPaste_MouseDown();
    v->close();
    QTRY_VERIFY(!v);
    QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 20000);
    QCOMPARE(f.pastes.size(), 1);
}

// A map chosen while the previous choice's picture is still being decoded
// is the one drawn; the earlier drawing is dropped unfinished.
void TestMapWindow::aNewerChoiceReplacesADrawingUnderWay()
{
    Fixture f;
    f.rx = {QStringLiteral("QA1AA\t\t40.7\t-74.0\tAnn")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    const int drawn = w->drawings();
    w->lstMaps_Click(3);   // Japan
    w->Timer2_Timer();
    w->lstMaps_Click(2);   // Europe, 1600 x 1300
    w->Timer2_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 20000);
    QCOMPARE(w->drawings(), drawn + 1);
    QCOMPARE(w->mapName(), QStringLiteral("Europe Map"));
    QCOMPARE(w->canvas()->size(), QSize(1600, 1300));
    w->close();
    QTRY_VERIFY(!w);
}

void TestMapWindow::labelsKeepTheirPlacesAndTakeTheMouse_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("tryTheMouse");
    QTest::addColumn<int>("labelCount");
    // One label per RX-OK row that has a latitude, shown or not. Stations
    // close together around the own one, so that labels make way for each
    // other, one far off and one without a position (no label).
    QStringList near;
    for (int i = 0; i < 40; ++i)
        near << QStringLiteral("Q%1%2X\t\t%3\t%4\tOp").arg(QChar(u'A' + i % 26)).arg(i).arg(47.0 + (i % 8) * 0.9).arg(-2.0 + (i / 8) * 3.1);
    near << QStringLiteral("QZ9ZZ\t\t-33.9\t151.2\tFar") << QStringLiteral("QY8YY\t\t\t\tnone");
    QTest::newRow("close together") << near << true << 41;
    // As many stations as a long day brings, over the whole map: labels
    // cover it several times over.
    QRandomGenerator rng(1234);
    QStringList world;
    for (int i = 0; i < 20000; ++i)
        world << QStringLiteral("Q%1%2%3\t\t%4\t%5\tOp")
                     .arg(QChar(u'A' + i % 26)).arg(i % 10).arg(i)
                     .arg(rng.bounded(150.0) - 60.0, 0, 'f', 2).arg(rng.bounded(360.0) - 180.0, 0, 'f', 2);
    QTest::newRow("20,000 over the world") << world << false << 20000;
}

void TestMapWindow::labelsKeepTheirPlacesAndTakeTheMouse()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, tryTheMouse);
    QFETCH(int, labelCount);
    Fixture f;
    f.rx = rows;
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    QCOMPARE(w->mapName(), QStringLiteral("World Map"));
    const QVector<MapLabel> labels = w->stationLabels();
    QCOMPARE(labels.size(), labelCount);
    QCOMPARE(w->stationRows().size(), labelCount);

    // The reference: each label measured by a label widget of its own in the
    // map's label font, placed and made way for in turn.
    UniLabel probe(w->canvas());
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    probe.setFont(font);
    QVector<PlacedLabel> placed(labels.size());
    QStringList texts;
    const QPoint own = w->ownPoint();
    int moved = 0;
    for (int k = 0; k < labels.size(); ++k) {
        const auto s = parseStationRow(w->stationRows().at(k));
        QVERIFY(s);
        const auto at = ProjectToMap(w->mapName(), float(s->lat), float(s->lon));
        if (!at) {  // left out, its label hidden
            texts << QString();
            continue;
        }
        const DistanceResult d = DistanceBearing(float(w->OwnLat()), float(w->OwnLon()), float(s->lat), float(s->lon));
        const StationDrawing drawing = stationDrawing(s->call, *at, own, w->canvas()->size(), d.km, d.bearing);
        probe.setText(drawing.label);
        probe.adjustSize();
        const QPointF pos = labelPosition(drawing, *at, own, probe.size());
        placed[k] = PlacedLabel{QRectF(pos, QSizeF(probe.size())), at->x(), true};
        if (drawing.checkOverlap && k > 0)
            UnoverlapLabel(placed, k);
        moved += placed[k].rect.topLeft() != pos ? 1 : 0;
        texts << drawing.label;
    }
    QVERIFY(moved > 0);  // the fixture does bring the overlap rule in
    for (int k = 0; k < labels.size(); ++k) {
        const QRect want(QPoint(int(std::lround(placed[k].rect.left())), int(std::lround(placed[k].rect.top()))),
                         placed[k].rect.size().toSize());
        QCOMPARE(labels[k].text, texts[k]);
        QCOMPARE(labels[k].rect, want);
        QCOMPARE(labels[k].shown, placed[k].drawn);
    }

    // Drawn on the map in the label colour.
    const QImage drawn = w->canvas()->grab().toImage();
    const QRect last = labels.last().rect;
    QCOMPARE(drawn.pixelColor(last.topLeft() + QPoint(1, 1)), QColor(0, 255, 0));
    if (!tryTheMouse) {
        w->close();
        return;
    }

    // A label takes the mouse: a drag that starts on it leaves the map where
    // it is; one that starts on the open map pans it.
    QVERIFY(w->panHorizontal());
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), w->canvas()->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w->canvas(), &e);
    };
    const QPoint onLabel = last.center();
    QCOMPARE(w->canvas()->labelAt(onLabel), int(labels.size() - 1));
    const int x0 = w->canvas()->x();
    const QPoint open(onLabel.x(), onLabel.y() - 200);
    QCOMPARE(w->canvas()->labelAt(open), -1);
    send(QEvent::MouseMove, open, Qt::NoButton);
    send(QEvent::MouseButtonPress, onLabel, Qt::LeftButton);
    send(QEvent::MouseMove, onLabel + QPoint(30, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, onLabel + QPoint(30, 0), Qt::NoButton);
    QCOMPARE(w->canvas()->x(), x0);
    send(QEvent::MouseButtonPress, open, Qt::LeftButton);
    send(QEvent::MouseMove, open + QPoint(30, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, open + QPoint(30, 0), Qt::NoButton);
    QVERIFY(w->canvas()->x() != x0);
    w->close();
}

// The pointer as the user moves it: events go to the window and reach
// whatever lies under the pointer there.
void TestMapWindow::pointerOnTheMap()
{
    Fixture f;
    f.rx = {QStringLiteral("QA1AA\t\t40.7\t-74.0\tAnn")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    QWindow *win = w->windowHandle();
    QVERIFY(win);
    const auto at = [&](QPointF mapPoint) { return w->canvas()->mapTo(w.data(), mapPoint.toPoint()); };
    QVERIFY(w->panHorizontal());
    // A drag that starts on open map (the lower left corner of the view, far
    // from every station) pans the map with the pointer.
    const QPoint start = w->viewport()->mapTo(w.data(), QPoint(20, w->viewport()->height() - 20));
    const QPoint before = w->canvas()->pos();
    QTest::mouseMove(win, start);
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(win, start + QPoint(15, 0));
    QTest::mouseMove(win, start + QPoint(30, 0));
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
    QCOMPARE(w->canvas()->pos(), before + QPoint(30, 0));
    // Moving without a button pans nothing.
    QTest::mouseMove(win, start + QPoint(60, 0));
    QCOMPARE(w->canvas()->pos(), before + QPoint(30, 0));

    // A double-click on the station's label (left of its dot at 805, 360)
    // closes the map and keeps the panned offset.
    const QPoint label = at({805 - 12, 360});
    QVERIFY(w->viewport()->geometry().contains(label));
    QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, label);
    QTRY_VERIFY(!w);
    QCOMPARE(f.store()->value(QStringLiteral("MapLeft/8")).toString(), QString::number(before.x() + 30));
}

// The canvas draws what comes into sight part by part: parts join as the
// whole drawn at once, and a change shows at the next paint.
void TestMapWindow::canvasDrawnInPartsAsAWhole()
{
    QPixmap picture(400, 300);
    picture.fill(QColor(200, 210, 255));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    const auto fill = [&](MapCanvas &c) {
        c.setPicture(picture);
        // Lines across every part's edge, some steep, some shallow, and
        // ends near the edges.
        for (int i = 0; i < 24; ++i)
            c.addMark({Mark::Line, QLineF(200, 150, 10 + i * 16.5, i % 2 ? 3 : 297), {}, 3 + i % 2});
        c.addMark({Mark::Line, QLineF(-50, 101, 450, 99), {}, 4});
        c.addMark({Mark::Dot, {}, QPointF(200, 150), 4});
        c.addMark({Mark::Circle, {}, QPointF(199, 101), 4});
        c.setLabels({{QStringLiteral(" QA1AA 700 km "), QRect(180, 90, 90, 16), true},
                     {QStringLiteral(" hidden "), QRect(20, 20, 60, 16), false}},
                    font);
    };
    MapCanvas whole(nullptr), parts(nullptr);
    fill(whole);
    fill(parts);
    const QImage reference = whole.grab().toImage();
    // Strips as a pan brings them, across the lines and the label.
    for (const QRect &r : {QRect(0, 0, 190, 300), QRect(190, 0, 7, 120), QRect(190, 120, 210, 180),
                           QRect(197, 0, 203, 95), QRect(197, 95, 203, 25)})
        parts.grab(r);
    // Each part cuts the lines at its own edges, so the smoothed edges of a
    // line may differ by a shade, never more.
    const QImage got = parts.grab().toImage();
    QCOMPARE(got.size(), reference.size());
    int worst = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QColor a = got.pixelColor(x, y), b = reference.pixelColor(x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    QVERIFY2(worst <= 8, qPrintable(QString::number(worst)));
    QCOMPARE(reference.pixelColor(QPoint(182, 92)), QColor(0, 255, 0));
    QVERIFY(reference.pixelColor(QPoint(30, 28)) != QColor(0, 255, 0));

    // A change after the layer was drawn: the new mark and labels show,
    // and the old ones are gone.
    parts.clearMarks();
    parts.setLabels({{QStringLiteral(" QB2BB "), QRect(10, 250, 50, 16), true}}, font);
    const QImage changed = parts.grab().toImage();
    QCOMPARE(changed.pixelColor(QPoint(200, 150)), QColor(200, 210, 255));
    QCOMPARE(changed.pixelColor(QPoint(182, 92)), QColor(200, 210, 255));
    QCOMPARE(changed.pixelColor(QPoint(12, 252)), QColor(0, 255, 0));
    parts.addMark({Mark::Dot, {}, QPointF(300, 50), 4});
    QCOMPARE(parts.grab(QRect(290, 40, 20, 20)).toImage().pixelColor(QPoint(10, 10)), QColor(0, 125, 0));
}

// A station that confirms while the map is open shows at the next map
// command: the window then looks, pixel for pixel, as a fresh opening with
// the same rows does. The pixels, not the mark list: a drawing kept from
// before the row came would show the old map.
void TestMapWindow::aRowThatArrivesShowsAsOnAFreshOpening()
{
    Fixture f;
    f.rx = {QStringLiteral("QA1AA\t\t40.7\t-74.0\tAnn")};
    QPointer<MapWindow> w = f.open();
    QVERIFY(w);
    const QImage before = w->grab().toImage();
    f.rx << QStringLiteral("QB2BB\t\t45.5\t-73.6\tBob");
    w->startRedraw();
    QTRY_COMPARE(w->stationLabels().size(), 2);
    const QImage after = w->grab().toImage();
    QVERIFY(after != before);
    w->close();
    QTRY_VERIFY(!w);

    QPointer<MapWindow> fresh = f.open();
    QVERIFY(fresh);
    const QImage reference = fresh->grab().toImage();
    QCOMPARE(after.size(), reference.size());
    int differ = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            differ += after.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
    QCOMPARE(differ, 0);
    fresh->close();
}

// Every map, opened first and after another one, lies with its frame on the
// available area of the main window's screen, the main window framed.
void TestMapWindow::everyOpeningFitsTheScreen()
{
    QWidget main;
    main.resize(400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main, 20000));
    QTRY_VERIFY(main.frameGeometry() != main.geometry());
    const QRect area = main.screen()->availableGeometry();
    const QRect mainFrame = main.frameGeometry(), mainClient = main.geometry();
    const QMargins frame(mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
                         mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom());
    const auto fits = [&](MapWindow *w, const char *when) {
        QTRY_VERIFY2_WITH_TIMEOUT(w->frameGeometry() != w->geometry(), when, 20000);
        QVERIFY2(area.contains(w->frameGeometry()),
                 qPrintable(QStringLiteral("%1 %2: frame %3,%4 %5 x %6 on %7 x %8")
                                .arg(w->mapName(), QString::fromLatin1(when))
                                .arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())
                                .arg(area.width()).arg(area.height())));
    };
    int maps = 0;
    for (int row = 0; row == 0 || row < maps; ++row) {
        Fixture f;
        f.mainWindow = &main;
        f.store()->setValue(QStringLiteral("Map/Number"), QString::number(row));
        ShownAt shown;
        QPointer<MapWindow> w = f.open(&shown);
        QVERIFY(w);
        maps = w->mapList()->count();
        QCOMPARE(w->MapNumber(), row);
        // Where it was asked to go, before a window manager framed it (a
        // slow one frames it only after the window has shown).
        const QRect asked = shown.client.marginsAdded(frame);
        QVERIFY2(area.contains(asked), qPrintable(QStringLiteral("%1: asked for %2,%3 %4 x %5")
                                                      .arg(w->mapName()).arg(asked.x()).arg(asked.y())
                                                      .arg(asked.width()).arg(asked.height())));
        fits(w, "first opening");
        if (QTest::currentTestFailed())
            return;
        const QSize before = w->canvas()->size();
        const int other = row == maps - 1 ? 0 : maps - 1;  // the World map, or another after it
        w->lstMaps_Click(other);
        QTRY_VERIFY_WITH_TIMEOUT(w->canvas()->size() != before, 20000);
        fits(w, "after a switch");
        if (QTest::currentTestFailed())
            return;
        w->close();
        QTRY_VERIFY(!w);
    }
    QVERIFY(maps >= 2);
}

QTEST_MAIN(TestMapWindow)
#include "test_mapwindow.moc"
