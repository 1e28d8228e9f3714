#pragma once
// A simulated radio path for tests and benchmarks: shifts the audio in
// frequency (as a transceiver mistuned by that much), resamples it for a
// sound-card clock error and adds white Gaussian noise for a chosen
// signal-to-noise ratio in 2,500 Hz. Plain C++.

#include <memory>
#include <random>
#include <vector>

namespace mdsp {

struct ChannelParams {
    float snrDb = 99.0f;          // S/N in 2,500 Hz; 99 or more: no noise
    float offsetHz = 0.0f;        // frequency shift of the signal
    float clockPpm = 0.0f;        // sender's sample clock error
    float signalPower = 0.5f;     // power of the signal the S/N refers to
    unsigned seed = 1;
};

class Channel {
public:
    explicit Channel(const ChannelParams &p = {});
    ~Channel();
    void setParams(const ChannelParams &p);
    const ChannelParams &params() const { return p_; }
    // Passes n samples through; appends the output (about n samples; the
    // clock error makes it a little more or less).
    void process(const float *in, size_t n, std::vector<float> &out);
    // Noise of the configured level alone.
    void noise(float *out, size_t n);

private:
    struct Hilbert;
    ChannelParams p_;
    std::unique_ptr<Hilbert> hilbert_;
    double shiftPhase_ = 0;
    // Resampler
    float hist_[4] = {0, 0, 0, 0};
    double pos_ = 0;  // position of the next output between hist_[1] and hist_[2]
    std::mt19937 rng_;
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
    float sigma_ = 0;
};

} // namespace mdsp
