/*
 * Turns the facts of a reception into the texts of a confirmation card and paints that card.
 * MakeCardTexts() builds the title and takes the date and time cells from CardTimeCells(), which
 * converts the local reception time to UTC. DrawCard() then places these texts in one layout of
 * fractions of the card's width and height, which preview and final picture share; only rounding,
 * pen, inset and font size differ.
 */
#include "card.h"

#include "mainwindow/skins.h"
#include "services/filekind.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace imageprep {

bool ApplyCardDefaults(qint32 &back, qint32 &text, qint32 &line)
{
    // One value other than 0 counts as a choice of colours, and the remaining zeros are then kept
    // as they are.
    if (back != 0 || text != 0 || line != 0)
        return false;
    back = 65280;
    text = 16777215;
    // 65535 is 0x00FFFF and means yellow because red sits in the lowest byte.
    line = 65535;
    return true;
}

QDateTime Time_LocalToUTC(const QDateTime &local)
{
    QDateTime t = local;
    // Only relabels the clock reading as local time; toUTC() does the shift. At five hours behind
    // UTC, 23:30 becomes 04:30 of the next day, so the date cell can change too.
    t.setTimeSpec(Qt::LocalTime);
    return t.toUTC();
}

CardTime CardTimeCells(const QString &lastTime)
{
    const QDateTime local = ParseTrailerDate(lastTime);
    if (!local.isValid())
        return {};
    const QDateTime utc = Time_LocalToUTC(local);
    // The C locale keeps the digits the same whatever language the user has set.
    const QLocale c = QLocale::c();
    return {c.toString(utc, QStringLiteral("MM/dd/yyyy")), c.toString(utc, QStringLiteral("HH:mm"))};
}

CardTexts MakeCardTexts(const QString &ownCallsign, const QString &senderLine, const QString &lastTime,
                        const QString &frequency, const QString &report)
{
    CardTexts t;
    QString sender = senderLine;
    sender.remove(QStringLiteral("de "));
    t.title = ownCallsign + QStringLiteral(" confirms image from ") + sender;
    const CardTime time = CardTimeCells(lastTime);
    t.date = time.date;
    t.utc = time.utc;
    t.frequency = frequency;
    t.report = report;
    return t;
}

namespace {

void text(QPainter &p, const QString &s, double x, double y, bool centred)
{
    if (s.isEmpty())
        return;
    const QFontMetricsF fm(p.font(), p.device());
    if (centred)
        x -= fm.horizontalAdvance(s) / 2;
    // y is the top of the line, but drawText() wants the baseline, hence the added ascent.
    p.drawText(QPointF(x, y + fm.ascent()), s);
}

} // namespace

void DrawCard(QPainter &p, const QRectF &card, const CardColours &colours, const CardTexts &texts,
              CardRendering rendering, double previewHeightPx)
{
    const bool final = rendering == CardRendering::Final;
    // The final card is snapped to whole units; the preview keeps its fractions.
    const double x0 = final ? std::nearbyint(card.left()) : card.left();
    const double y0 = final ? std::nearbyint(card.top()) : card.top();
    const double W = final ? std::nearbyint(card.width()) : card.width();
    const double H = final ? std::nearbyint(card.height()) : card.height();
    if (W <= 0 || H <= 0)
        return;
    p.save();
    p.translate(x0, y0);

    // The background: what lies beneath, ANDed with the back colour.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    // With pure green as back colour, a pixel (200, 100, 50) beneath becomes (0, 100, 0): the
    // picture stays visible through the card.
    p.fillRect(QRectF(0, 0, W, H), colourFromValue(colours.back));
    // Without this the frame and the texts would be ANDed with the picture as well.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // A final card 330 high gets 330 / 50 = 6.6, so a pen of 7.
    const int penWidth = final ? std::max(1, int(std::nearbyint(H / 50))) : 1;
    QPen pen(colourFromValue(colours.line), penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double inset = final ? 0 : 0.03 * H;
    const double bottom = final ? H : 0.97 * H;
    // Lines inside the card: a pen of width n centred on the edge would lose
    // half of it outside.
    const double half = final ? penWidth / 2.0 : 0.5;
    p.drawRect(QRectF(QPointF(inset + half, inset + half), QPointF(W - inset - half, bottom - half)));
    p.drawRect(QRectF(QPointF(inset + half, 0.33 * H), QPointF(W - inset - half, 0.66 * H)));
    // Four rules split the band and the row below it into five columns; the text positions further
    // down depend on these fractions.
    for (double fx : {0.28, 0.45, 0.65, 0.85})
        p.drawLine(QPointF(fx * W, 0.33 * H), QPointF(fx * W, bottom));

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // A final card 210 high gets 30 points, a preview of 130 pixels 20. Without a preview height H
    // stands in, and the floor of 1 keeps the size valid for Qt.
    font.setPointSizeF(std::max(1.0, final ? H / 7 : (previewHeightPx > 0 ? previewHeightPx : H) / 6.5));
    p.setFont(font);
    p.setPen(colourFromValue(colours.text));
    text(p, texts.title, W / 2, 0.06 * H, true);
    text(p, QStringLiteral("Date"), 0.11 * W, 0.38 * H, false);
    text(p, QStringLiteral("UTC"), 0.33 * W, 0.38 * H, false);
    text(p, QStringLiteral("Freq"), 0.51 * W, 0.38 * H, false);
    text(p, QStringLiteral("Mode"), 0.7 * W, 0.38 * H, false);
    text(p, QStringLiteral("SNR"), 0.877 * W, 0.38 * H, false);
    // Values are centred in their columns, except the UTC time, which starts at a fixed left edge.
    text(p, texts.date, 0.145 * W, 0.7 * H, true);
    text(p, texts.utc, 0.32 * W, 0.7 * H, false);
    text(p, texts.frequency, 0.55 * W, 0.7 * H, true);
    text(p, texts.mode, 0.75 * W, 0.7 * H, true);
    text(p, texts.report, 0.927 * W, 0.7 * H, true);
    p.restore();
}

} // namespace imageprep
