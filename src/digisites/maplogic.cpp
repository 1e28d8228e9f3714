/*
 * Works out the map list, the stored choices and the place of each line and label from plain
 * values, so nothing here touches a window. Station text passes through stationRows and
 * parseStationRow; the projected point then goes to stationDrawing, whose result labelPosition
 * needs, and the rectangle ends in LabelPlacer::place. The placer keeps its labels and two grids
 * in step: a label leaves its cells before its rectangle changes and enters them again afterwards.
 * UnoverlapLabel states the same overlap rule as a plain pass over all labels.
 */
#include "maplogic.h"

#include "mainwindow/listfiles.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

namespace maps {

// A row's index serves as the map's number in the stored choices, so the sort order decides which
// map a stored number and its offsets belong to. "World Map.jpg" gives the row "World Map"; a name
// such as "World Map.png" also passes the test but keeps its ending.
QStringList mapRows(const QStringList &fileNames)
{
    QStringList names = fileNames;
    listfiles::sortCaseless(names);
    QStringList rows;
    for (const QString &name : names) {
        if (name.size() < 4 || !name.left(name.size() - 4).endsWith(QLatin1String("Map"), Qt::CaseSensitive))
            continue;
        QString row = name;
        row.remove(QStringLiteral(".jpg"), Qt::CaseSensitive);
        rows << row;
    }
    return rows;
}

namespace {

// Indexed by map number; these offsets apply until the store holds a readable number for that map.
const int kDefaultLeft[kStoredMaps] = {0, 0, 0, 0, 0, 0, 0, 0, -303};
const int kDefaultTop[kStoredMaps] = {0, -1, -294, -109, -140, 0, -103, -267, -78};

// The spelling of a section as stored, found without regard to case; the
// spelling this window writes wins when several are present.
QString sectionOf(QSettings &store, const QString &written)
{
    QString found;
    const QStringList groups = store.childGroups();
    for (const QString &g : groups) {
        if (g == written)
            return g;
        if (found.isEmpty() && g.compare(written, Qt::CaseInsensitive) == 0)
            found = g;
    }
    return found.isEmpty() ? written : found;
}

// Text that is not wholly an integer counts as absent: " 12 " gives 12, while "12.5" and "" give
// the fallback.
int storedInt(QSettings &store, const QString &section, const QString &key, int fallback)
{
    const QVariant v = store.value(section + QLatin1Char('/') + key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// Takes the whole section away, with any keys in it that this window does not write.
void removeOtherSpellings(QSettings &store, const QString &written)
{
    const QStringList groups = store.childGroups();
    for (const QString &g : groups)
        if (g != written && g.compare(written, Qt::CaseInsensitive) == 0)
            store.remove(g);
}

} // namespace

MapChoices defaultChoices()
{
    MapChoices c;
    c.left = QVector<int>(kDefaultLeft, kDefaultLeft + kStoredMaps);
    c.top = QVector<int>(kDefaultTop, kDefaultTop + kStoredMaps);
    return c;
}

// The number is not checked against the list here; chosenRow does that. With 12 maps the tables
// get 13 entries, of which 9 to 12 start at 0.
MapChoices readChoices(QSettings &store, int mapCount)
{
    MapChoices c = defaultChoices();
    const int size = std::max(kStoredMaps, mapCount + 1);
    c.left.resize(size);
    c.top.resize(size);
    c.number = storedInt(store, sectionOf(store, QStringLiteral("Map")), QStringLiteral("Number"), 8);
    const QString leftSection = sectionOf(store, QStringLiteral("MapLeft"));
    const QString topSection = sectionOf(store, QStringLiteral("Maptop"));
    // Only the first nine maps have stored offsets; later entries keep the zeros from resize.
    for (int k = 0; k < kStoredMaps; ++k) {
        c.left[k] = storedInt(store, leftSection, QString::number(k), kDefaultLeft[k]);
        c.top[k] = storedInt(store, topSection, QString::number(k), kDefaultTop[k]);
    }
    return c;
}

void writeChoices(QSettings &store, const MapChoices &choices)
{
    const QString map = QStringLiteral("Map"), left = QStringLiteral("MapLeft"), top = QStringLiteral("Maptop");
    // This must come before the values are written: where the store ignores case, removing another
    // spelling would also remove the section just written.
    for (const QString &s : {map, left, top})
        removeOtherSpellings(store, s);
    store.setValue(map + QStringLiteral("/Number"), QString::number(choices.number));
    // value(k) gives 0 past the end, so a list shorter than nine is stored with zeros instead of
    // failing.
    for (int k = 0; k < kStoredMaps; ++k) {
        store.setValue(left + QLatin1Char('/') + QString::number(k), QString::number(choices.left.value(k)));
        store.setValue(top + QLatin1Char('/') + QString::number(k), QString::number(choices.top.value(k)));
    }
    store.sync();
}

// A stored 8 with only five rows is out of range, so the search for "World Map" decides.
int chosenRow(const QStringList &rows, int storedNumber)
{
    if (rows.isEmpty())
        return -1;
    if (storedNumber >= 0 && storedNumber < rows.size())
        return storedNumber;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).trimmed() == QLatin1String("World Map"))
            return i;
    return 0;
}

std::optional<double> parseLeadingNumber(const QString &typed)
{
    const QString text = QString(typed).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    int i = 0;
    const int n = int(text.size());
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    // isDigit also accepts digits of other scripts, hence the limit to codes below 128.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or point is no number. Digits on either side of the point are enough, so ".5"
    // passes.
    if (digits == 0)
        return std::nullopt;
    // The exponent counts only when a digit follows it: "12E" ends before the letter and gives 12,
    // while "12E2" gives 1200.
    int end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const int start = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > start)
            end = j;
    }
    bool ok = false;
    const double v = text.left(end).toDouble(&ok);
    // A number too large for a double, such as "1e999", is treated as no number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A typed 0 and text without a number look alike here; parseLeadingNumber tells them apart.
double leadingNumber(const QString &text)
{
    return parseLeadingNumber(text).value_or(0.0);
}

// Uses the first, third and fourth tab-separated fields. Rows with fewer than four fields are
// dropped, so the result can be shorter than the input and its indexes do not match it.
QStringList stationRows(const QStringList &rxOkRows)
{
    QStringList out;
    for (const QString &row : rxOkRows) {
        const QStringList f = row.split(QLatin1Char('\t'));
        if (f.size() < 4 || f.at(2).isEmpty())
            continue;
        out << f.at(0) + QLatin1Char('*') + f.at(2) + QLatin1Char('*') + f.at(3);
    }
    return out;
}

std::optional<Station> parseStationRow(const QString &row)
{
    const QStringList f = row.split(QLatin1Char('*'));
    if (f.size() < 3 || f.at(1).isEmpty())
        return std::nullopt;
    const auto lat = parseLeadingNumber(f.at(1));
    const auto lon = parseLeadingNumber(f.at(2));
    // A longitude of 0 is accepted, unlike a latitude of 0, and the limits 90 and 180 themselves
    // are valid.
    if (!lat || !lon || *lat == 0 || std::fabs(*lat) > 90 || std::fabs(*lon) > 180)
        return std::nullopt;
    return Station{f.at(0), *lat, *lon};
}

// Both ends are excluded: with a viewport of 800 and a picture of 1000, whole offsets from -199 to
// 0 pass and -200 does not. A picture smaller than the viewport by a pixel or more allows none.
bool panAllowed(double offset, double viewport, double picture)
{
    return offset < 1 && offset > viewport - picture;
}

// An offset out of range falls back to 0, not to the nearest end. With a viewport of 800 and a
// picture of 1000, -300 gives 0, while -200 is kept.
int clampOffset(int offset, double viewport, double picture)
{
    if (viewport - picture > offset || offset > 0)
        return 0;
    return offset;
}

namespace {

// Points on the edge count as on the picture, including x equal to the width and y equal to the
// height.
bool offPicture(QPoint p, QSizeF picture)
{
    return p.x() < 0 || p.y() < 0 || p.y() > picture.height() || p.x() > picture.width();
}

// The map constants' pi turns the label line's angle into radians.
constexpr double kMapDegToRad = 3.14159625 / 180.0;

// Gives the point 100 pixels away. Screen y grows downwards, so 0 degrees points right, 90 down
// and -90 up.
QPointF towards(QPoint from, double degrees)
{
    const double a = degrees * kMapDegToRad;
    return QPointF(from.x() + 100 * std::cos(a), from.y() + 100 * std::sin(a));
}

// 120 and 45 give "120 km   45° ", with three spaces between and one at the end.
QString distanceText(int km, int bearing)
{
    return QString::number(km) + QStringLiteral(" km ") + QStringLiteral("  ") + QString::number(bearing)
           + QStringLiteral("° ");
}

} // namespace

// The station is tested first, so when both points are off the picture the OffPicture case
// applies. The two cases with a point off the picture put distance and bearing in the label, since
// their line is only a 100 pixel pointer.
StationDrawing stationDrawing(const QString &call, QPoint at, QPoint own, QSizeF picture, int km, int bearing)
{
    StationDrawing d;
    if (offPicture(at, picture)) {
        d.kind = StationCase::OffPicture;
        // A bearing counts from north, the angle from the right, hence the 90 less: bearing 0
        // gives -90, straight up, and bearing 90 gives 0, to the right.
        d.line = QLineF(own, towards(own, bearing - 90.0));
        d.dot = false;
        d.label = QStringLiteral(" To ") + call + QStringLiteral("  ") + distanceText(km, bearing);
    } else if (offPicture(own, picture)) {
        d.kind = StationCase::OwnOffPicture;
        // The line runs from the station back towards the own point, half a turn from the bearing:
        // bearing - 90 + 180 is bearing + 90.
        d.line = QLineF(at, towards(at, bearing + 90.0));
        d.label = QStringLiteral(" ") + call + QStringLiteral("  ") + distanceText(km, bearing);
        d.checkOverlap = true;
    } else {
        d.kind = StationCase::BothOnPicture;
        d.line = QLineF(own, at);
        d.label = QStringLiteral(" ") + call + QStringLiteral("  ");
        d.checkOverlap = true;
    }
    return d;
}

// An OffPicture label sits beyond the free end of its line, above it when the line rises and below
// it otherwise. With the own point at (400, 300), a line end at (400, 200) and a label of 80 by
// 16, it starts at (358, 182). The other labels end 7 pixels left of the station, centred on its
// height.
QPointF labelPosition(const StationDrawing &d, QPoint at, QPoint own, QSizeF size)
{
    if (d.kind == StationCase::OffPicture) {
        const QPointF e = d.line.p2();
        const double top = e.y() < own.y() ? e.y() - size.height() - 2 : e.y() + 2;
        return QPointF(e.x() - size.width() / 2 - 2, top);
    }
    return QPointF(at.x() - size.width() - 7, at.y() - size.height() / 2);
}

std::optional<QPointF> ownLabelPosition(QPoint own, QSizeF picture, QSizeF size)
{
    if (offPicture(own, picture))
        return std::nullopt;
    return QPointF(own.x() - size.width() - 6, own.y() - size.height() / 2);
}

bool ownMarkerShown(QPoint own, QSizeF picture)
{
    return own.x() > 0 && own.x() < picture.width() && own.y() > 0 && own.y() < picture.height();
}

namespace {

struct IntRect {
    long long l, t, r, b;
};

// Each edge is rounded by itself, so the width can change: left 0.4 and width 10.2 become edges 0
// and 11.
IntRect rounded(const QRectF &r)
{
    auto rd = [](double v) { return (long long)std::llround(v); };
    return {rd(r.left()), rd(r.top()), rd(r.left() + r.width()), rd(r.top() + r.height())};
}

// Edges that only touch share no area: 10 to 20 and 20 to 30 do not overlap.
bool overlap(const IntRect &a, const IntRect &b)
{
    return std::max(a.l, b.l) < std::min(a.r, b.r) && std::max(a.t, b.t) < std::min(a.b, b.b);
}

} // namespace

namespace {

// Rectangles a whole pixel apart stay apart once rounded.
bool apart(const QRectF &a, const QRectF &b)
{
    return a.right() + 1 <= b.left() || b.right() + 1 <= a.left() || a.bottom() + 1 <= b.top()
           || b.bottom() + 1 <= a.top();
}

// Two labels' rectangles, each rounded to whole pixels, share some area.
bool overlapping(const QRectF &a, const QRectF &b)
{
    // The test on unrounded edges comes first because it is cheap; it cannot change the answer.
    return !apart(a, b) && overlap(rounded(a), rounded(b));
}

// The rule for one pair: label k against another, drawn label j.
void makeWay(QVector<PlacedLabel> &labels, int k, int j)
{
    if (!overlapping(labels[k].rect, labels[j].rect))
        return;
    // The label whose point lies further right goes to the right of its point. With points 300 for
    // k and 280 for j, k's left edge becomes 307. With equal points j moves, unless it is 100 or
    // wider; then both stay and the overlap remains.
    if (labels[j].pointX < labels[k].pointX)
        labels[k].rect.moveLeft(labels[k].pointX + 7);
    else if (labels[j].rect.width() < 100)
        labels[j].rect.moveLeft(labels[j].pointX + 7);
}

// The cell size affects only speed, as a label is entered in every cell it touches.
constexpr double kCellWidth = 64, kCellHeight = 32;

} // namespace

// k may move in the middle of the pass; labels after that are compared with its new place, and
// earlier ones are not looked at again. The order of the labels therefore affects the outcome.
void UnoverlapLabel(QVector<PlacedLabel> &labels, int k)
{
    if (k < 0 || k >= labels.size() || !labels[k].drawn)
        return;
    for (int j = 0; j < labels.size(); ++j)
        if (j != k && labels[j].drawn)
            makeWay(labels, k, j);
}

LabelPlacer::LabelPlacer(int count) : m_labels(count) {}

LabelPlacer::CellRange LabelPlacer::cells(const QRectF &r, double margin)
{
    // Far-off coordinates share the outermost cells.
    const auto cell = [](double v, double size) {
        // The clamp keeps the quotient within int's range before the cast.
        return int(std::floor(std::clamp(v, -1e7, 1e7) / size));
    };
    return {cell(r.left() - margin, kCellWidth), cell(r.top() - margin, kCellHeight),
            cell(r.left() + r.width() + margin, kCellWidth), cell(r.top() + r.height() + margin, kCellHeight)};
}

// x fills the upper half and y the lower. The step through quint32 stops a negative y from
// spreading its sign bits over x.
static quint64 cellKey(int x, int y)
{
    return (quint64(quint32(x)) << 32) | quint32(y);
}

bool LabelPlacer::movable(int k) const
{
    const PlacedLabel &l = m_labels[k];
    return l.drawn && l.rect.width() < 100 && l.rect.left() != l.pointX + 7;
}

// Cells hold copies of the rectangle and point, which the searches read instead of m_labels. The
// label must be drawn and have its final rectangle by now.
void LabelPlacer::enter(int k)
{
    const Entry entry{m_labels[k].rect, k, m_labels[k].pointX};
    const bool alsoMovable = movable(k);
    const CellRange c = cells(entry.rect, 0);
    for (int x = c.left; x <= c.right; ++x)
        for (int y = c.top; y <= c.bottom; ++y) {
            QVector<Entry> &cell = m_grid[cellKey(x, y)];
            const auto at = std::lower_bound(cell.cbegin(), cell.cend(), k,
                                             [](const Entry &e, int label) { return e.label < label; });
            cell.insert(at, entry);
            // Unordered, unlike m_grid, since moveOthers sorts what it finds.
            if (alsoMovable)
                m_movable[cellKey(x, y)].append(entry);
        }
}

// The cells are worked out from the current rectangle, so call this before changing it; otherwise
// old copies stay behind in the grid.
void LabelPlacer::leave(int k)
{
    const CellRange c = cells(m_labels[k].rect, 0);
    const auto isK = [k](const Entry &e) { return e.label == k; };
    for (int x = c.left; x <= c.right; ++x)
        for (int y = c.top; y <= c.bottom; ++y)
            for (Grid *grid : {&m_grid, &m_movable}) {
                const auto it = grid->find(cellKey(x, y));
                if (it != grid->end())
                    it->removeIf(isK);
            }
}

int LabelPlacer::firstMover(int k) const
{
    // Whatever the rule can touch lies within a pixel of the label. Each cell
    // holds its labels in their order, so the first one there that moves k is
    // the cell's earliest.
    const PlacedLabel &l = m_labels[k];
    const CellRange c = cells(l.rect, 2);
    int first = -1;
    for (int x = c.left; x <= c.right; ++x)
        for (int y = c.top; y <= c.bottom; ++y) {
            const auto it = m_grid.constFind(cellKey(x, y));
            if (it == m_grid.constEnd())
                continue;
            for (const Entry &e : *it) {
                // Later entries of this cell have higher numbers still, so none can beat the one
                // found.
                if (first >= 0 && e.label >= first)
                    break;
                if (e.label != k && e.pointX < l.pointX && overlapping(l.rect, e.rect)) {
                    first = e.label;
                    break;
                }
            }
        }
    return first;
}

// Both bounds are excluded. Matches are collected first and moved afterwards, because leave and
// enter change the very cells being searched. This matches a one-by-one pass, as k stands still
// meanwhile and each move depends only on the label's own point.
void LabelPlacer::moveOthers(int k, int after, int before)
{
    const QRectF r = m_labels[k].rect;
    const int pointX = m_labels[k].pointX;
    const CellRange c = cells(r, 2);
    QVector<int> found;
    for (int x = c.left; x <= c.right; ++x)
        for (int y = c.top; y <= c.bottom; ++y) {
            const auto it = m_movable.constFind(cellKey(x, y));
            if (it == m_movable.constEnd())
                continue;
            for (const Entry &e : *it)
                if (e.label > after && e.label < before && e.label != k && e.pointX >= pointX
                    && overlapping(r, e.rect))
                    found.append(e.label);
        }
    std::sort(found.begin(), found.end());
    // A label spanning several cells is found once in each.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const int j : found) {
        leave(j);
        m_labels[j].rect.moveLeft(m_labels[j].pointX + 7);
        // Now right of its point, the label is no longer movable and enters m_grid alone, so later
        // searches for labels to move skip it.
        enter(j);
    }
}

void LabelPlacer::place(int k, const PlacedLabel &label, bool makeWayNow)
{
    if (k < 0)
        return;
    if (k >= m_labels.size())
        m_labels.resize(k + 1);
    // A label placed again must leave by its old rectangle, before the next assignment overwrites
    // it.
    if (m_labels[k].drawn)
        leave(k);
    m_labels[k] = label;
    if (!label.drawn)
        return;
    if (makeWayNow) {
        // The pass in label order, taken in its three stretches: up to the
        // first label that moves k, the others it meets give way (a move
        // leaves k where it is); k then moves right of its point, where a
        // further move leaves it; after that label the others give way to
        // k's new place. Only a label that a move would change can give way.
        const int mover = firstMover(k);
        // Say k has point 300 and labels 0, 1 and 2 have points 320, 280 and 350. If narrow label
        // 0 overlaps k, it moves to 327; label 1 then moves k to 307; label 2 is tested against
        // that new place and, if narrow and overlapping, moves to 357.
        moveOthers(k, -1, mover >= 0 ? mover : std::numeric_limits<int>::max());
        if (mover >= 0) {
            m_labels[k].rect.moveLeft(m_labels[k].pointX + 7);
            moveOthers(k, mover, std::numeric_limits<int>::max());
        }
    }
    // k stays out of the grids until its place is final, so no cell holds its earlier rectangle.
    enter(k);
}

} // namespace maps
