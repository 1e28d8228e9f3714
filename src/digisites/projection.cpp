/*
 * Converts between geographic positions and pixels on the map pictures, and computes distance and
 * bearing between two positions. Six maps share one conic formula fed from a table, while the
 * Asia, N-Nederland and World maps have formulas of their own. ProjectToMap rounds what
 * projectExact yields, projectPicture does the same work in double precision without range checks
 * on the result, and unprojectPicture reverses the latter. Functions that take a map name trim it
 * and then compare it exactly; an unknown name gives an empty result. Nothing here keeps state
 * between calls.
 */
#include "projection.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace maps {

namespace {

// The map constants were fitted with this value of pi; keep it.
constexpr double kMapPi = 3.14159625;
constexpr double kDegToRad = kMapPi / 180.0;

// X = cx + R cos A, Y = cy + R sin A with
// A = a0 + aK (lon - lonRef) degrees and R = r0 + rK (lat - latRef) pixels.
struct Conic {
    // Must match a name in mapNames() exactly, as conicOf compares whole strings.
    const char *name;
    // The centre of the circles of latitude, outside the picture: above it for the northern maps,
    // where cy is negative, and below it for the southern ones. Pixel Y grows downwards.
    double cx, cy;
    double a0, aK, lonRef;
    // rK is negative on the northern maps because going north shortens the distance to the centre
    // above, and positive on the southern ones.
    double r0, rK, latRef;
    bool northAmerica;
};

constexpr Conic kConics[] = {
    {"North America Map", 666, -1400, 72.82, -0.578, -65, 1492, -25.27, 55, true},
    {"Australia Map", 648, 4500, 259.72, 0.467, 110, 3553, 35.62, -36, false},
    {"UK Map", 483, -4100, 86.255, -0.827, 0, 4412, -117, 57, false},
    {"Europe Map", 800, -850, 105, -0.745, 0, 1288, -33.12, 60, false},
    {"New Zealand Map", 520, 7500, 268.06, 0.6757, 170, 7088, 106, -38, false},
    {"Japan Map", 520, -4000, 90.37, -0.555, 136, 4450, -56.2, 40, false},
};

const QString kWorld = QStringLiteral("World Map");
const QString kAsia = QStringLiteral("Asia Map");
const QString kNederland = QStringLiteral("N-Nederland Map");

const Conic *conicOf(const QString &name)
{
    for (const Conic &c : kConics)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

constexpr RobinsonRow kRobinson[kRobinsonRows] = {
    {0, 1.0000f, 0.0000f, 0},   {5, 0.9986f, 0.0620f, 0},   {10, 0.9954f, 0.1240f, 0},
    {15, 0.9900f, 0.1860f, 1},  {20, 0.9822f, 0.2480f, 2},  {25, 0.9730f, 0.3100f, 2},
    {30, 0.9600f, 0.3720f, 3},  {35, 0.9427f, 0.4340f, 4},  {40, 0.9216f, 0.4958f, 5},
    {45, 0.8962f, 0.5571f, 7},  {50, 0.8679f, 0.6176f, 9},  {55, 0.8350f, 0.6769f, 11},
    {60, 0.7986f, 0.7346f, 13}, {65, 0.7597f, 0.7903f, 16}, {70, 0.7186f, 0.8435f, 19},
    {75, 0.6732f, 0.8936f, 22}, {80, 0.6213f, 0.9394f, 26}, {85, 0.5722f, 0.9761f, 30},
    {90, 0.5322f, 1.0000f, 35},
};

// The north-America correction for a longitude; none when the distance
// from 95 W does not fit a 16-bit whole number.
std::optional<int> northAmericaStep(double lon)
{
    // Written as a negated comparison below, the limit also rejects NaN. Longitude -80 gives 15,
    // hence a step of 3.
    const double d = roundHalfEven(std::fabs(lon + 95.0));
    if (!(d <= 32767.0))
        return std::nullopt;
    return NorthAmericaCorrection(int(d));
}

std::optional<QPointF> conicForward(const Conic &c, double lat, double lon)
{
    double r0 = c.r0;
    if (c.northAmerica) {
        const auto step = northAmericaStep(lon);
        if (!step)
            return std::nullopt;
        // A smaller radius pulls the point towards the centre, which on this map means upwards.
        r0 -= *step;
    }
    const double a = (c.a0 + c.aK * (lon - c.lonRef)) * kDegToRad;
    const double r = r0 + c.rK * (lat - c.latRef);
    return QPointF(c.cx + r * std::cos(a), c.cy + r * std::sin(a));
}

QPointF conicInverse(const Conic &c, double x, double y)
{
    // atan2 answers between -180 and 180 degrees, but the southern table rows use angles near 270.
    // For Australia, -100.28 has to become 259.72 before it can be compared with a0.
    double rad = std::atan2(y - c.cy, x - c.cx);
    // Northern maps lie around 90 degrees, southern ones around 270.
    if (c.a0 > 180 && rad < 0)
        rad += 2 * M_PI;
    const double a = rad / kDegToRad;
    // Longitude is solved first because the North America step, needed for the radius, depends on
    // it.
    const double lon = (a - c.a0) / c.aK + c.lonRef;
    double r0 = c.r0;
    if (c.northAmerica)
        r0 -= northAmericaStep(lon).value_or(0);
    const double r = std::hypot(x - c.cx, y - c.cy);
    const double lat = (r - r0) / c.rK + c.latRef;
    // Latitude goes into x and longitude into y, the order unprojectPicture returns.
    return {lat, lon};
}

double asiaY(double lat)
{
    // A negative base with a fractional exponent would give NaN, so the south raises -lat and
    // flips the sign. The curve mirrors around 932: latitude 10 gives about 797 and -10 about
    // 1067.
    return lat >= 0 ? 932 - 11.5 * lat - std::pow(lat, 1.3) : 932 - 11.5 * lat + std::pow(-lat, 1.3);
}

// World map: the band's lower row of |lat| (none at 90 or more).
int robinsonBand(double absLat)
{
    // Finds the first row above the latitude and steps back one. For 47 that is the row for 50, so
    // the result is index 9, the row for 45. Row 0 never matches a latitude of 0 or more.
    for (int row = 0; row < kRobinsonRows; ++row)
        if (kRobinson[row].lat > absLat)
            return row - 1;
    return -1;
}

QPointF worldFromBand(int i, double f, double lat, double lon)
{
    // i must be at most kRobinsonRows - 2, as the next row is read too. Example for latitude 47,
    // longitude 10 with f 0.4: p is 0.5813 and y 300.3; q is 0.8849 and x is 1322 + 67.7 + 7 =
    // 1396.7.
    const RobinsonRow &lo = kRobinson[i];
    const RobinsonRow &hi = kRobinson[i + 1];
    const double p = double(lo.distance) + (double(hi.distance) - double(lo.distance)) * f;
    const double y = lat >= 0 ? 706 - 698 * p : 706 + 698 * p;
    const double q = double(lo.length) - (double(lo.length) - double(hi.length)) * f;
    // West and east have different pixel scales, and the correction comes from the lower row
    // without interpolation. unprojectPicture has to mirror both choices.
    const double x = lon < 0 ? 1322 - (q * 1300 / 170) * std::fabs(lon) + lo.correction
                             : 1322 + (q * 1453 / 190) * lon + lo.correction;
    return {x, y};
}

bool fitsInt32(const QPointF &p)
{
    // Checked before a conversion to int, which is undefined for values out of range.
    const double lo = std::numeric_limits<qint32>::min();
    const double hi = std::numeric_limits<qint32>::max();
    return std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() >= lo && p.x() <= hi && p.y() >= lo
           && p.y() <= hi;
}

} // namespace

QStringList mapNames()
{
    return {QStringLiteral("Asia Map"),        QStringLiteral("Australia Map"),
            QStringLiteral("Europe Map"),      QStringLiteral("Japan Map"),
            QStringLiteral("N-Nederland Map"), QStringLiteral("New Zealand Map"),
            QStringLiteral("North America Map"), QStringLiteral("UK Map"),
            QStringLiteral("World Map")};
}

bool hasProjection(const QString &name)
{
    return mapNames().contains(name.trimmed());
}

double roundHalfEven(double v)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it; say so explicitly.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(old);
    return r;
}

int NorthAmericaCorrection(int d)
{
    // The upper limits are inclusive: 15 gives 3 and 16 gives 7. Above 35 the distance itself is
    // the step.
    if (d <= 9)
        return 0;
    if (d <= 15)
        return 3;
    if (d <= 20)
        return 7;
    if (d <= 25)
        return 10;
    if (d <= 35)
        return 15;
    return d;
}

const RobinsonRow *LoadRobinsonTable()
{
    // Nothing is loaded: this is a static table of kRobinsonRows entries that the caller must not
    // free.
    return kRobinson;
}

std::optional<QPointF> projectExact(const QString &mapName, float latitude, float longitude)
{
    const QString name = mapName.trimmed();
    const double lat = latitude;
    double lon = longitude;
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return std::nullopt;
    std::optional<QPointF> p;
    if (const Conic *c = conicOf(name)) {
        p = conicForward(*c, lat, lon);
    } else if (name == kAsia) {
        p = QPointF(130 + 13.72 * (lon - 40), asiaY(lat));
    } else if (name == kNederland) {
        p = QPointF(240.16 * (lon - 3.828) - 14, 595 - 386.36 * (lat - 52.184) - 11);
    } else if (name == kWorld) {
        // The world picture runs from -170 eastwards to 190, so -175 is drawn as 185 near the
        // right edge.
        if (lon < -170)
            lon += 360;
        // The fraction drops the decimals: 47.2 and 47.8 both give 2/5 and land on the same Y.
        const double absLat = std::fabs(lat);
        const int i = robinsonBand(absLat);
        if (i < 0)
            return std::nullopt;
        // The band is interpolated by whole degrees only.
        const double f = std::fmod(std::trunc(absLat), 5.0) / 5.0;
        p = worldFromBand(i, f, lat, lon);
    }
    if (!p || !fitsInt32(*p))
        return std::nullopt;
    return p;
}

std::optional<QPoint> ProjectToMap(const QString &mapName, float latitude, float longitude)
{
    const auto p = projectExact(mapName, latitude, longitude);
    if (!p)
        return std::nullopt;
    const double x = roundHalfEven(p->x());
    const double y = roundHalfEven(p->y());
    if (!fitsInt32(QPointF(x, y)))
        return std::nullopt;
    return QPoint(int(x), int(y));
}

std::optional<QPointF> projectPicture(const QString &mapName, double lat, double lon)
{
    const QString name = mapName.trimmed();
    if (name == kWorld) {
        if (lon < -170)
            lon += 360;
        // Latitudes beyond the pole are drawn at the pole. At 90 no band is found, so the last one
        // is used with f equal to 1, giving Y 8 in the north.
        const double absLat = std::min(std::fabs(lat), 90.0);
        int i = robinsonBand(absLat);
        if (i < 0)
            i = kRobinsonRows - 2;
        const double f = (absLat - kRobinson[i].lat) / 5.0;
        return worldFromBand(i, f, lat, lon);
    }
    if (const Conic *c = conicOf(name))
        return conicForward(*c, lat, lon);
    if (name == kAsia)
        return QPointF(130 + 13.72 * (lon - 40), asiaY(lat));
    if (name == kNederland)
        return QPointF(240.16 * (lon - 3.828) - 14, 595 - 386.36 * (lat - 52.184) - 11);
    return std::nullopt;
}

std::optional<QPointF> unprojectPicture(const QString &mapName, double x, double y)
{
    const QString name = mapName.trimmed();
    if (const Conic *c = conicOf(name))
        return conicInverse(*c, x, y);
    if (name == kNederland)
        return QPointF((595 - 11 - y) / 386.36 + 52.184, (x + 14) / 240.16 + 3.828);
    if (name == kAsia) {
        // Y falls steadily with latitude: Newton's method from the linear guess.
        double lat = (932 - y) / 14.0;
        for (int i = 0; i < 40; ++i) {
            // The derivative of asiaY. It is never above -11.5, so the division below cannot hit
            // zero.
            const double slope = -11.5 - 1.3 * std::pow(std::max(std::fabs(lat), 1e-9), 0.3);
            const double step = (asiaY(lat) - y) / slope;
            lat -= step;
            // Usually ends the loop long before the limit of 40 rounds.
            if (std::fabs(step) < 1e-12)
                break;
        }
        return QPointF(lat, (x - 130) / 13.72 + 40);
    }
    if (name == kWorld) {
        // Above Y 8 or below Y 1404 the position lies past a pole and has no latitude.
        const double p = std::fabs(706 - y) / 698.0;
        if (p > 1.0)
            return std::nullopt;
        int i = 0;
        // Stopping at the last band keeps i + 1 inside the table; a p of exactly 1 then gives f
        // equal to 1, latitude 90.
        while (i < kRobinsonRows - 2 && double(kRobinson[i + 1].distance) <= p)
            ++i;
        const double d0 = kRobinson[i].distance, d1 = kRobinson[i + 1].distance;
        const double f = (p - d0) / (d1 - d0);
        const double absLat = kRobinson[i].lat + 5.0 * f;
        const double lat = y <= 706 ? absLat : -absLat;
        const double q = double(kRobinson[i].length) - (double(kRobinson[i].length) - double(kRobinson[i + 1].length)) * f;
        // The lower row's correction is removed before the sign of dx chooses the western or
        // eastern scale.
        const double dx = x - 1322 - kRobinson[i].correction;
        const double lon = dx < 0 ? dx / (q * 1300 / 170) : dx / (q * 1453 / 190);
        if (lon < -170 || lon > 190)
            return std::nullopt;
        // Longitude is not wrapped back: a position near the right edge can return 185 rather than
        // -175.
        return QPointF(lat, lon);
    }
    return std::nullopt;
}

namespace {

constexpr double kPi = 3.14159265;

// The quadrant arc tangent with the routine's own pi.
double quadrantAtan(double y, double x)
{
    // Two zeros count as a quarter turn, unlike atan2; DistanceBearing meets this case for points
    // on the equator.
    if (y == 0 && x == 0)
        return kPi / 2;
    // Dividing the smaller magnitude by the larger keeps the ratio at 1 or below and avoids a zero
    // divisor.
    double t = std::fabs(y) > std::fabs(x) ? kPi / 2 - std::atan(std::fabs(x) / std::fabs(y))
                                           : std::atan(std::fabs(y) / std::fabs(x));
    if (x < 0)
        t = kPi - t;
    if (y < 0)
        t = -t;
    return t;
}

} // namespace

DistanceResult DistanceBearing(double lat1, double lon1, double lat2, double lon2)
{
    // The equatorial and polar radii in kilometres.
    constexpr double a = 6378, b = 6356;
    constexpr double r = kPi / 180;
    const double phi1 = lat1 * r, lam1 = lon1 * r, phi2 = lat2 * r, lam2 = lon2 * r;
    // Turns geographic latitude into geocentric latitude, so the angles that follow are measured
    // at the earth's centre.
    const double psi1 = quadrantAtan(b * b / (a * a) * std::sin(phi1), std::cos(phi1));
    const double psi2 = quadrantAtan(b * b / (a * a) * std::sin(phi2), std::cos(phi2));
    const double c = std::cos(lam1 - lam2) * std::cos(psi1) * std::cos(psi2) + std::sin(psi1) * std::sin(psi2);
    // Rounding can push c slightly past 1; without the clamp the square root would be NaN for
    // coinciding points.
    const double delta = quadrantAtan(std::sqrt(std::max(0.0, 1 - c * c)), c);
    double alpha = quadrantAtan(std::sin(lam2 - lam1) * std::cos(psi2) * std::cos(psi1),
                                std::sin(psi2) - std::sin(psi1) * std::cos(delta));
    if (alpha < 0)
        alpha += 2 * kPi;
    const double psiL = std::min(psi1, psi2), psiH = std::max(psi1, psi2);
    // s is the arc from where the great circle crosses the equator to the lower of the two points.
    // For two points on the equator both arguments are zero and s becomes a quarter turn.
    const double s = quadrantAtan(std::sin(psiL) * std::sin(delta), std::sin(psiH) - std::cos(delta) * std::sin(psiL));
    // Both quotients give the same sine of the circle's tilt; the larger divisor is taken to stay
    // away from zero.
    const double m = std::fabs(std::sin(s)) > std::fabs(std::sin(s + delta)) ? std::sin(psiL) / std::sin(s)
                                                                              : std::sin(psiH) / std::sin(s + delta);
    const double gamma = quadrantAtan(m, b / a * std::sqrt(std::fabs(1 - m * m)));
    const double k = (1 - b * b / (a * a)) * std::sin(gamma) * std::sin(gamma);
    const double u1 = quadrantAtan(std::sin(s) / std::sqrt(1 - k), std::cos(s));
    const double u2 = quadrantAtan(std::sin(s + delta) / std::sqrt(1 - k), std::cos(s + delta));
    // A short series for the arc length along the ellipse, with k as its squared eccentricity. One
    // degree along the equator has k equal to 0 and gives 6378 * pi / 180 = 111.3, so 111 km.
    const double d = a * ((1 - k / 4) * (u2 - u1) - (k / 8) * (std::sin(2 * u2) - std::sin(2 * u1)));
    DistanceResult out;
    const double km = roundHalfEven(d);
    // An unusable distance returns the default result, 0 km and bearing 0.
    if (!std::isfinite(km) || std::fabs(km) > 1e9)
        return out;
    out.km = int(km);
    // The bearing is cut to whole degrees while the distance is rounded, and the remainder turns a
    // full 360 into 0.
    out.bearing = out.km == 0 ? 0 : int(std::trunc(alpha / r)) % 360;
    return out;
}

} // namespace maps
