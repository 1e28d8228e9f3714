/*
 * Computes the editor's places and sizes and follows the crop rectangle through a drag, all in
 * plain numbers. LayoutEditWindow supplies the boxes into which the fitting functions centre a
 * picture. CropTracker needs its calls in order: place() first, then mouseMove() to choose the
 * pointer and the free axes, mouseDown() to fix the anchors, more moves to change rect, and
 * mouseUp() to copy it into bounds. During a drag bounds keeps the old edges. CropRegion finally
 * carries the rectangle over to the full picture.
 */
#include "cropmath.h"

#include <algorithm>
#include <cmath>

namespace imageprep {

namespace {
constexpr double kTwips = 15.0;
QRectF twips(double l, double t, double w, double h)
{
    return QRectF(l / kTwips, t / kTwips, w / kTwips, h / kTwips);
}
} // namespace

EditLayout LayoutEditWindow(double wi)
{
    EditLayout l;
    // A width of 1046 gives boxes of 493 x 369.75. The right box then runs from 528 to 1021 in a
    // backdrop 1036 wide, leaving the same 15 pixels as on the left.
    l.boxWidth = wi / 2 - 30;
    l.boxHeight = l.boxWidth / 4 * 3;
    l.picOuter = QRectF(5, 10, wi - 10, 387);
    l.shape2 = QRectF(15, 10, l.boxWidth, l.boxHeight);
    l.shape3 = QRectF(l.boxWidth + 35, 10, l.boxWidth, l.boxHeight);
    l.frCrop = QRectF((wi - 422) / 2, 430, 422, 90);
    l.cmdCrop = twips(400, 400, 1780, 600);
    l.cmdUndo = twips(2280, 400, 1780, 600);
    l.cmdDone = twips(4160, 400, 1780, 600);
    l.frame1 = QRectF((wi - 972) / 2, 410, 972, 130);
    l.lblBrightness = twips(620, 350, 1280, 300);
    l.lblBvalue = twips(2440, 350, 1280, 300);
    l.hscBrightness = twips(490, 600, 5280, 300);
    l.lblContrast = twips(6240, 350, 1280, 300);
    l.lblCvalue = twips(8060, 350, 1280, 300);
    l.hscContrast = twips(6110, 600, 5280, 300);
    l.lblColor = twips(620, 1050, 1280, 300);
    l.lblColorValue = twips(2440, 1050, 1280, 300);
    l.hscColor = twips(490, 1300, 5280, 300);
    l.lblHue = twips(6240, 1050, 1280, 300);
    l.lblHueValue = twips(8060, 1050, 1280, 300);
    l.hscHue = twips(6110, 1300, 5280, 300);
    l.cmdUndoChange = twips(11760, 370, 2380, 600);
    l.cmdBCdone = twips(11760, 1040, 2380, 600);
    return l;
}

QSizeF FitInEditBox(int w, int h, double boxWidth, double boxHeight)
{
    // Keeps the divisions below away from zero; callers recognise the empty size.
    if (w <= 0 || h <= 0)
        return {};
    const double ratio = double(h) / w;
    // 0.75 is the boxes' own ratio, so the side that fills up first sets the scale. 1600 x 900 has
    // 0.5625 and fits by width to 493 x 277.3; 900 x 1600 fits by height to about 208 x 369.75.
    // Smaller pictures are enlarged.
    const double s = ratio < 0.75 ? w / boxWidth : h / boxHeight;
    return QSizeF(w / s, h / s);
}

QRectF OriginalBoxPlace(int w, int h, const EditLayout &l)
{
    const QSizeF f = FitInEditBox(w, h, l.boxWidth, l.boxHeight);
    if (f.isEmpty())
        return {};
    // The 10 repeats the top of shape2 in LayoutEditWindow, so the two have to change together.
    return QRectF(l.boxWidth / 2 + 20 - f.width() / 2, l.boxHeight / 2 + 10 - f.height() / 2, f.width(),
                  f.height());
}

QRectF EditBoxPlace(int w, int h, const EditLayout &l)
{
    const QSizeF f = FitInEditBox(w, h, l.boxWidth, l.boxHeight);
    if (f.isEmpty())
        return {};
    return QRectF(l.shape3.left() + l.boxWidth / 2 - f.width() / 2, l.boxHeight / 2 + 10 - f.height() / 2,
                  f.width(), f.height());
}

CropBounds StoreCropBounds(const QRectF &r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool InsideCropRect(const CropBounds &b, double x, double y)
{
    // The edges themselves count as inside.
    return b.left <= x && x <= b.right && b.top <= y && y <= b.bottom;
}

QRectF CropStartRect(double wp, double hp)
{
    return QRectF(wp / 4, hp / 4, wp / 2, hp / 2);
}

void CropTracker::place(const QRectF &r)
{
    // Both are set together, because hover() and mouseDown() look at bounds and not at rect.
    rect = r;
    bounds = StoreCropBounds(r);
}

void CropTracker::hover(double x, double y)
{
    if (!InsideCropRect(bounds, x, y)) {
        // The axis flags keep their old values here, which has no effect, as a press with the
        // crosshair starts nothing.
        pointer = CropPointer::Crosshair;
        return;
    }
    verticalOnly = horizontalOnly = false;
    const bool nearL = std::abs(x - bounds.left) < kEdgeZone;
    const bool nearR = std::abs(x - bounds.right) < kEdgeZone;
    const bool nearT = std::abs(y - bounds.top) < kEdgeZone;
    const bool nearB = std::abs(y - bounds.bottom) < kEdgeZone;
    // Corners are tested before edges, as a corner is near two edges at once. With edges 100 to
    // 300 across and 100 to 250 down, (110, 105) sizes the corner, (110, 170) the left edge, and
    // (200, 170) moves. A distance of exactly 20 is no longer near.
    if ((nearL && nearT) || (nearR && nearB)) {
        pointer = CropPointer::NorthWestSouthEast;
    } else if ((nearL && nearB) || (nearR && nearT)) {
        pointer = CropPointer::NorthEastSouthWest;
    } else if (nearL || nearR) {
        pointer = CropPointer::WestEast;
        horizontalOnly = true;
    } else if (!nearT && !nearB) {
        pointer = CropPointer::Move;
    } else {
        pointer = CropPointer::NorthSouth;
        verticalOnly = true;
    }
}

namespace {
// One axis of a sizing drag: the start and length that follow the pointer p
// against the anchor, inside 0..limit.
void sizeAxis(double p, double anchor, double limit, double &start, double &length)
{
    if (p > anchor) {
        if (start < 0)
            start = 0;
        length = p - anchor;
        // Stops at the far side: with start and anchor 100 and limit 493, a pointer at 520 gives
        // length 393, not 420.
        if (start + length > limit)
            length = limit - start;
    } else {
        // The far edge stays on the anchor: for anchor 300, p = 120 gives start 120 and length
        // 180, and p = -5 gives 0 and 300. A pointer on the anchor gives length 0.
        start = p < 0 ? 0 : p;
        length = anchor - start;
    }
}
} // namespace

CropPointer CropTracker::mouseMove(double x, double y, double wp, double hp)
{
    if (!moving && !sizing) {
        hover(x, y);
        return pointer;
    }
    if (moving) {
        // Measured from the press, not from the last move, so a pointer that ran past the border
        // and comes back meets the rectangle at the same spot. Start 100, pressed at 150, now at
        // 170: left is 120.
        double left = startLeft + (x - anchorX);
        double top = startTop + (y - anchorY);
        if (left < 0)
            left = 0;
        if (top < 0)
            top = 0;
        // Assumes a rectangle no larger than the working copy; a wider one would get a negative
        // left here.
        if (left + rect.width() > wp)
            left = wp - rect.width();
        if (top + rect.height() > hp)
            top = hp - rect.height();
        rect.moveTo(left, top);
        return pointer;
    }
    double left = rect.left(), width = rect.width(), top = rect.top(), height = rect.height();
    // An edge drag must skip the other axis, whose anchor was not set by this press. A corner has
    // both flags false and sizes both axes.
    if (!verticalOnly)
        sizeAxis(x, anchorX, wp, left, width);
    if (!horizontalOnly)
        sizeAxis(y, anchorY, hp, top, height);
    rect = QRectF(left, top, width, height);
    return pointer;
}

void CropTracker::mouseDown(double x, double y)
{
    // Acts on the pointer chosen by the last hover, so a move has to come before the press.
    switch (pointer) {
    case CropPointer::Crosshair:
        return;
    case CropPointer::Move:
        moving = true;
        anchorX = x;
        anchorY = y;
        startLeft = bounds.left;
        startTop = bounds.top;
        return;
    default:
        sizing = true;
        // The anchor is the edge opposite the one taken hold of. Where the rectangle is so narrow
        // that both edges are near, the later test decides.
        if (std::abs(x - bounds.left) < kEdgeZone)
            anchorX = bounds.right;
        if (std::abs(x - bounds.right) < kEdgeZone)
            anchorX = bounds.left;
        if (std::abs(y - bounds.top) < kEdgeZone)
            anchorY = bounds.bottom;
        if (std::abs(y - bounds.bottom) < kEdgeZone)
            anchorY = bounds.top;
        return;
    }
}

void CropTracker::mouseUp()
{
    moving = sizing = false;
    bounds = StoreCropBounds(rect);
}

QRect CropRegion(const QRectF &rect, double wp, double hp, int w, int h)
{
    if (wp <= 0 || hp <= 0 || w <= 0 || h <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return {};
    const double fl = rect.left() / wp, ft = rect.top() / hp;
    const double fw = rect.width() / wp, fh = rect.height() / hp;
    // Both edges are rounded and the size is their difference. For 4000 pixels shown 493 wide, a
    // rectangle from 100 to 150 becomes 811 to 1217.
    int left = int(std::lround(w * fl)), top = int(std::lround(h * ft));
    int right = int(std::lround(w * (fl + fw))), bottom = int(std::lround(h * (ft + fh)));
    left = std::clamp(left, 0, w);
    top = std::clamp(top, 0, h);
    right = std::clamp(right, 0, w);
    bottom = std::clamp(bottom, 0, h);
    // A thin rectangle on a small picture can round to nothing: with 10 pixels shown 493 wide, 100
    // to 105 gives 2 and 2.
    if (right <= left || bottom <= top)
        return {};
    return QRect(left, top, right - left, bottom - top);
}

QRectF RefitInBox(int cw, int ch, const QRectF &box)
{
    if (cw <= 0 || ch <= 0 || box.isEmpty())
        return {};
    const double ratio = double(ch) / cw;
    // The same rule as in FitInEditBox. A 1000 x 200 cut in the right box becomes 493 x 98.6 with
    // its top at about 145.6.
    const double s = ratio < 0.75 ? cw / box.width() : ch / box.height();
    return QRectF(box.left() + box.width() / 2 - (cw / s) / 2, box.top() + box.height() / 2 - (ch / s) / 2,
                  cw / s, ch / s);
}

} // namespace imageprep
