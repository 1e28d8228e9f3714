#pragma once
// Window-free parts of the CQ/73 page: the slot files and their places in the
// gallery, the canvas placement, the caption effects and the station picture.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace panes {

// ---- Gallery (coordinate space 689 x 562 units) --------------------------

constexpr int kCQSlots = 16;

// "<data>/CQimages/CQ<n>.jpg" or "<data>/73images/73<n>.jpg", n = 1..16.
QString CQSlotPath(const QString &dataFolder, bool cqGallery, int slot);
// Frame of slot n: left 5 + 170 c, top 2/130/258/385 by row, 168 x 126.
QRectF CQSlotFrame(int slot);
// A W x H picture in a slot frame: the width when H/W <= 0.75, else the
// height; centred, then clamped to the frame. Empty for a picture of no size.
QRectF CQSlotFit(int w, int h, const QRectF &frame);

struct CQTabs {
    QRectF cq, seventyThree;  // button and face share one rectangle
    double cqPoints, seventyThreePoints;
};
// The tab of the shown gallery is larger and stands higher.
CQTabs CQTabGeometry(bool cqShown, double guiScale);

// ---- Caption drawing ------------------------------------------------------

struct CQStyle {
    QString face = QStringLiteral("Arial");
    bool bold = true;
    bool italic = false;
    QColor text = Qt::white;
    QColor shadow = Qt::black;
    int effect = 0;  // 0 shadow, 1 outline, 2 3d
};

// One drawing of a text: where and in which colour.
struct TextPass {
    QPoint at;
    QColor colour;
};
// The passes of one text line by the effect, the text itself last.
// `callsignLine` selects the callsign row of effect 0 (shadow beside, text
// raised by 7 pixels).
QList<TextPass> CQTextPasses(int effect, QPoint at, const QColor &text, const QColor &shadow, bool callsignLine);

// Where the canvas lies in the page area for a W x H picture: a picture
// wider than the area fills its width, else its height; centred. The whole
// area for a picture of no size.
QRectF CQCanvasRect(int w, int h, const QSizeF &area);

// The caption's size in points for a canvas width (width / 8).
double CQCaptionPoints(double canvasWidth);

// Draws caption and callsign on a canvas image by the effect: caption at
// (nearest(Wc/2 - tw/2), 10), callsign below it at 10 + th(caption).
void DrawCQText(QImage &canvas, const QString &caption, const QString &callsign, const CQStyle &style);

// A canvas of `size` pixels: the background picture stretched over it (or
// the plain colour when `background` is null), then caption and callsign.
QImage RenderCQCanvas(const QSize &size, const QImage &background, const QColor &colour, const QString &caption,
                      const QString &callsign, const CQStyle &style);

// The station picture: the CQ background stretched over a canvas of the
// canvas rectangle's size in `area`, callsign at 30 from the top and the
// operator's name at 2 S + 30, centred, in the text colour.
QImage RenderStationPicture(const QImage &cqBackground, const QSizeF &area, const QString &callsign,
                            const QString &name, const CQStyle &style);

} // namespace panes
