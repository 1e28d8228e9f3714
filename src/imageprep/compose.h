#pragma once
// The overlay editor's composition: what the canvas shows, painted into the
// full-size picture. Everything is given in pixels of the picture; the text's
// font in pixels of the canvas on the screen together with the canvas's scale
// (picture pixels per screen pixel), so that the picture shows the text where
// and as large as the canvas does.

#include "card.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QVector>

class QPainter;

namespace imageprep {

struct OverlayPicture {
    QImage drawn;      // the picture stretched over the box with its border
    QRectF rect;       // picture pixels
};

struct OverlayText {
    bool visible = false;
    QString text;            // lines separated by "\n"
    QFont font;              // as the canvas shows it (pixel size on the screen)
    QColor textColor, shadowColor;
    QPointF textPos, shadowPos;   // picture pixels
};

struct OverlayCard {
    bool visible = false;
    QRectF rect;             // picture pixels
    CardColours colours;
    CardTexts texts;
};

struct OverlayScene {
    QVector<OverlayPicture> pictures;   // in drawing order
    OverlayText text;
    OverlayCard card;
    double canvasScale = 1.0;           // picture pixels per screen pixel
};

// The line step of a text in a font: the font's line spacing.
double TextLineStep(const QFont &font);
// Draws the text's lines (shadow first, then the text, line by line) with the
// font scaled by `scale`, each line's box top-left at pos + (0, J x step).
void DrawOverlayText(QPainter &p, const OverlayText &t, double scale);
// The base with the visible pictures, then the text with its shadow, then the
// card painted on. Nothing visible: the base unchanged.
QImage ComposeOverlays(const QImage &base, const OverlayScene &scene);

} // namespace imageprep
