/*
 * Turns picture sizes and pointer positions into rectangles and sizes for the overlay editor, by
 * plain arithmetic that keeps no state between calls.
 */
#include "overlaymath.h"

#include <cmath>

namespace imageprep {

QRectF CanvasFit(int w, int h, double menuBarHeight)
{
    if (w <= 0 || h <= 0)
        return QRectF(10, 50, kEditorUnitsWide - 20, kEditorUnitsHigh - 85);
    // A 1600 x 900 picture has the ratio 0.5625, so zoom is 2 and the canvas 800 x 450, its top at
    // menuBarHeight + 85.
    const double zoom = double(h) / w < 0.75 ? w / 800.0 : h / 600.0;
    const double cw = w / zoom, ch = h / zoom;
    return QRectF(410 - cw / 2, menuBarHeight + 310 - ch / 2, cw, ch);
}

QSizeF OverlayStartSize(double canvasWidthUnits, double aspect)
{
    const double w = canvasWidthUnits / 5;
    return QSizeF(std::nearbyint(w), std::nearbyint(w * aspect));
}

QSizeF ResizeOverlay(const QSizeF &size, double x, double y, double aspect)
{
    // Written as a negation so that a NaN coordinate is refused too.
    if (!(x > 0 && y > 0) || aspect <= 0)
        return size;
    double w = x, h = y;
    // One side grows and neither shrinks: (100, 50) at aspect 1 gives 100 x 100.
    if (aspect > h / w)
        h = w * aspect;
    else
        w = h / aspect;
    return QSizeF(w, h);
}

QRectF CardStartRect(double pictureWidth)
{
    return QRectF(0, 0, pictureWidth / 2, pictureWidth / 10);
}

QSizeF ResizeCard(const QSizeF &size, double x, double y)
{
    if (!(x > 0 && y > 0))
        return size;
    double w = x, h = y;
    if (h / w > 0.2)
        w = 5 * h;
    else
        h = w / 5;
    return QSizeF(w, h);
}

QRectF OverlayBorderRect(const QSizeF &box, double s)
{
    return QRectF(QPointF(3 - s, 3 - s), QPointF(box.width() - 3 + s, box.height() - 3 + s));
}

} // namespace imageprep
