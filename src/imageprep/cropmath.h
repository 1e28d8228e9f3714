#pragma once
// Window-free arithmetic of the crop and colour editor: the window's layout,
// the fit of a picture into its boxes, the crop rectangle's hover, press, drag
// and release, and the cut of the full-size picture.

#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace imageprep {

// ---- layout (pixels of the window's client area, or of the backdrop)

constexpr int kEditClientWidth = 1046;
constexpr int kEditClientHeight = 590;

struct EditLayout {
    QRectF picOuter;      // on the window
    QRectF shape2;        // left box, in picOuter
    QRectF shape3;        // right box, in picOuter
    QRectF frCrop;        // on the window
    QRectF cmdCrop, cmdUndo, cmdDone;   // in frCrop
    QRectF frame1;        // on the window
    QRectF lblBrightness, lblBvalue, hscBrightness;
    QRectF lblContrast, lblCvalue, hscContrast;
    QRectF lblColor, lblColorValue, hscColor;
    QRectF lblHue, lblHueValue, hscHue;
    QRectF cmdUndoChange, cmdBCdone;    // in Frame1
    double boxWidth = 0;  // B
    double boxHeight = 0; // H
};
// For a client width Wi: B = Wi / 2 - 30, H = B / 4 x 3; the frames' contents
// are given in twips (15 per pixel) and returned in pixels.
EditLayout LayoutEditWindow(double clientWidth = kEditClientWidth);

// The fitted size of a w x h picture in the editor's B x H boxes (the height
// fit from a ratio of exactly 0.75 on); empty for an empty picture.
QSizeF FitInEditBox(int w, int h, double boxWidth, double boxHeight);
// picOriginol: centred 5 px right of the left box's centre; picEdit: centred in
// the right box (both in picOuter).
QRectF OriginalBoxPlace(int w, int h, const EditLayout &l);
QRectF EditBoxPlace(int w, int h, const EditLayout &l);

// ---- crop rectangle (pixels of picEdit's inner area)

enum class CropPointer { Crosshair, Move, WestEast, NorthSouth, NorthWestSouthEast, NorthEastSouthWest };

constexpr double kEdgeZone = 20.0;

struct CropBounds {
    double left = 0, top = 0, right = 0, bottom = 0;
};
CropBounds StoreCropBounds(const QRectF &rect);
bool InsideCropRect(const CropBounds &b, double x, double y);

// The start place: a quarter in from the left and top, half the size.
QRectF CropStartRect(double wp, double hp);

class CropTracker {
public:
    QRectF rect;          // Shape1
    CropBounds bounds;    // stored at placing and at every release
    CropPointer pointer = CropPointer::Crosshair;
    bool moving = false, sizing = false;
    bool verticalOnly = false, horizontalOnly = false;
    double anchorX = 0, anchorY = 0, startLeft = 0, startTop = 0;

    void place(const QRectF &r);
    // A pointer move: hover while idle (returns the pointer to show), else the
    // drag. wp, hp: the working copy's inner size.
    CropPointer mouseMove(double x, double y, double wp, double hp);
    void mouseDown(double x, double y);
    void mouseUp();

private:
    void hover(double x, double y);
};

// The region of a full w x h picture that the rectangle covers in a wp x hp
// working copy: the same fractions, rounded to whole pixels, inside the
// picture. Empty when the rectangle or the picture is empty.
QRect CropRegion(const QRectF &rect, double wp, double hp, int w, int h);

// The cut re-fitted into the right box: the width fit below a ratio of 0.75,
// centred in the box; empty for an empty cut.
QRectF RefitInBox(int cw, int ch, const QRectF &box);

} // namespace imageprep
