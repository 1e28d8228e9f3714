/*
 * Converts between playback seconds and places on the player's panel, and formats the remaining
 * time. The functions keep no state; without a positive duration, thumb and seek results are 0.
 */
#include "videomath.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace videopanel {

QString timeLabel(qint64 durationSec, double positionSec)
{
    // Whole seconds played are subtracted: 3725 with position 5.9 leaves 3720, shown as "1:02:00".
    qint64 r = durationSec - qint64(std::floor(std::max(0.0, positionSec)));
    if (r < 0)
        r = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(r / 3600)
        .arg((r / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(r % 60, 2, 10, QLatin1Char('0'));
}

int thumbOffset(double positionSec, double durationSec)
{
    if (!(durationSec > 0))
        return 0;
    // 30 s of 120 s gives 106.25, so offset 106.
    const double p = ThumbTravel * std::clamp(positionSec / durationSec, 0.0, 1.0);
    return int(roundEven(p));
}

double seekFromBar(double x, double durationSec)
{
    if (!(durationSec > 0))
        return 0;
    return std::clamp((x - BarLeft) / BarLength, 0.0, 1.0) * durationSec;
}

double seekFromThumb(double thumbLeft, double durationSec)
{
    if (!(durationSec > 0))
        return 0;
    // Divides by the thumb's travel, not the bar's length, so a thumb at its right stop means the
    // end.
    return std::clamp((thumbLeft - BarLeft) / ThumbTravel, 0.0, 1.0) * durationSec;
}

double clampThumbLeft(double left)
{
    return std::clamp(left, double(BarLeft), double(BarLeft + ThumbTravel));
}

int volumeFromWedge(double x)
{
    x = std::clamp(x, 5.0, 130.0);
    // At the left edge, 5 / 1.3 - 5 is below zero, hence the clamp to 0.
    return int(std::clamp<long long>(roundEven(x / 1.3 - 5), 0, 100));
}

double stepPosition(double positionSec, double stepSec, double durationSec)
{
    const double p = positionSec + stepSec;
    if (durationSec > 0)
        return std::clamp(p, 0.0, durationSec);
    // With no known duration, only the start limits the step.
    return std::max(0.0, p);
}

} // namespace videopanel
