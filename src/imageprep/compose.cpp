/*
 * Paints the overlays of a scene onto a copy of the base picture: first the pictures in list
 * order, then the text with its shadow, and the card last. The order matters, because the card's
 * background is combined with whatever has been painted beneath it.
 */
#include "compose.h"

#include <QFontMetricsF>
#include <QPainter>

namespace imageprep {

namespace {
QFont scaledFont(const QFont &f, double scale)
{
    QFont s = f;
    // Scales in the unit the font was set in, since Qt reports a pixel size of -1 for a font given
    // in points. 15 pixels at scale 1.5 become 23.
    if (f.pixelSize() > 0)
        s.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * scale))));
    else
        s.setPointSizeF(std::max(0.5, f.pointSizeF() * scale));
    return s;
}
} // namespace

double TextLineStep(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

void DrawOverlayText(QPainter &p, const OverlayText &t, double scale)
{
    if (t.text.isEmpty())
        return;
    // The scale applies to the font alone; the text and shadow positions must already be in the
    // painter's units.
    const QFont font = scaledFont(t.font, scale);
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    const double step = fm.lineSpacing();
    const QStringList lines = t.text.split(u'\n');
    for (int j = 0; j < lines.size(); ++j) {
        // Splitting at the line feed leaves the carriage return of a CR LF pair at the end of the
        // line.
        const QString line = QString(lines[j]).remove(u'\r');
        p.setPen(t.shadowColor);
        p.drawText(QPointF(t.shadowPos.x(), t.shadowPos.y() + j * step + fm.ascent()), line);
        p.setPen(t.textColor);
        p.drawText(QPointF(t.textPos.x(), t.textPos.y() + j * step + fm.ascent()), line);
    }
}

QImage ComposeOverlays(const QImage &base, const OverlayScene &scene)
{
    const bool anything = !scene.pictures.isEmpty() || (scene.text.visible && !scene.text.text.isEmpty())
        || scene.card.visible;
    // With nothing to draw the base comes back in its own format, alpha included; otherwise the
    // result is RGB32 without alpha.
    if (base.isNull() || !anything)
        return base;
    QImage out = base.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const OverlayPicture &o : scene.pictures)
        if (!o.drawn.isNull() && !o.rect.isEmpty())
            p.drawImage(o.rect, o.drawn);
    if (scene.text.visible) {
        p.setRenderHint(QPainter::TextAntialiasing);
        DrawOverlayText(p, scene.text, scene.canvasScale);
    }
    if (scene.card.visible)
        DrawCard(p, scene.card.rect, scene.card.colours, scene.card.texts, CardRendering::Final);
    p.end();
    return out;
}

} // namespace imageprep
