/*
 * Turns the CQ/73 page's style and texts into slot places, text passes and finished images,
 * keeping no state between calls. RenderCQCanvas paints the background and leaves the words to
 * DrawCQText, which gets the layers of each line from CQTextPasses and paints them in list order.
 * RenderStationPicture sizes its own canvas through CQCanvasRect and draws plain text without an
 * effect. Both set the image's resolution before a font is measured, since the centring depends on
 * the measured widths.
 */
#include "cqpictures.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace panes {

namespace {
// To the nearest integer, halves to the even one.
int nearest(double v) { return int(std::nearbyint(v)); }

// Canvas images measure fonts at the screen's 96 dots per inch, so a size in
// points draws as it did on screen.
void setScreenDpi(QImage &img)
{
    // 96 / 0.0254 is about 3779.5, set as 3780 dots per metre. It has to be set before a painter
    // opens on the image, or the fonts are measured at another resolution.
    const int dpm = qRound(96 / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
}

QFont captionFont(const CQStyle &style, double points)
{
    QFont f(style.face);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setPointSizeF(std::max(1.0, points));
    return f;
}

void drawPasses(QPainter &p, const QString &text, const QList<TextPass> &passes)
{
    // A pass holds the top left corner of the text while drawText wants the baseline, hence the
    // ascent. The painter must already carry the caption font.
    const int ascent = p.fontMetrics().ascent();
    for (const TextPass &pass : passes) {
        p.setPen(pass.colour);
        p.drawText(QPoint(pass.at.x(), pass.at.y() + ascent), text);
    }
}
} // namespace

QString CQSlotPath(const QString &dataFolder, bool cqGallery, int slot)
{
    const QDir data(dataFolder);
    return cqGallery ? data.filePath(QStringLiteral("CQimages/CQ%1.jpg").arg(slot))
                     : data.filePath(QStringLiteral("73images/73%1.jpg").arg(slot));
}

QRectF CQSlotFrame(int slot)
{
    static const double tops[4] = {2, 130, 258, 385};
    const int r = (slot - 1) / 4, c = (slot - 1) % 4;
    return QRectF(5 + 170 * c, tops[std::clamp(r, 0, 3)], 168, 126);
}

QRectF CQSlotFit(int w, int h, const QRectF &frame)
{
    if (w <= 0 || h <= 0)
        return QRectF();
    // A 320 x 256 picture has r = 0.8, so the height decides: s = 256 / 126, and it becomes 157.5
    // x 126 in a 168 x 126 frame.
    const float r = float(h) / float(w);
    const double s = r <= 0.75f ? w / frame.width() : h / frame.height();
    const double fw = w / s, fh = h / s;
    double left = frame.left() + frame.width() / 2 - fw / 2;
    double top = frame.top() + frame.height() / 2 - fh / 2;
    QRectF rect(left, top, fw, fh);
    // In a 4:3 frame the fit already lies inside, bar rounding; these steps matter for a frame of
    // other proportions. Position comes first because setWidth and setHeight keep the left and top
    // edges.
    if (rect.left() < frame.left())
        rect.moveLeft(frame.left());
    if (rect.top() < frame.top())
        rect.moveTop(frame.top());
    if (rect.width() > frame.width())
        rect.setWidth(frame.width());
    if (rect.height() > frame.height())
        rect.setHeight(frame.height());
    return rect;
}

CQTabs CQTabGeometry(bool cqShown, double guiScale)
{
    CQTabs t;
    if (cqShown) {
        t.cq = QRectF(10, 517, 80, 40);
        t.seventyThree = QRectF(95, 522, 70, 30);
        t.cqPoints = 20 * guiScale;
        t.seventyThreePoints = 12 * guiScale;
    } else {
        t.cq = QRectF(15, 522, 70, 30);
        t.seventyThree = QRectF(90, 517, 80, 40);
        t.cqPoints = 12 * guiScale;
        t.seventyThreePoints = 20 * guiScale;
    }
    return t;
}

QList<TextPass> CQTextPasses(int effect, QPoint at, const QColor &text, const QColor &shadow, bool callsignLine)
{
    QList<TextPass> passes;
    switch (effect) {
    case 1:
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                passes.append({QPoint(at.x() - dx, at.y() - dy), shadow});
        passes.append({at, text});
        break;
    case 2: {
        // k grows by 0.1 in single precision: 0.0 .. 0.9, ten layers.
        float k = 0.0f;
        // The layers go from black at the text's place to nine tenths of its colour 9 pixels right
        // and down, so a red of 200 ends at 180. The shadow colour plays no part.
        for (int i = 0; i < 10; ++i) {
            const QColor c(nearest(k * text.red()), nearest(k * text.green()), nearest(k * text.blue()));
            passes.append({QPoint(nearest(at.x() + 10 * k), nearest(at.y() + 10 * k)), c});
            k += 0.1f;
        }
        break;
    }
    default:
        if (callsignLine) {
            // Here too the shadow lies 7 right and 7 down of the text; the pair as a whole sits 7
            // pixels higher.
            passes.append({QPoint(at.x() + 7, at.y()), shadow});
            passes.append({QPoint(at.x(), at.y() - 7), text});
        } else {
            passes.append({QPoint(at.x() + 7, at.y() + 7), shadow});
            passes.append({at, text});
        }
        break;
    }
    return passes;
}

QRectF CQCanvasRect(int w, int h, const QSizeF &area)
{
    if (w <= 0 || h <= 0)
        return QRectF(QPointF(0, 0), area);
    // Compared with the page area's own proportions, so the whole canvas is
    // always visible (the area is not 4:3).
    const double r = double(h) / w;
    // In an area of 685 x 514 a 640 x 480 picture has r = 0.75, just under 0.7504, so it fills the
    // width and becomes 685 x 513.75, 0.125 from the top.
    const double s = r < area.height() / area.width() ? w / area.width() : h / area.height();
    const double cw = w / s, ch = h / s;
    return QRectF(area.width() / 2 - cw / 2, area.height() / 2 - ch / 2, cw, ch);
}

double CQCaptionPoints(double canvasWidth) { return canvasWidth / 8; }

void DrawCQText(QImage &canvas, const QString &caption, const QString &callsign, const CQStyle &style)
{
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(captionFont(style, CQCaptionPoints(canvas.width())));
    const QFontMetrics fm = p.fontMetrics();
    const int wc = canvas.width();
    const QPoint first(nearest(wc / 2.0 - fm.horizontalAdvance(caption) / 2.0), 10);
    const QPoint second(nearest(wc / 2.0 - fm.horizontalAdvance(callsign) / 2.0), nearest(10.0 + fm.height()));
    drawPasses(p, caption, CQTextPasses(style.effect, first, style.text, style.shadow, false));
    drawPasses(p, callsign, CQTextPasses(style.effect, second, style.text, style.shadow, true));
}

QImage RenderCQCanvas(const QSize &size, const QImage &background, const QColor &colour, const QString &caption,
                      const QString &callsign, const CQStyle &style)
{
    QImage canvas(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    setScreenDpi(canvas);
    canvas.fill(colour);
    if (!background.isNull()) {
        // The block ends this painter before DrawCQText opens its own, since an image takes one
        // painter at a time.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(canvas.rect(), background);
    }
    DrawCQText(canvas, caption, callsign, style);
    return canvas;
}

QImage RenderStationPicture(const QImage &cqBackground, const QSizeF &area, const QString &callsign,
                            const QString &name, const CQStyle &style)
{
    const QRectF r = CQCanvasRect(cqBackground.width(), cqBackground.height(), area);
    QImage canvas(QSize(std::max(1, nearest(r.width())), std::max(1, nearest(r.height()))), QImage::Format_RGB32);
    setScreenDpi(canvas);
    canvas.fill(QColor(128, 128, 128));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!cqBackground.isNull())
        p.drawImage(canvas.rect(), cqBackground);
    // The size in points serves as a distance in pixels too: a canvas 640 wide gives s = 80 and
    // puts the name's top at 190.
    const double s = CQCaptionPoints(canvas.width());
    p.setFont(captionFont(style, s));
    p.setPen(style.text);
    const QFontMetrics fm = p.fontMetrics();
    const int wc = canvas.width();
    p.drawText(QPoint((wc - fm.horizontalAdvance(callsign)) / 2, 30 + fm.ascent()), callsign);
    p.drawText(QPoint((wc - fm.horizontalAdvance(name)) / 2, int(2 * s + 30) + fm.ascent()), name);
    return canvas;
}

} // namespace panes
