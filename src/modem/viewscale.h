#pragma once
// Arithmetic of the spectrum view's horizontal scale: audio tone from 0 to
// 3,000 Hz, or the dial frequency (the radio frequency plus the tone on
// upper sideband, minus it on lower sideband, drawn mirrored so that the
// dial frequency always grows to the right).

#include <QString>

#include <functional>
#include <vector>

namespace viewscale {

constexpr double MaxToneHz = 3000.0;

// Tone at a fraction 0..1 of the width, and back.
double toneAt(double fraction, long long rfHz, bool lowerSideband);
double fractionOf(double toneHz, long long rfHz, bool lowerSideband);
// Dial frequency in Hz of a tone (rfHz 0: the tone itself).
long long dialHz(double toneHz, long long rfHz, bool lowerSideband);
// Text of a scale mark: "1500" for the tone scale, "14234.5" (kHz) for the
// dial scale.
QString label(double toneHz, long long rfHz, bool lowerSideband);
// The short text of a dial-scale mark: the kHz within the MHz ("500.5" for
// 145,500.5 kHz); a tone mark's text is already short.
QString shortLabel(double toneHz, long long rfHz, bool lowerSideband);

// One labelled mark of the scale: its tone, the middle of its text in pixels
// from the scale's left end, and the text.
struct ScaleLabel {
    int toneHz = 0;
    int x = 0;
    QString text;
};
// The labels of a scale `width` pixels wide, none overlapping another or
// reaching past an end, with at least `gap` pixels between two: the inner
// 500 Hz marks when their texts fit, else every other one, else the short
// texts the same way, else the middle mark's short text alone, else none.
// textWidth measures a text in pixels.
std::vector<ScaleLabel> scaleLabels(int width, long long rfHz, bool lowerSideband,
                                    const std::function<int(const QString &)> &textWidth, int gap = 6);

// The spectrum line: one value per 10 Hz column from 0 to 3,000 Hz, the
// power (dB) of the strongest spectrum bin whose centre lies in the column.
// `frame` holds power per bin of binHz from 0 Hz up.
constexpr int Columns = 300;
constexpr double ColumnHz = MaxToneHz / Columns;
std::vector<float> spectrumLine(const std::vector<float> &frame, double binHz);
// Tone at the middle of a column.
inline double columnTone(int column) { return (column + 0.5) * ColumnHz; }

// The noise floor of one line: its lower quarter (the view follows it
// slowly from line to line).
float lineFloor(const std::vector<float> &lineDb);
// The view shows this many dB above the floor it draws from.
constexpr float ShownRangeDb = 45.0f;
// That floor: the tracked noise floor, but never further below the line's
// strongest column than the shown range (on a clean, quiet input the
// tracked floor sinks to the last traces of rounding, which would then be
// drawn as full-height spikes across the band).
float shownFloor(const std::vector<float> &lineDb, float trackedFloorDb);
// Height 0..1 at which the line draws a column's value.
double lineHeight(float db, float floorDb);

} // namespace viewscale
