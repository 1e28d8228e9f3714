#include "modemlink.h"

#include <cmath>
#include <limits>

namespace stationlink {

double LeadingNumber(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number += text[i++];
    bool point = false;
    bool digits = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            digits = true;
        } else if (c == u'.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0.0;
}

QString ModeFromFrequency(const QString &frequencyText)
{
    return LeadingNumber(frequencyText) < 144.0 ? QStringLiteral("GMSK") : QStringLiteral("FSK-W");
}

std::optional<DialScale> DialScaleFor(const QString &currentFrequency)
{
    QString digits = currentFrequency;
    digits.remove(u'.');
    digits.remove(u',');
    digits = digits.trimmed();
    bool ok = false;
    const qint64 khz = digits.toLongLong(&ok);
    if (!ok || khz < 0 || khz * 1000 > std::numeric_limits<qint32>::max())
        return std::nullopt;
    DialScale s;
    s.lowerSideband = khz < 10000;
    s.rfFrequencyHz = qint32(khz * 1000);
    return s;
}

QString SignalReportText(double signalToNoise)
{
    // nearbyint rounds to the even neighbour in the default rounding mode.
    const double r = std::nearbyint(signalToNoise);
    return QStringLiteral("S/N=%1dB").arg(qint64(r));
}

QString CwIdText(const QString &ownCallsign)
{
    return QStringLiteral("de ") + ownCallsign;
}

bool CwIdOnDataSent(bool *tuneActive, bool cwIdOn)
{
    if (*tuneActive) {
        *tuneActive = false;
        return false;
    }
    return cwIdOn;
}

QString ScaleLabelTip(const QString &labelText)
{
    // Texts as the operators know them, spelling included.
    return labelText == QLatin1String("Frequency") ? QStringLiteral(" Click to display tone freqency ")
                                                   : QStringLiteral(" Click to display radio freqency ");
}

} // namespace stationlink
