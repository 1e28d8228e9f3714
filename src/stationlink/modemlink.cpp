/*
 * Stateless conversions between modem values and text; the tune mark passed to CwIdOnDataSent is
 * the one thing changed in the caller's data.
 */
#include "modemlink.h"

#include <cmath>
#include <limits>

namespace stationlink {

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
    // "14.230" becomes 14230, giving 14,230,000 Hz and no lower sideband; "7.165" becomes 7165 and
    // sets it. "14.23" would read as 1423 kHz.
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
    // The mark is used up here, so the next notice follows cwIdOn again.
    if (*tuneActive) {
        *tuneActive = false;
        return false;
    }
    return cwIdOn;
}

} // namespace stationlink
