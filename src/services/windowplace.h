#pragma once
// Where the program's windows go: every window it opens lies wholly inside the
// available area (the screen less its panels) of the screen that holds the
// main window, title bar included. A window larger than that area is shrunk
// to it; its content then scrolls inside.
#include <QMargins>
#include <QRect>

class QWidget;

// The frame rectangle `frame` moved so that it lies wholly inside `available`;
// where it is wider or taller than the area it is shrunk to the area's width
// or height. An empty area leaves the frame as it is.
QRect FitOnArea(const QRect &frame, const QRect &available);

// The available area of the screen holding the centre of `anchor` (the
// primary screen's when no screen holds it or there is no anchor).
QRect AvailableAreaOf(const QWidget *anchor);

// The room the window manager's decoration takes around `window`'s client
// area: the real one once the window is shown, else the main window's
// (`anchor`'s), none for a frameless window.
QMargins DecorationOf(const QWidget *window, const QWidget *anchor);

// The main window, whose screen every other window opens on (set once it
// exists).
void SetPlacementAnchor(QWidget *mainWindow);

// Fits the top-level `window`, at the place and size it was given, on the available area of the
// screen holding `anchor` (null: the main window set above, else the window
// itself): it is moved, and shrunk where it is larger than the area (a
// fixed-size window gets the smaller fixed size).
void PlaceOnScreen(QWidget *window, const QWidget *anchor = nullptr);

// The largest client area PlaceOnScreen leaves as it is for the top-level
// `window` (anchor as there): the available area less the decoration. A
// window that lays itself out by its content keeps within it, so nothing of
// it is cut off.
QSize ClientRoomOf(const QWidget *window, const QWidget *anchor = nullptr);
