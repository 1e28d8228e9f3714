#pragma once
// The main window's geometry at a GUI scale: the client area is 995 x 600
// pixels times the scale; the control column and the picture area stand at
// fixed fractions of it, the frames' contents at twip constants times the
// scale, the picture area's contents in a fixed scale of 685 x 560 units.
// Pure arithmetic: the window only applies these rectangles.

#include <QRect>
#include <QRectF>
#include <QString>

namespace mainlayout {

constexpr int kTwipsPerPixel = 15;
constexpr double kAreaUnitsX = 685.0;
constexpr double kAreaUnitsY = 560.0;

// The station lists' point size for a scale, or 0 when the scale is not one
// of 1.0, 1.1 .. 2.0 (the lists then keep their size).
int listFontPoints(float scale);

struct Layout {
    float scale = 1.0f;
    int W = 0, H = 0;          // client size in pixels
    bool columnLeft = false;
    // In window pixels.
    QRect frRx, frTx, frOnAir, picPics, cmdLeft, cmdRight, picSettings, picMsg;
    // In pixels of their frame.
    QRect lblFrom, picCall, picInfo, picView;
    QRect picLoadPic, picUploading, picTransmit, piccmdCQ, lblIDon, lblRPTRon, cboFreq, picTune, picTxProg;
    QRect lblOnAir, lblRxOk, lstOnAir, lstRxOk;
    // In pixels of picInfo / picView / picTxProg.
    QRect picFreq, picMode, picSNR, modemView, lblTxProg;
    // In pixels of picPics.
    QRect picTabstrip, picRx, picTx, picCQ, picLastRx, picLastTx, picDS, picTxText;
    QRect lblRxDe, lblTxDe, lblRxName, lblTxName;
    QRect linCaption;   // the line from (110, 530) to (110, 560), one pixel wide
    // The block-list panel over the receive frame, window pixels.
    QRect picBlock;
    // Font sizes in points.
    double font10 = 10, font12 = 12, font11 = 11, font14 = 14;
    int listFont = 11; // 0: keep
};

// The whole layout for a scale and a column side ("Left" exactly: left;
// anything else: right).
Layout compute(float scale, const QString &panelSide);

// The column swap from the last computed layout (only horizontal places move).
void swapRight(Layout &l);
void swapLeft(Layout &l);

// A rectangle given in picture-area units, in pixels of a picture area of
// the given pixel size.
QRect areaRect(double x, double y, double w, double h, QSize areaPixels);
// A rectangle in twips times the scale, in pixels.
QRect twipRect(double x, double y, double w, double h, float scale);

// A rectangle in a child's own units (ux x uy across its pixel size).
QRect unitRect(double x, double y, double w, double h, QSize pixels, double ux, double uy);

} // namespace mainlayout
