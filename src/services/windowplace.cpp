/*
 * Keeps windows inside the usable part of a screen by reckoning with the whole frame, title bar
 * included, while Qt sizes only the client area. PlaceOnScreen picks an anchor, finds the
 * decoration's margins and the anchor's screen area, fits the frame with FitOnArea and turns the
 * result back into a client size and position. ClientRoomOf uses the same anchor and margins, so a
 * window can learn its limit beforehand. The main window set by SetPlacementAnchor is shared by
 * both.
 */
#include "windowplace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect FitOnArea(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    const int w = std::min(frame.width(), available.width());
    const int h = std::min(frame.height(), available.height());
    // The size is cut first, so the upper bound can't fall below the lower. In an area from 0,
    // 1920 wide, a frame at x 1800 and 400 wide moves to 1520.
    const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - h);
    return {x, y, w, h};
}

QRect AvailableAreaOf(const QWidget *anchor)
{
    QScreen *screen = nullptr;
    if (anchor) {
        const QWidget *top = anchor->window();
        // No screen is found when the centre lies off all of them; the screen Qt assigns to the
        // window is taken then.
        screen = QGuiApplication::screenAt(top->frameGeometry().center());
        if (!screen)
            screen = top->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {
QMargins marginsOf(const QWidget *w)
{
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}
} // namespace

QMargins DecorationOf(const QWidget *window, const QWidget *anchor)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint) || window->windowType() == Qt::ToolTip
        || window->windowType() == Qt::Popup)
        return {};
    if (window->isVisible() && window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins m = marginsOf(window);
        // All-zero margins may mean that the window manager hasn't framed the window yet, so the
        // anchor's margins are used as the estimate.
        if (!m.isNull())
            return m;
    }
    if (anchor && anchor->window() != window && anchor->window()->isVisible())
        return marginsOf(anchor->window());
    return {};
}

namespace {
QPointer<QWidget> &placementAnchor()
{
    // A QPointer turns null by itself when the main window is destroyed, and placing then falls
    // back to the window's own screen.
    static QPointer<QWidget> anchor;
    return anchor;
}
} // namespace

void SetPlacementAnchor(QWidget *mainWindow)
{
    placementAnchor() = mainWindow;
}

namespace {
const QWidget *anchorFor(const QWidget *window, const QWidget *anchor)
{
    if (!anchor && placementAnchor() && placementAnchor() != window)
        anchor = placementAnchor();
    return anchor;
}
} // namespace

QSize ClientRoomOf(const QWidget *window, const QWidget *anchor)
{
    window = window->window();
    anchor = anchorFor(window, anchor);
    const QMargins m = DecorationOf(window, anchor ? anchor : window);
    return AvailableAreaOf(anchor ? anchor : window).size().shrunkBy(m);
}

void PlaceOnScreen(QWidget *window, const QWidget *anchor)
{
    if (!window)
        return;
    window = window->window();
    anchor = anchorFor(window, anchor);
    const QMargins m = DecorationOf(window, anchor ? anchor : window);
    // Once the window manager has framed a shown window its frame is known
    // and a move places the frame; before that a move places the client
    // area, and the frame is reckoned around it.
    const bool framed = window->isVisible() && window->frameGeometry() != window->geometry();
    const QRect frame = framed ? window->frameGeometry() : window->geometry().marginsAdded(m);
    const QRect fitted = FitOnArea(frame, AvailableAreaOf(anchor ? anchor : window));
    if (fitted.size() != frame.size()) {
        const QSize client = fitted.size().shrunkBy(framed ? marginsOf(window) : m);
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(client);
        else {
            // The minimum is lowered first, because resize can't go below it.
            window->setMinimumSize(window->minimumSize().boundedTo(client));
            window->resize(client);
        }
    }
    // Not yet framed, the client area is set: a move of a window not yet
    // made would be taken for its frame's place.
    if (fitted.topLeft() != frame.topLeft()) {
        if (framed)
            window->move(fitted.topLeft());
        else
            window->setGeometry(QRect(fitted.topLeft() + QPoint(m.left(), m.top()), window->size()));
    }
}
