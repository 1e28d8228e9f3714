#include "mapcanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <map>
#include <optional>

namespace maps {

namespace {
// The part of a line inside a rectangle (Liang-Barsky); none when it misses.
std::optional<QLineF> clipLine(const QLineF &l, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const double dx = l.dx(), dy = l.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {l.x1() - r.left(), r.right() - l.x1(), l.y1() - r.top(), r.bottom() - l.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return QLineF(l.pointAt(t0), l.pointAt(t1));
}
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

void MapCanvas::drawStations(QPainter &p, const QRectF &area) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 125, 0);
    // Marks wholly outside the area are left out.
    const QRectF exposed = area.adjusted(-8, -8, 8, 8);
    // All marks share one opaque colour, so the order among them does not
    // show: lines go by pen width, then the dots, then the circles.
    std::map<int, QVector<QLineF>> lines;
    QVector<const Mark *> dots, circles;
    for (const Mark &m : m_marks) {
        // A line is cut to the area (its ends there lie in the margin, out
        // of sight): the raster then walks only what shows.
        if (m.kind == Mark::Line) {
            if (const auto line = clipLine(m.line, exposed))
                lines[m.width].append(*line);
        } else if (exposed.contains(m.at)) {
            (m.kind == Mark::Dot ? dots : circles).append(&m);
        }
    }
    p.setBrush(Qt::NoBrush);
    for (const auto &[width, group] : lines) {
        // Flat-capped lines take the raster's quick way for straight strokes;
        // the round caps follow as discs at the ends that show (the cut ends
        // lie in the margin). A round-capped batch is stroked as one path,
        // far slower.
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLines(group);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (const auto &[width, group] : lines)
        for (const QLineF &l : group)
            for (const QPointF &end : {l.p1(), l.p2()})
                if (area.adjusted(-width, -width, width, width).contains(end))
                    p.drawEllipse(end, width / 2.0, width / 2.0);
    for (const Mark *m : dots)
        p.drawEllipse(m->at, m->width / 2.0, m->width / 2.0);
    p.setBrush(Qt::NoBrush);
    int width = -1;
    for (const Mark *m : circles) {
        if (m->width != width)
            p.setPen(QPen(ink, width = m->width, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(m->at, kCircleRadius, kCircleRadius);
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
