#include "mapcanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace maps {

namespace {

const QColor kInk(0, 125, 0);

// A dot (no pen) or a circle of the ink, smoothed.
void drawSpot(QPainter &p, const QColor &ink, QPointF at, double radius, int pen)
{
    if (pen > 0) {
        p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
    }
    p.drawEllipse(at, radius, radius);
}

// A dot or circle drawn once around the middle of a small picture: stamped
// where its centre lies on a whole pixel, it leaves what drawing it there
// would leave, at a fraction of the cost.
QImage stamp(const QColor &ink, double radius, int pen, qreal ratio)
{
    const int half = int(std::ceil(radius + pen / 2.0)) + 1;
    QImage img(QSize(2 * half, 2 * half) * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawSpot(p, ink, QPointF(half, half), radius, pen);
    return img;
}

// A dot (pen 0) or a circle to draw.
struct Spot {
    double x, y, radius;
    int pen;
    bool operator<(const Spot &o) const { return std::tie(x, y, radius, pen) < std::tie(o.x, o.y, o.radius, o.pen); }
};

} // namespace

MapCanvas::MapCanvas(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void MapCanvas::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    resize(picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize());
    invalidateLayer();
}

void MapCanvas::clearMarks()
{
    m_marks.clear();
    invalidateLayer();
}

void MapCanvas::addMark(const Mark &m)
{
    m_marks << m;
    invalidateLayer();
}

void MapCanvas::setLabels(const QVector<MapLabel> &labels, const QFont &font)
{
    m_labels = labels;
    m_labelFont = font;
    invalidateLayer();
}

int MapCanvas::labelAt(QPointF pos) const
{
    for (qsizetype i = m_labels.size() - 1; i >= 0; --i)
        if (m_labels[i].shown && QRectF(m_labels[i].rect).contains(pos))
            return int(i);
    return -1;
}

void MapCanvas::invalidateLayer()
{
    m_layerStale = true;
    update();
}

void MapCanvas::drawLayer(const QRect &area)
{
    if (m_layerStale || m_layer.deviceIndependentSize().toSize() != size()) {
        m_layerStale = false;
        m_layerDrawn = QRegion();
        if (!m_picture.isNull() && m_picture.deviceIndependentSize().toSize() == size()) {
            m_layer = m_picture.copy();
        } else {
            const qreal ratio = devicePixelRatioF();
            m_layer = QPixmap((QSizeF(size()) * ratio).toSize());
            m_layer.setDevicePixelRatio(ratio);
            m_layer.fill(palette().color(backgroundRole()));
            if (!m_picture.isNull()) {
                QPainter p(&m_layer);
                p.drawPixmap(0, 0, m_picture);
            }
        }
        if (!m_layer.isNull()) {
            QPainter p(&m_layer);
            drawLines(p);
        }
    }
    if (m_layer.isNull())
        return;
    const QRegion missing = QRegion(area & rect()) - m_layerDrawn;
    if (missing.isEmpty())
        return;
    QPainter p(&m_layer);
    // Each part is drawn with what reaches into it, cut at its edges: the
    // parts then join as one drawing of the whole would show.
    const auto draw = [&](const QRect &r) {
        p.setClipRect(r);
        drawStations(p, QRectF(r));
    };
    if (missing.rectCount() > 4)
        draw(missing.boundingRect());
    else
        for (const QRect &r : missing)
            draw(r);
    m_layerDrawn += missing.rectCount() > 4 ? QRegion(missing.boundingRect()) : missing;
}

void MapCanvas::paintEvent(QPaintEvent *e)
{
    drawLayer(e->rect());
    if (m_layer.isNull())
        return;
    QPainter p(this);
    const QRect r = e->rect();
    const qreal ratio = m_layer.devicePixelRatio();
    p.drawPixmap(QRectF(r), m_layer, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
}

void MapCanvas::drawLines(QPainter &p) const
{
    // The lines are drawn over the whole layer at once, unsmoothed: a line
    // cut at a part's edge would not always cover the same pixels as the
    // whole line, and tens of thousands of long smoothed strokes cost several
    // times as much (where they crowd they merge anyway). Flat-capped lines
    // take the raster's quick way for straight strokes; the round caps
    // follow with the dots (a round-capped batch is stroked as one path,
    // far slower).
    std::map<int, QVector<QLineF>> lines;
    for (const Mark &m : m_marks)
        if (m.kind == Mark::Line)
            lines[m.width].append(m.line);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    for (const auto &[width, group] : lines) {
        p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLines(group);
    }
}

void MapCanvas::drawStations(QPainter &p, const QRectF &area) const
{
    // Marks wholly outside the area are left out. All marks share one opaque
    // colour, so the order among them does not show.
    const QRectF exposed = area.adjusted(-8, -8, 8, 8);
    const QColor ink = kInk;
    p.setRenderHint(QPainter::Antialiasing);
    // The dots, the caps and the circles, each place and size once: a cap
    // lies under a dot of the same size, and every line from the own station
    // starts at one point.
    std::set<Spot> spots;
    for (const Mark &m : m_marks) {
        if (m.kind == Mark::Line) {
            for (const QPointF &end : {m.line.p1(), m.line.p2()})
                if (exposed.contains(end))
                    spots.insert({end.x(), end.y(), m.width / 2.0, 0});
        } else if (exposed.contains(m.at)) {
            if (m.kind == Mark::Dot)
                spots.insert({m.at.x(), m.at.y(), m.width / 2.0, 0});
            else
                spots.insert({m.at.x(), m.at.y(), double(kCircleRadius), m.width});
        }
    }
    const qreal ratio = p.device()->devicePixelRatio();
    std::map<std::pair<double, int>, QImage> stamps;
    for (const Spot &s : spots) {
        const QPointF at(s.x, s.y);
        if (s.x == std::round(s.x) && s.y == std::round(s.y) && ratio == std::floor(ratio)) {
            auto it = stamps.find({s.radius, s.pen});
            if (it == stamps.end())
                it = stamps.emplace(std::make_pair(s.radius, s.pen), stamp(ink, s.radius, s.pen, ratio)).first;
            const QImage &img = it->second;
            const QSizeF size = img.deviceIndependentSize();
            p.drawImage(at - QPointF(size.width() / 2, size.height() / 2), img);
        } else {
            drawSpot(p, ink, at, s.radius, s.pen);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(m_labelFont);
    p.setPen(Qt::black);
    const QColor back(0, 255, 0);
    for (const MapLabel &l : m_labels) {
        if (!l.shown || !QRectF(l.rect).intersects(area))
            continue;
        p.fillRect(l.rect, back);
        p.drawText(l.rect, Qt::AlignLeft | Qt::AlignVCenter, l.text);
    }
}

void MapCanvas::mousePressEvent(QMouseEvent *e)
{
    if (e->buttons() == e->button())
        m_pressOnLabel = labelAt(e->position()) >= 0;
    if (!m_pressOnLabel)
        emit pressed(e->position());
}

void MapCanvas::mouseMoveEvent(QMouseEvent *e)
{
    // A drag belongs to where it started; a hover to what lies under it.
    const bool label = e->buttons() != Qt::NoButton ? m_pressOnLabel : labelAt(e->position()) >= 0;
    if (!label)
        emit moved(e->buttons(), e->position());
}

void MapCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->buttons() == Qt::NoButton)
        m_pressOnLabel = false;
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

} // namespace maps
