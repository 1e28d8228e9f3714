#pragma once
// The window-free rules of the RX-OK map: which files are maps and in what
// order, the stored choices, the stations from the RX-OK rows, the own
// position, where each station's line and label go, and how labels make way
// for each other.

#include <QHash>
#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class QSettings;

namespace maps {

// The rows of the map list from the Maps folder's file names: names sorted
// by name without regard to case (not locale-aware), those whose name before
// the last four characters ends in "Map", with every ".jpg" removed.
QStringList mapRows(const QStringList &fileNames);

// The window's stored choices. Offsets always hold at least maps 0 to 8.
struct MapChoices {
    int number = 8;
    QVector<int> left;
    QVector<int> top;
};
constexpr int kStoredMaps = 9;
MapChoices defaultChoices();
// Reads "Map"/"Number", "MapLeft"/0..8 and "MapTop"/0..8 (sections without
// regard to case); a value that is no number takes its default. `mapCount`
// sizes the tables (never below 9 entries).
MapChoices readChoices(QSettings &store, int mapCount);
// Writes them back under "Map", "MapLeft" and "Maptop".
void writeChoices(QSettings &store, const MapChoices &choices);
// The row to open: the stored number when it is a row, else "World Map"'s
// row, else row 0; -1 when there are no rows.
int chosenRow(const QStringList &rows, int storedNumber);

// The own latitude or longitude from the typed text: "," is a decimal sign,
// the number is read from the start up to the first sign that cannot
// continue it; 0 when there is none.
double leadingNumber(const QString &text);
// The same, but none when the text starts with no number.
std::optional<double> parseLeadingNumber(const QString &text);

// Station rows "CALL*lat*lon" of the RX-OK rows that have a latitude.
QStringList stationRows(const QStringList &rxOkRows);
struct Station {
    QString call;
    double lat = 0, lon = 0;
};
// A station row that can be drawn: both numbers present, the latitude not
// 0, |lat| <= 90 and |lon| <= 180.
std::optional<Station> parseStationRow(const QString &row);

// A pan offset: kept when it lies in (viewport - picture, 1).
bool panAllowed(double offset, double viewport, double picture);
// A stored offset applied to a picture larger than the viewport.
int clampOffset(int offset, double viewport, double picture);

// What one station looks like on the map. Positions are map pixels.
enum class StationCase { OffPicture, OwnOffPicture, BothOnPicture };
struct StationDrawing {
    StationCase kind = StationCase::BothOnPicture;
    QLineF line;        // line width 4 except the own-off case (3)
    bool dot = true;    // dot and circle at the station
    QString label;
    bool checkOverlap = false;
};
// `own` is the own point (may be off the picture), `at` the station's
// projected point, `picture` the picture's size; distance and bearing from
// the own station.
StationDrawing stationDrawing(const QString &call, QPoint at, QPoint own, QSizeF picture, int km, int bearing);
// Where the label of size `size` goes.
QPointF labelPosition(const StationDrawing &d, QPoint at, QPoint own, QSizeF size);
// The own label's place left of the own point; none when the point is off the
// picture (the edge counts as on it).
std::optional<QPointF> ownLabelPosition(QPoint own, QSizeF picture, QSizeF size);
// The own marker is drawn only strictly inside the picture.
bool ownMarkerShown(QPoint own, QSizeF picture);

// One label taking part in the overlap rule: its rectangle and the X of its
// station. Labels of rows that were not drawn are left out by the caller.
struct PlacedLabel {
    QRectF rect;
    int pointX = 0;
    bool drawn = false;
};
// Moves label k, or an earlier one, out of overlaps: one pass over the others.
void UnoverlapLabel(QVector<PlacedLabel> &labels, int k);

// Labels placed one after the other with the same rule as UnoverlapLabel,
// in the same order and with the same outcome, at a cost that does not grow
// with the labels already placed: a grid of cells finds the labels near a new
// one, and of those only the first that moves it and the ones a move would
// change are looked at.
class LabelPlacer {
public:
    explicit LabelPlacer(int count = 0);
    // Puts label k at its place; with `makeWay`, k or other labels move out
    // of overlaps as UnoverlapLabel(labels(), k) would do.
    void place(int k, const PlacedLabel &label, bool makeWay);
    const QVector<PlacedLabel> &labels() const { return m_labels; }

private:
    struct CellRange {
        int left, top, right, bottom;
    };
    // A label as it was entered in a cell.
    struct Entry {
        QRectF rect;
        int label;
        int pointX;
    };
    using Grid = QHash<quint64, QVector<Entry>>;
    static CellRange cells(const QRectF &r, double margin);
    // A drawn label narrower than 100 that is not yet right of its point.
    bool movable(int k) const;
    void enter(int k);
    void leave(int k);
    // The first label, in label order, whose point lies left of k's and which
    // overlaps k; -1 when there is none.
    int firstMover(int k) const;
    // The labels after `after` and before `before` that overlap k, whose
    // point is not left of k's, move right of their points.
    void moveOthers(int k, int after, int before);

    QVector<PlacedLabel> m_labels;
    Grid m_grid;     // every drawn label, each cell in label order
    Grid m_movable;  // the drawn labels a move would change
};

} // namespace maps
