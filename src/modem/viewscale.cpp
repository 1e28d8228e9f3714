#include "viewscale.h"

#include <cmath>

namespace viewscale {

static bool mirrored(long long rfHz, bool lsb)
{
    return rfHz != 0 && lsb;
}

double toneAt(double fraction, long long rfHz, bool lowerSideband)
{
    return (mirrored(rfHz, lowerSideband) ? 1.0 - fraction : fraction) * MaxToneHz;
}

double fractionOf(double toneHz, long long rfHz, bool lowerSideband)
{
    const double f = toneHz / MaxToneHz;
    return mirrored(rfHz, lowerSideband) ? 1.0 - f : f;
}

long long dialHz(double toneHz, long long rfHz, bool lowerSideband)
{
    if (rfHz == 0)
        return std::llround(toneHz);
    return lowerSideband ? rfHz - std::llround(toneHz) : rfHz + std::llround(toneHz);
}

QString label(double toneHz, long long rfHz, bool lowerSideband)
{
    if (rfHz == 0)
        return QString::number(std::llround(toneHz));
    return QString::number(double(dialHz(toneHz, rfHz, lowerSideband)) / 1000.0, 'f', 1);
}

} // namespace viewscale
