#pragma once
// Shared constants and small helpers of the modem's signal processing.
// Everything under this header is plain C++ (no Qt) so tests and benchmarks
// drive it directly.

#include <complex>
#include <string>

namespace mdsp {

using cfloat = std::complex<float>;

constexpr int SampleRate = 8000;         // audio samples per second, in and out
constexpr int DefaultSymbolRate = 250;   // symbols per second
constexpr int SamplesPerSymbol = SampleRate / DefaultSymbolRate;
constexpr float Pi = 3.14159265358979f;
// Symbols of steady upper tone that open a transmission (half a second and
// the one its modulator is primed with).
constexpr int OpeningToneBits = 126;
// Alternating bits (1 first) that end a transmission's opening tone, for the
// receiver's symbol timing; "00" follows them.
constexpr int OpeningAlternating = 16;

enum class Mode {
    Gmsk,   // "GMSK": narrow, continuous phase, modulation index 0.5
    FskW,   // "FSK-W": wide shift (1000 Hz) for FM transceivers
};

// "GMSK" / "FSK-W" (case-insensitive); anything else reads as GMSK.
Mode modeFromName(const std::string &name);
const char *modeName(Mode m);

// Frequency deviation (Hz, each side of the carrier) and the Gaussian
// bandwidth-time product of the frequency pulse for a mode.
struct ModeParams {
    float deviationHz;
    float bt;
    int decimation;        // receiver's first decimation from SampleRate
    float filterCutoffHz;  // receiver's channel filter, one side, -6 dB
    float bandHalfWidthHz; // half the occupied band, for S/N and squelch
};
ModeParams modeParams(Mode m);

// dB <-> power ratio.
float toDb(float ratio);
float fromDb(float db);

} // namespace mdsp
