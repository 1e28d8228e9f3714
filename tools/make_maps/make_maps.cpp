// Draws one map picture from land/water grid and coastline polylines with
// the program's own projection functions, so that every latitude and
// longitude shows exactly where the map window plots it.
//
//   talvo-make-maps NAME WIDTH HEIGHT W/E/S/N INC land.i8 shore.txt borders.txt OUT.jpg
//
// land.i8: one byte per grid cell (1 land, 0 water), rows from the north-west
// corner, cells of INC degrees over the region W/E/S/N. The text files hold
// lon/lat polylines with ">" lines between segments.

#include "digisites/projection.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QColor kSea(168, 204, 232);
const QColor kLand(238, 229, 200);
const QColor kShore(70, 96, 122);
const QColor kBorder(150, 110, 110);
// The alpha of 110 lets land and sea show through the graticule, while the other colours are
// opaque.
const QColor kGrid(255, 255, 255, 110);
const QColor kOutside(255, 255, 255);

// Cells are stored row by row from the north-west corner, with w and n as the outer edges of the
// first cell. With w = -180, n = 90 and inc = 0.5, latitude 89.7 and longitude -179.2 fall in row
// 0, column 1.
struct Grid {
    double w = 0, e = 0, s = 0, n = 0, inc = 0;
    int cols = 0, rows = 0;
    QByteArray cells;
    // 1 land, 0 water, -1 outside the grid.
    int at(double lat, double lon) const
    {
        // One turn brings a longitude into a region that crosses 180: with W/E of -170/190, -175
        // is looked up as 185. In a narrow region such as -10/30, -20 becomes 340, is turned back
        // to -20, and so still counts as outside.
        if (lon < w)
            lon += 360;
        if (lon >= e)
            lon -= 360;
        // Floor, not a plain cast, because a cast would round -0.3 up to 0 and take a point just
        // west or north of the grid as its first cell.
        const int c = int(std::floor((lon - w) / inc));
        const int r = int(std::floor((n - lat) / inc));
        if (c < 0 || c >= cols || r < 0 || r >= rows)
            return -1;
        return cells.at(qsizetype(r) * cols + c) ? 1 : 0;
    }
};

using Polyline = std::vector<QPointF>;  // lon, lat

// A file that cannot be opened gives an empty list, so its lines are simply missing from the
// picture. Segments of fewer than two points are dropped, as there is nothing to draw between
// them.
std::vector<Polyline> readPolylines(const QString &path)
{
    std::vector<Polyline> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    Polyline cur;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('>'))) {
            if (cur.size() > 1)
                out.push_back(cur);
            cur.clear();
            continue;
        }
        // Blanks and commas both separate fields, and columns after the second are ignored. A
        // blank line yields no fields and does not end the segment.
        const QStringList f2 = line.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        if (f2.size() >= 2)
            cur.push_back(QPointF(f2[0].toDouble(), f2[1].toDouble()));
    }
    // The last segment has no ">" line after it, so it is stored here.
    if (cur.size() > 1)
        out.push_back(cur);
    return out;
}

// Projects a polyline, breaking it where it jumps across the picture (the
// world map's seam) or leaves the projection.
void drawPolyline(QPainter &p, const QString &map, const Polyline &line, double seamWest, double maxJump)
{
    QPainterPath path;
    bool open = false;
    QPointF last;
    double lastLon = 0;
    for (const QPointF &ll : line) {
        double lon = ll.x();
        if (lon < seamWest)
            lon += 360;
        // Polyline points hold longitude in x and latitude in y, but the projection takes latitude
        // first.
        const auto xy = maps::projectPicture(map, ll.y(), lon);
        // The jump tests apply only while a stretch is open, since last and lastLon mean nothing
        // before that. After a jump the new point is still good and starts the next stretch; a
        // point without a projection is skipped.
        if (!xy || (open && (std::fabs(lon - lastLon) > 180 || QLineF(last, *xy).length() > maxJump))) {
            open = false;
            if (!xy)
                continue;
        }
        if (!open)
            path.moveTo(*xy);
        else
            path.lineTo(*xy);
        open = true;
        last = *xy;
        lastLon = lon;
    }
    p.drawPath(path);
}

// Picks the smallest step that cuts the span into at most 12 parts: a span of 50 gives 25 parts at
// 2 but 10 at 5, so the step is 5. Spans over 360 fall back to 30.
double niceStep(double span)
{
    for (double s : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0})
        if (span / s <= 12)
            return s;
    return 30;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 10) {
        std::fprintf(stderr, "usage: talvo-make-maps NAME WIDTH HEIGHT W/E/S/N INC land.i8 shore.txt borders.txt OUT.jpg\n");
        return 2;
    }
    const QString map = a[1];
    const int width = a[2].toInt(), height = a[3].toInt();
    const QStringList r = a[4].split(QLatin1Char('/'));
    Grid g;
    g.w = r.value(0).toDouble();
    g.e = r.value(1).toDouble();
    g.s = r.value(2).toDouble();
    g.n = r.value(3).toDouble();
    g.inc = a[5].toDouble();
    // Rounded, because a quotient that should be whole may come out just below it and a cast would
    // lose a column.
    g.cols = int(std::lround((g.e - g.w) / g.inc));
    g.rows = int(std::lround((g.n - g.s) / g.inc));
    QFile landFile(a[6]);
    if (!maps::hasProjection(map) || width <= 0 || height <= 0 || !landFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bad map name, size or land grid\n");
        return 1;
    }
    g.cells = landFile.readAll();
    // Grid::at checks only cols and rows before it indexes, so the byte count must match them
    // exactly.
    if (g.cells.size() != qsizetype(g.cols) * g.rows) {
        std::fprintf(stderr, "land grid holds %lld cells, expected %d x %d\n", (long long)g.cells.size(), g.cols, g.rows);
        return 1;
    }

    // Fill: four samples a pixel, around the whole-number position that the
    // map window rounds to.
    QImage img(width, height, QImage::Format_RGB32);
    long long outside = 0;
    // The limits start inside out, so that the first sample that unprojects replaces them all.
    double latMin = 90, latMax = -90, lonMin = 400, lonMax = -400;
    static const double d[4][2] = {{-0.25, -0.25}, {0.25, -0.25}, {-0.25, 0.25}, {0.25, 0.25}};
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int rr = 0, gg = 0, bb = 0;
            for (const auto &o : d) {
                const auto geo = maps::unprojectPicture(map, x + o[0], y + o[1]);
                QColor c = kOutside;
                // The unprojected point carries latitude in x and longitude in y, the reverse of
                // the polylines. Samples outside the projection stay white.
                if (geo) {
                    const int land = g.at(geo->x(), geo->y());
                    if (land < 0)
                        ++outside;
                    // A sample the grid does not cover is painted as sea and shows up only in the
                    // percentage printed below.
                    c = land > 0 ? kLand : kSea;
                    latMin = std::min(latMin, geo->x());
                    latMax = std::max(latMax, geo->x());
                    lonMin = std::min(lonMin, geo->y());
                    lonMax = std::max(lonMax, geo->y());
                }
                rr += c.red();
                gg += c.green();
                bb += c.blue();
            }
            // Averaging softens the coast: two land and two sea samples give a red of (238 + 168)
            // / 2 = 203.
            row[x] = qRgb(rr / 4, gg / 4, bb / 4);
        }
    }
    std::fprintf(stderr, "%s: %.3f%% of samples outside the grid; picture spans lat %.2f..%.2f lon %.2f..%.2f\n",
                 qPrintable(map), 100.0 * outside / (4.0 * width * height), latMin, latMax, lonMin, lonMax);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const bool world = map == QLatin1String("World Map");
    // On the world map longitudes run from -170 to 190, so -175 is drawn at 185. The -400 lies
    // below any usual longitude and turns the shift off for the other maps.
    const double seamWest = world ? -170 : -400;
    const double maxJump = std::max(width, height) / 2.0;

    // Graticule over what the picture shows.
    const double step = niceStep(std::max(latMax - latMin, lonMax - lonMin));
    p.setPen(QPen(kGrid, 1.0));
    // The limits move outwards to whole steps, so that lines reach the picture's edges: latitudes
    // 41.3 to 52.8 with step 5 become 40 to 55.
    const double lat0 = std::max(-90.0, std::floor(latMin / step) * step);
    const double lat1 = std::min(90.0, std::ceil(latMax / step) * step);
    const double lon0 = std::floor(lonMin / step) * step, lon1 = std::ceil(lonMax / step) * step;
    // Each step is drawn as 50 short chords, so that curved meridians and parallels look smooth.
    const double fine = step / 50.0;
    // The small allowance keeps the last line when repeated adding overshoots lon1 by a rounding
    // error.
    for (double lon = lon0; lon <= lon1 + 1e-9; lon += step) {
        Polyline line;
        // Kept just off the poles, where some projections have no finite point.
        for (double lat = lat0; lat <= lat1 + 1e-9; lat += fine)
            line.push_back(QPointF(lon, std::clamp(lat, -89.999, 89.999)));
        drawPolyline(p, map, line, seamWest, maxJump);
    }
    for (double lat = lat0; lat <= lat1 + 1e-9; lat += step) {
        Polyline line;
        for (double lon = lon0; lon <= lon1 + 1e-9; lon += fine)
            line.push_back(QPointF(lon, std::clamp(lat, -89.999, 89.999)));
        drawPolyline(p, map, line, seamWest, maxJump);
    }

    // Borders go down first, so that the solid shore covers the dashes where the two run together.
    p.setPen(QPen(kBorder, 0.9, Qt::DashLine));
    for (const Polyline &line : readPolylines(a[8]))
        drawPolyline(p, map, line, seamWest, maxJump);
    p.setPen(QPen(kShore, 0.9));
    for (const Polyline &line : readPolylines(a[7]))
        drawPolyline(p, map, line, seamWest, maxJump);

    // The world map shows nothing west of 170 W or east of 190 E.
    if (world) {
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int y = 0; y < height; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < width; ++x) {
                int inside = 0;
                for (const auto &o : d)
                    inside += maps::unprojectPicture(map, x + o[0], y + o[1]) ? 1 : 0;
                // Only pixels with all four samples outside are whitened, which wipes lines that
                // strayed there and keeps the blended pixels along the edge.
                if (inside == 0)
                    row[x] = kOutside.rgb();
            }
        }
    }
    p.end();
    if (!img.save(a[9], "JPG", 88)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(a[9]));
        return 1;
    }
    return 0;
}
