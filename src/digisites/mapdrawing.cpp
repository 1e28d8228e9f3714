// Drawing of the RX-OK map: the picture, the window's size and place on the
// main window's screen, the own station and every station with its line and
// label.

#include "mapcanvas.h"
#include "mapwindow.h"
#include "projection.h"
#include "services/windowplace.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"

#include <QLabel>
#include <QScreen>

#include <cmath>

namespace maps {

namespace {

QFont labelFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    return f;
}

} // namespace

void MapWindow::RedrawMap2()
{
    m_inner->setLabels({}, QFont());
    m_labelTexts.clear();
    m_placer = LabelPlacer();
    m_me->hide();
    if (isMinimized() || isMaximized())
        showNormal();
    m_inner->clearMarks();
}

flow::Task<bool> MapWindow::DisplayMap2(int request)
{
    m_dragArmed = false;
    m_ownLat = std::clamp(m_ownLat, -89.0, 89.0);
    const QString name = mapName();
    if (m_ownLat != 0 && m_ownLon != 0) {
        const auto own = ProjectToMap(name, float(m_ownLat), float(m_ownLon));
        m_ownOnMap = own.has_value();
        if (own) {
            m_ownX = own->x();
            m_ownY = own->y();
        }
    }
    // Whole (the map's pixels are its coordinates), on a picture thread
    // while the events run.
    QImage picture;
    if (!name.isEmpty()) {
        const DecodedPicture decoded = co_await DecodeFileAsync(mapPicturePath(m_rows.at(m_number)));
        // A map chosen meanwhile is drawn by its own redraw.
        if (request != m_drawRequest)
            co_return false;
        picture = decoded.image;
    }
    m_inner->setPicture(QPixmap::fromImage(picture));
    placeWindow();
    co_return true;
}

void MapWindow::placeWindow()
{
    // The window takes the picture's size, as far as the screen allows, and
    // stands centred on the main window's screen.
    QWidget *main = m_host.mainWindow ? m_host.mainWindow() : nullptr;
    QScreen *scr = main && main->screen() ? main->screen() : screen();
    const QRect monitor = scr ? scr->availableGeometry() : QRect(0, 0, 1600, 1000);
    const QSize picture = m_inner->size();
    m_frame = DecorationOf(this, main);
    const int outerW = std::min(monitor.width(), std::max(picture.width(), 200));
    const int outerH = std::min(monitor.height(), std::max(picture.height(), 150));
    const QSize inner(std::max(1, outerW - m_frame.left() - m_frame.right()),
                      std::max(1, outerH - m_frame.top() - m_frame.bottom()));
    const QPoint corner(monitor.left() + (monitor.width() - outerW) / 2, monitor.top() + (monitor.height() - outerH) / 2);
    // A framed window is moved by its frame. One not yet framed is given its
    // client area: a move before the window is made would place its frame
    // where the client area belongs, a frame's height too low.
    if (isVisible() && frameGeometry() != geometry()) {
        resize(inner);
        move(corner);
    } else {
        setGeometry(QRect(corner + QPoint(m_frame.left(), m_frame.top()), inner));
    }
    PlaceOnScreen(this, main);
    m_strip->setGeometry(0, 0, inner.width(), m_menuBarHeight);
    FitViewport();

    if (!m_panH) {
        m_inner->move((m_outer->width() - m_inner->width()) / 2, m_inner->y());
    } else if (m_number >= 0) {
        const int o = clampOffset(m_choices.left.value(m_number), m_outer->width(), m_inner->width());
        m_choices.left[m_number] = o;
        m_inner->move(o, m_inner->y());
    }
    if (!m_panV) {
        m_inner->move(m_inner->x(), (m_outer->height() - m_inner->height()) / 2);
    } else if (m_number >= 0) {
        const int o = clampOffset(m_choices.top.value(m_number), m_outer->height(), m_inner->height());
        m_choices.top[m_number] = o;
        m_inner->move(m_inner->x(), o);
    }
}

void MapWindow::FitViewport()
{
    m_panH = m_inner->width() > width();
    m_panV = m_inner->height() > height();
    // The viewport reaches a strip's height below the window's edge.
    m_outer->setGeometry(0, m_menuBarHeight, width(), height());
}

void MapWindow::PlotStations(int X0, int Y0)
{
    if (m_ownLat == 0 || m_ownLon == 0) {
        if (m_host.message)
            m_host.message(m_state.LangText.value(80), QStringLiteral("Digi-Sites"));
        close();
        return;
    }
    const QSizeF picture = m_inner->size();
    // A map without a projection, or an own position it cannot place, shows
    // its picture alone.
    if (!hasProjection(mapName()) || !m_ownOnMap)
        return;
    m_me->setFont(labelFont());
    m_me->setText(QStringLiteral(" ") + m_state.settings.OwnCallsign + QStringLiteral(" "));
    m_me->adjustSize();
    if (const auto at = ownLabelPosition({X0, Y0}, picture, m_me->size())) {
        m_me->move(int(std::lround(at->x())), int(std::lround(at->y())));
        m_me->show();
    } else {
        m_me->hide();
    }
    // The labels are drawn by the canvas, in the font and size a label of
    // their own would take.
    m_labelFont = labelFont().resolve(m_inner->font());
    m_labelMetrics.emplace(m_labelFont, m_inner);
    m_placer = LabelPlacer(int(m_calls.size()));
    m_labelTexts = QVector<QString>(m_calls.size());
    for (int k = 0; k < m_calls.size(); ++k)
        if (const auto s = parseStationRow(m_calls.at(k)))
            PlotStation(*s, k);
    QVector<MapLabel> labels(m_calls.size());
    const QVector<PlacedLabel> &placed = m_placer.labels();
    for (int k = 0; k < m_calls.size(); ++k) {
        const QRectF &r = placed[k].rect;
        labels[k] = MapLabel{m_labelTexts[k],
                             QRect(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))), r.size().toSize()),
                             placed[k].drawn};
    }
    m_inner->setLabels(labels, m_labelFont);
    if (ownMarkerShown({X0, Y0}, picture)) {
        m_inner->addMark({Mark::Dot, {}, QPointF(X0, Y0), 4});
        m_inner->addMark({Mark::Circle, {}, QPointF(X0, Y0), 4});
    }
}

void MapWindow::PlotStation(const Station &s, int k)
{
    const auto at = ProjectToMap(mapName(), float(s.lat), float(s.lon));
    if (!at)
        return;
    const QPoint own(m_ownX, m_ownY);
    const DistanceResult d = DistanceBearing(float(m_ownLat), float(m_ownLon), float(s.lat), float(s.lon));
    const StationDrawing drawing = stationDrawing(s.call, *at, own, m_inner->size(), d.km, d.bearing);
    switch (drawing.kind) {
    case StationCase::OffPicture:
        m_inner->addMark({Mark::Line, drawing.line, {}, 4});
        break;
    case StationCase::OwnOffPicture:
        m_inner->addMark({Mark::Line, drawing.line, {}, 3});
        m_inner->addMark({Mark::Dot, {}, QPointF(*at), 4});
        m_inner->addMark({Mark::Circle, {}, QPointF(*at), 4});
        break;
    case StationCase::BothOnPicture:
        m_inner->addMark({Mark::Dot, {}, QPointF(*at), 4});
        m_inner->addMark({Mark::Circle, {}, QPointF(*at), 4});
        m_inner->addMark({Mark::Line, drawing.line, {}, 4});
        break;
    }
    // As a plain-text label measures itself: the text's box, left-aligned.
    const QSize size = m_labelMetrics->boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, drawing.label).size();
    const QPointF pos = labelPosition(drawing, *at, own, QSizeF(size));
    m_labelTexts[k] = drawing.label;
    m_placer.place(k, PlacedLabel{QRectF(pos, QSizeF(size)), at->x(), true}, drawing.checkOverlap && k > 0);
}

const QVector<MapLabel> &MapWindow::stationLabels() const
{
    return m_inner->labels();
}

} // namespace maps
