#pragma once
// A simulated radio path for tests and benchmarks: optionally a tone twist
// (the upper part of the band louder or softer than the lower, as an FM
// link's pre-emphasis or a mismatched audio path leaves it), an HF
// fading path (two paths of equal mean power, each with its own Rayleigh
// fading of Gaussian Doppler spectrum, the second one delayed), then a
// frequency shift (as a transceiver mistuned by that much), resampling for
// a sound-card clock error and white Gaussian noise for a chosen
// signal-to-noise ratio in 2,500 Hz. Plain C++.

#include "modemdsp.h"

#include <memory>
#include <random>
#include <vector>

namespace mdsp {

struct ChannelParams {
    float snrDb = 99.0f;          // S/N in 2,500 Hz; 99 or more: no noise
    float offsetHz = 0.0f;        // frequency shift of the signal
    float clockPpm = 0.0f;        // sender's sample clock error
    float signalPower = 0.5f;     // mean power of the signal the S/N refers to
    // Fading: off while dopplerSpreadHz is 0. The Doppler spread is twice
    // the standard deviation of each path's Gaussian Doppler spectrum; the
    // second path comes pathDelayMs after the first (0: one Rayleigh path).
    // The mean power through the path equals the input's.
    float dopplerSpreadHz = 0.0f;
    float pathDelayMs = 0.0f;
    // Tone twist: the audio's gain in dB rises linearly with frequency by
    // twistDb per 1000 Hz, so FSK-W's upper tone (2000 Hz) arrives twistDb
    // louder than its lower one (1000 Hz); negative: the lower one louder.
    // Scaled so that the mean power of the two tones stays the same (the
    // S/N refers to it).
    float twistDb = 0.0f;
    unsigned seed = 1;
};

// Fading conditions of the benchmark and the tests.
enum class Fading { None, Moderate, Poor, PoorFlat, Good, Flutter };
// "moderate": 1 ms, 0.5 Hz; "poor": 2 ms, 1 Hz; "poor-flat": no delay, 1 Hz;
// "good": 0.5 ms, 0.1 Hz; "flutter": 0.5 ms, 10 Hz.
const char *fadingName(Fading f);
// Sets the fading fields of p for f.
void applyFading(ChannelParams &p, Fading f);

// Complex gain of one fading path: a complex Gaussian process of unit mean
// power whose spectrum is Gaussian with the given standard deviation (Hz).
// One value per audio sample (the process is made at 100 values a second
// and interpolated).
class FadingGain {
public:
    FadingGain(float sigmaHz, unsigned seed);
    cfloat next();

private:
    void step();
    std::vector<float> taps_;
    std::vector<cfloat> white_;  // circular, taps_.size() values
    size_t pos_ = 0;
    std::mt19937 rng_;
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
    cfloat a_{}, b_{};  // the two values being interpolated between
    int k_ = 0;
};

class Channel {
public:
    explicit Channel(const ChannelParams &p = {});
    ~Channel();
    void setParams(const ChannelParams &p);
    const ChannelParams &params() const { return p_; }
    // The gain of the twist alone at an audio frequency (power ratio).
    static float twistGain(float twistDb, float hz);
    // Passes n samples through; appends the output (about n samples; the
    // clock error makes it a little more or less).
    void process(const float *in, size_t n, std::vector<float> &out);
    // Noise of the configured level alone.
    void noise(float *out, size_t n);

private:
    struct Hilbert;
    float twisted(float x);
    ChannelParams p_;
    // Twist: a linear-phase FIR filter and its recent input, circular.
    std::vector<float> twistTaps_, twistHist_;
    size_t twistPos_ = 0;
    std::unique_ptr<Hilbert> hilbert_;
    double shiftPhase_ = 0;
    // Fading: the two paths' gains and the analytic signal's recent samples
    // for the delayed path.
    std::unique_ptr<FadingGain> path1_, path2_;
    std::vector<cfloat> delayLine_;
    size_t delayPos_ = 0;
    // Resampler
    float hist_[4] = {0, 0, 0, 0};
    double pos_ = 0;  // position of the next output between hist_[1] and hist_[2]
    std::mt19937 rng_;
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
    float sigma_ = 0;
};

} // namespace mdsp
