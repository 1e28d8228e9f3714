#pragma once
// The reception-confirmation card: its colours with their defaults, its texts
// (title, date and UTC cells from the reception time, frequency, mode, signal
// report) and its drawing from one layout in fractions of its width and
// height, for the preview on the canvas and for the finished picture.

#include <QDateTime>
#include <QRectF>
#include <QString>

class QPainter;

namespace imageprep {

struct CardColours {
    qint32 back = 0, text = 0, line = 0;
};
// All three 0: the defaults green, white and yellow (written back into the
// caller's values). Returns true when the defaults were put in.
bool ApplyCardDefaults(qint32 &back, qint32 &text, qint32 &line);

// The reception time is local time under its own date's zone rules.
QDateTime Time_LocalToUTC(const QDateTime &local);
struct CardTime {
    QString date;   // "MM/dd/yyyy" (UTC)
    QString utc;    // "HH:mm"
};
// From the trailer-date text of the reception; empty cells when it does not
// read as a date.
CardTime CardTimeCells(const QString &lastTime);

struct CardTexts {
    QString title, date, utc, frequency, mode = QStringLiteral("Talvo"), report;
};
// sender: the RX pane's "de CALL" text, every "de " removed.
CardTexts MakeCardTexts(const QString &ownCallsign, const QString &senderLine, const QString &lastTime,
                        const QString &frequency, const QString &report);

enum class CardRendering { Preview, Final };

// Draws the card into `card` (painter units). The background is the AND of
// what lies beneath and the back colour; frame, band and rules in the line
// colour; text in the text colour. Preview: pen 1, font = previewHeightPx /
// 6.5 points, the frame and band inset by 0.03 H. Final: pen H / 50 rounded
// (at least 1), font H / 7 points, frame and band to the card's edges.
void DrawCard(QPainter &p, const QRectF &card, const CardColours &colours, const CardTexts &texts,
              CardRendering rendering, double previewHeightPx = 0);

} // namespace imageprep
