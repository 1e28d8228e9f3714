#pragma once
// Where a latitude and longitude lands on each of the nine map pictures, the
// inverse of that (used by the tool that draws the pictures, so picture and
// placement cannot drift apart), and distance and bearing on the ellipsoid.
// Latitudes are positive north, longitudes positive east, in decimal degrees.

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

namespace maps {

// The nine map names, in the order of the Maps folder's listing.
QStringList mapNames();
// True when `name` (compared exactly, after trimming) has a projection.
bool hasProjection(const QString &name);

// Rounds half to even, as every map position is rounded.
double roundHalfEven(double v);

// The step correction of the North America map (d: whole degrees from 95 W).
int NorthAmericaCorrection(int d);

// Robinson table: latitude, parallel length, distance from the equator,
// pixel correction of the world map; 19 rows, 5 degrees apart.
struct RobinsonRow {
    float lat, length, distance, correction;
};
const RobinsonRow *LoadRobinsonTable();
constexpr int kRobinsonRows = 19;

// The projected pixel of the map, rounded; none when the map has no
// projection, the point has none (world map at 90 degrees) or the result
// is not a finite 32-bit number.
std::optional<QPoint> ProjectToMap(const QString &mapName, float latitude, float longitude);
// The same before rounding.
std::optional<QPointF> projectExact(const QString &mapName, float latitude, float longitude);

// The projection the picture is drawn with: ProjectToMap's before rounding,
// except that the world map interpolates each band by the exact latitude
// (so the picture does not tear every degree). Double precision throughout.
std::optional<QPointF> projectPicture(const QString &mapName, double latitude, double longitude);
// Its inverse: the latitude (x) and longitude (y) of a picture position;
// none outside the projection's range (world map: outside -170..190).
std::optional<QPointF> unprojectPicture(const QString &mapName, double x, double y);

struct DistanceResult {
    int km = 0;
    int bearing = 0;  // whole degrees, 0..359, clockwise from north
};
DistanceResult DistanceBearing(double lat1, double lon1, double lat2, double lon2);

} // namespace maps
