/*
 * Converts between audio tones and positions on the spectrum view's scale, and turns a power
 * spectrum into the drawn line. A frequency of 0 selects the plain tone scale, which toneAt and
 * fractionOf leave unmirrored whatever the sideband flag says. For drawing, spectrumLine reduces a
 * frame to dB columns, shownFloor picks the base level, and lineHeight maps each column against
 * that base.
 */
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
    // On a lower-sideband dial scale, fraction 0.25 gives 0.75 * 3000 = 2250 Hz; fractionOf turns
    // 2250 Hz back into 0.25.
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

QString shortLabel(double toneHz, long long rfHz, bool lowerSideband)
{
    if (rfHz == 0)
        return label(toneHz, rfHz, lowerSideband);
    // Adding 50 before the integer division rounds to the nearest 0.1 kHz: 14,234,549 Hz becomes
    // 142345 and shows "234.5", while 14,234,550 Hz becomes 142346 and shows "234.6".
    const long long tenthsKHz = (dialHz(toneHz, rfHz, lowerSideband) + 50) / 100; // 0.1 kHz steps
    const long long withinMHz = tenthsKHz % 10000;
    return QString::number(withinMHz / 10) + u'.' + QString::number(withinMHz % 10);
}

std::vector<ScaleLabel> scaleLabels(int width, long long rfHz, bool lowerSideband,
                                    const std::function<int(const QString &)> &textWidth, int gap)
{
    // Fills out with one set of marks and gives up at the first text that does not fit. The
    // partial result is cleared by the next try.
    auto place = [&](const std::vector<int> &tones, bool shortText, std::vector<ScaleLabel> &out) {
        out.clear();
        int lastRight = 0;
        for (int tone : tones) {
            ScaleLabel l;
            l.toneHz = tone;
            l.x = int(fractionOf(tone, rfHz, lowerSideband) * (width - 1));
            l.text = shortText ? shortLabel(tone, rfHz, lowerSideband) : label(tone, rfHz, lowerSideband);
            const int w = textWidth(l.text);
            const int left = l.x - w / 2;
            const int right = left + w;
            if (left < 0 || right > width || (!out.empty() && left < lastRight + gap))
                return false;
            lastRight = right;
            out.push_back(l);
        }
        return true;
    };
    // Marks in the order they are drawn, left to right on the screen.
    auto ordered = [&](std::vector<int> tones) {
        // On a mirrored scale 2500 lies left of 500. The overlap test in place looks at the
        // previous label alone, so the tones must come sorted by position.
        std::sort(tones.begin(), tones.end(), [&](int a, int b) {
            return fractionOf(a, rfHz, lowerSideband) < fractionOf(b, rfHz, lowerSideband);
        });
        return tones;
    };
    const std::vector<int> every = ordered({500, 1000, 1500, 2000, 2500});
    const std::vector<int> everyOther = ordered({500, 1500, 2500});
    const std::vector<int> middle{1500};
    std::vector<ScaleLabel> out;
    for (bool shortText : {false, true})
        for (const std::vector<int> *tones : {&every, &everyOther})
            if (place(*tones, shortText, out))
                return out;
    if (place(middle, true, out))
        return out;
    return {};
}

std::vector<float> spectrumLine(const std::vector<float> &frame, double binHz)
{
    // Each bin goes to exactly one column, the one its centre falls in, so
    // that a tone shows as one peak. Bins are narrower than columns, so
    // every column gets at least one.
    std::vector<float> peak(Columns, 0.0f);
    for (size_t k = 0; k < frame.size(); ++k) {
        // With bins of 4 Hz, bins 0 to 2 (0, 4 and 8 Hz) fall in column 0 and bin 3 (12 Hz) in
        // column 1.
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

float lineFloor(const std::vector<float> &lineDb)
{
    if (lineDb.empty())
        return -120.0f;
    std::vector<float> sorted(lineDb);
    // A partial sort is enough to put the lower-quartile value in its place: index 75 of 300
    // columns.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 4, sorted.end());
    return sorted[sorted.size() / 4];
}

float shownFloor(const std::vector<float> &lineDb, float trackedFloorDb)
{
    if (lineDb.empty())
        return trackedFloorDb;
    const float top = *std::max_element(lineDb.begin(), lineDb.end());
    // With the strongest column at -20 dB and a tracked floor of -100 dB, the result is -68 dB.
    return std::max(trackedFloorDb, top - ShownRangeDb - 3.0f);
}

double lineHeight(float db, float floorDb)
{
    return std::clamp((double(db) - floorDb + 3.0) / ShownRangeDb, 0.0, 1.0);
}

} // namespace viewscale
