#include "viewscale.h"

#include <algorithm>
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

std::vector<float> spectrumLine(const std::vector<float> &frame, double binHz)
{
    // Each bin goes to exactly one column, the one its centre falls in, so
    // that a tone shows as one peak. Bins are narrower than columns, so
    // every column gets at least one.
    std::vector<float> peak(Columns, 0.0f);
    for (size_t k = 0; k < frame.size(); ++k) {
        const int c = int(std::floor(double(k) * binHz / ColumnHz));
        if (c >= Columns)
            break;
        peak[size_t(c)] = std::max(peak[size_t(c)], frame[k]);
    }
    std::vector<float> line(Columns);
    for (int c = 0; c < Columns; ++c)
        line[size_t(c)] = 10.0f * std::log10(peak[size_t(c)] + 1e-12f);
    return line;
}

} // namespace viewscale
