// The RX-OK map of N stations on the world map, from the redraw's start to
// the window shown and painted, side by side with a plain reference: the
// same JPEG loaded and the same label texts drawn on it by one QPainter, then
// shown. Wall time of each, several rounds, medians and their ratio.
//
// Then the open map is dragged: the median time of one drag step with the
// repaint it brings, the goal being a frame (16 ms). Last, the labels of the
// same rows are placed alone, as the map places them, to show that placing
// grows no faster than the rows. The load average is printed before and
// after: on a shared machine the figures follow it.
//
// Goals on a 1920 x 1200 display: at most 2.5 x the reference at 5,000 rows
// and 3 x at 20,000.
//
//   map_bench [--rows 50,500,5000,20000] [--rounds R] [--screen]
//
// Without --screen it runs offscreen, the reference in a 1600 x 1000 window.
// With --screen it runs on the X display in DISPLAY at its full size, the
// reference window filling the screen's available area as the map does:
//
//   xvfb-run -s '-screen 0 1920x1200x24' bench/map_bench --screen
//
// Run from the build tree; the maps come from TALVO_ASSETS (default: the
// source tree's assets). MAP_BENCH_SHOT=prefix saves the first round's window
// as prefix-N.png; MAP_BENCH_PARTS=1 times placing and painting apart.

#include "digisites/maplogic.h"
#include "digisites/mapwindow.h"
#include "digisites/projection.h"
#include "services/appstate.h"

#include "benchtools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QStringList rxOkRows(int n)
{
    QRandomGenerator rng(1234);
    QStringList rows;
    for (int i = 0; i < n; ++i) {
        const double lat = rng.bounded(150.0) - 60.0, lon = rng.bounded(360.0) - 180.0;
        rows << QStringLiteral("Q%1%2%3\t\t%4\t%5\tOp").arg(QChar(u'A' + i % 26)).arg(i % 10).arg(i).arg(lat, 0, 'f', 2).arg(lon, 0, 'f', 2);
    }
    return rows;
}

double reference(const QString &jpeg, int n, QSize windowSize)
{
    QElapsedTimer t;
    t.start();
    QImage img(jpeg);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    {
        QPainter p(&img);
        p.setFont(f);
        const QFontMetrics fm(f);
        QRandomGenerator rng(1234);
        for (int i = 0; i < n; ++i) {
            const QString text = QStringLiteral(" Q%1%2%3  9340 km   35° ").arg(QChar(u'A' + i % 26)).arg(i % 10).arg(i);
            const QRect r(QPoint(int(rng.bounded(img.width())), int(rng.bounded(img.height()))),
                          fm.size(0, text));
            p.fillRect(r, QColor(0, 255, 0));
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    QLabel window;
    window.setPixmap(QPixmap::fromImage(img));
    window.resize(windowSize);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    return bench::msSince(t);
}

// The median and the longest time of one drag step of the open map and its
// repaint, over a path that pans the map back and forth.
std::pair<double, double> dragStep(maps::MapWindow &w)
{
    const QPointF start(400, 400);
    w.pressAt(start);
    w.dragTo(Qt::LeftButton, start); // arms the drag
    std::vector<double> steps;
    for (int i = 1; i <= 40; ++i) {
        const double d = 10.0 * (i <= 20 ? i : 40 - i);
        QElapsedTimer t;
        t.start();
        w.dragTo(Qt::LeftButton, start - QPointF(d, d / 2));
        w.repaint();
        steps.push_back(bench::msSince(t));
    }
    return {bench::median(steps), *std::max_element(steps.begin(), steps.end())};
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

// The labels of the rows placed as the World map places them, the label
// sizes measured beforehand: the median time of placing them all.
double placeLabels(const QStringList &rows, const maps::MapWindow &w, int rounds)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    const QFontMetrics fm(f);
    const QString map = QStringLiteral("World Map");
    const QPoint own = w.ownPoint();
    const QSizeF picture(w.canvas()->size());
    QVector<maps::PlacedLabel> labels;
    QVector<bool> makeWay;
    for (const QString &row : maps::stationRows(rows)) {
        const auto s = maps::parseStationRow(row);
        const auto at = s ? maps::ProjectToMap(map, float(s->lat), float(s->lon)) : std::nullopt;
        if (!at)
            continue;
        const maps::DistanceResult d = maps::DistanceBearing(float(w.OwnLat()), float(w.OwnLon()), float(s->lat), float(s->lon));
        const maps::StationDrawing drawing = maps::stationDrawing(s->call, *at, own, picture, d.km, d.bearing);
        const QSizeF size = fm.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, drawing.label).size();
        labels.append(maps::PlacedLabel{QRectF(maps::labelPosition(drawing, *at, own, size), size), at->x(), true});
        makeWay.append(drawing.checkOverlap);
    }
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        maps::LabelPlacer placer(int(labels.size()));
        for (int k = 0; k < labels.size(); ++k)
            placer.place(k, labels[k], makeWay[k] && k > 0);
        times.push_back(bench::msSince(t));
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QList<int> counts = {50, 500, 5000, 20000};
    int rounds = 5;
    bench::readSizes(argc, argv, "rows", counts, rounds);
    const bool onScreen = std::any_of(argv + 1, argv + argc, [](const char *a) { return qstrcmp(a, "--screen") == 0; });
    if (onScreen)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QSize refSize = onScreen ? QGuiApplication::primaryScreen()->availableGeometry().size() : QSize(1600, 1000);
    std::printf("%s, reference window %d x %d; load average %s\n", onScreen ? "X display" : "offscreen",
                refSize.width(), refSize.height(), loadAverage().constData());
    QString assets = qEnvironmentVariable("TALVO_ASSETS");
    if (assets.isEmpty())
        assets = QStringLiteral(TALVO_SOURCE_ASSETS);
    QTemporaryDir data;
    AppState state;
    state.DataFolder = data.path();
    state.ProgramFolder = assets;
    state.LangText = QStringList(179, QString());
    state.settings.OwnCallsign = QStringLiteral("QQ9QQ");
    state.settings.Latitude = QStringLiteral("52.0");
    state.settings.Longitude = QStringLiteral("5.0");
    const QString storePath = data.filePath(QStringLiteral("store.ini"));
    const QString jpeg = assets + QStringLiteral("/Maps/World Map.jpg");
    int failed = 0;
    for (const int n : counts) {
        const QStringList rows = rxOkRows(n);
        maps::MapHost host;
        host.rxOkRows = [&] { return rows; };
        host.store = [&] { return std::make_unique<QSettings>(storePath, QSettings::IniFormat); };
        std::vector<double> ref, map;
        std::pair<double, double> drag;
        double placing = 0;
        for (int r = 0; r < rounds; ++r) {
            ref.push_back(reference(jpeg, n, refSize));
            QElapsedTimer t;
            t.start();
            QPointer<maps::MapWindow> w = new maps::MapWindow(state, host);
            w->Timer2_Timer();   // the redraw the menu starts, without its timer's wait
            const double placed = bench::msSince(t);
            w->repaint();
            QCoreApplication::processEvents();
            map.push_back(bench::msSince(t));
            if (w && r == 0 && qEnvironmentVariableIsSet("MAP_BENCH_SHOT"))
                w->grab().save(qEnvironmentVariable("MAP_BENCH_SHOT") + QStringLiteral("-%1.png").arg(n));
            if (qEnvironmentVariableIsSet("MAP_BENCH_PARTS"))
                std::printf("  stations placed %.1f ms, window painted %.1f ms\n", placed, map.back() - placed);
            if (!w || w->mapName() != QStringLiteral("World Map") || w->stationLabels().size() != n)
                ++failed;
            else if (r == 0 && w->panHorizontal())
                drag = dragStep(*w);
            if (w && r == 0)
                placing = placeLabels(rows, *w, rounds);
            if (w)
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const double rf = bench::median(ref), m = bench::median(map);
        std::printf("%5d rows: reference %7.1f ms, RX-OK map %8.1f ms (%.2f x); medians of %d; drag step %.1f ms, "
                    "longest %.1f ms; labels placed alone %.1f ms (%.2f us a row)\n",
                    n, rf, m, rf > 0 ? m / rf : 0.0, rounds, drag.first, drag.second, placing,
                    n > 0 ? placing * 1000 / n : 0.0);
        std::fflush(stdout);
    }
    std::printf("load average %s\n", loadAverage().constData());
    return failed ? 1 : 0;
}
