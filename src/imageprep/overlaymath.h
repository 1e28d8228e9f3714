#pragma once
// Window-free arithmetic of the overlay editor: the canvas fit in editor
// units (820 x 645 across the client area), the picture overlays' start and
// resize, the card's start and resize, and the overlay border.

#include <QRectF>
#include <QSizeF>

namespace imageprep {

constexpr double kEditorUnitsWide = 820.0;
constexpr double kEditorUnitsHigh = 645.0;

// Wider than 4:3: 800 units across, else 600 down; centred on
// (410, menuBarHeight + 310). Without a picture: (10, 50) and the client
// less 20 across and 85 down.
QRectF CanvasFit(int w, int h, double menuBarHeight);

// A picture overlay's start size in screen pixels: a fifth of the canvas's
// width in editor units across, the picture's aspect down, rounded half to
// even. It starts 10 pixels in from the canvas's top-left corner.
QSizeF OverlayStartSize(double canvasWidthUnits, double aspect);

// The smallest box of the kept aspect (height / width) that reaches (x, y);
// the size unchanged unless x > 0 and y > 0.
QSizeF ResizeOverlay(const QSizeF &size, double x, double y, double aspect);

// The card: half the picture's width across, at 5 : 1, in the top-left
// corner.
QRectF CardStartRect(double pictureWidth);
// The smallest 5 : 1 card that reaches (x, y); unchanged unless x > 0 and
// y > 0.
QSizeF ResizeCard(const QSizeF &size, double x, double y);

// The overlay's border, pen 2: from (3 - s, 3 - s) to (w - 3 + s, h - 3 + s).
QRectF OverlayBorderRect(const QSizeF &box, double guiScale);

} // namespace imageprep
