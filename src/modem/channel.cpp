/*
 * Turns audio into what a receiver would hear over a radio path, one sample at a time. setParams()
 * builds the filters, fading generators and noise level that process() then uses. process() runs
 * each sample through the optional twist filter, then, for fading or a frequency shift, through a
 * Hilbert filter that makes it complex, and last through an interpolator that adds the noise to
 * each output. Filter memories, phase and resampler position persist between calls, so a stream
 * can be fed in blocks of any size.
 */
#include "channel.h"
#include "modemdsp.h"

#include <complex>
#include <liquid/liquid.h>

#include <cmath>

namespace mdsp {

// Owns the liquid filter object, created and destroyed with the Channel. Being defined here, it
// leaves channel.h without a need for liquid's header.
struct Channel::Hilbert {
    firhilbf q;
    Hilbert() : q(firhilbf_create(20, 60.0f)) {}
    ~Hilbert() { firhilbf_destroy(q); }
};

namespace {
constexpr int GainStep = SampleRate / 100;  // audio samples per value of the fading process
// Odd, so that the filter is symmetric about a middle tap (index 32); it delays the audio by 32
// samples.
constexpr int TwistTaps = 65;

// Amplitude of the twist at a frequency, before scaling to the two tones'
// mean power.
double twistShape(double twistDb, double hz)
{
    return std::pow(10.0, twistDb * (hz - 1500.0) / 1000.0 / 20.0);
}
} // namespace

// For a twist of 6 dB, 2000 Hz gets a power gain of 1.60 and 1000 Hz one of 0.40: 6 dB apart, with
// a mean of 1.
float Channel::twistGain(float twistDb, float hz)
{
    const double lo = twistShape(twistDb, 1000), hi = twistShape(twistDb, 2000);
    const double g = twistShape(twistDb, hz);
    return float(g * g / (0.5 * (lo * lo + hi * hi)));
}

const char *fadingName(Fading f)
{
    switch (f) {
    case Fading::None: return "none";
    case Fading::Moderate: return "moderate";
    case Fading::Poor: return "poor";
    case Fading::PoorFlat: return "poor-flat";
    case Fading::Good: return "good";
    case Fading::Flutter: return "flutter";
    }
    return "none";
}

// Each case sets both fields, so nothing of an earlier fading remains; the other parameters are
// left alone.
void applyFading(ChannelParams &p, Fading f)
{
    switch (f) {
    case Fading::None: p.dopplerSpreadHz = 0; p.pathDelayMs = 0; break;
    case Fading::Moderate: p.dopplerSpreadHz = 0.5f; p.pathDelayMs = 1; break;
    case Fading::Poor: p.dopplerSpreadHz = 1; p.pathDelayMs = 2; break;
    case Fading::PoorFlat: p.dopplerSpreadHz = 1; p.pathDelayMs = 0; break;
    case Fading::Good: p.dopplerSpreadHz = 0.1f; p.pathDelayMs = 0.5f; break;
    case Fading::Flutter: p.dopplerSpreadHz = 10; p.pathDelayMs = 0.5f; break;
    }
}

FadingGain::FadingGain(float sigmaHz, unsigned seed) : rng_(seed)
{
    // White complex noise through a Gaussian filter: a spectrum
    // exp(-f^2 / (2 sigma^2)) needs the filter exp(-f^2 / (4 sigma^2)),
    // whose impulse response is a Gaussian of standard deviation
    // 1 / (2 pi sqrt(2) sigma) seconds. Taps scaled to unit power gain.
    const double dt = double(GainStep) / SampleRate;
    // The floor of 0.01 Hz bounds the filter's length and avoids a division by zero.
    const double st = 1.0 / (2.0 * M_PI * std::sqrt(2.0) * std::max(sigmaHz, 0.01f));
    // Four standard deviations each side: a sigma of 0.25 Hz gives st = 0.45 s, half = 181 and so
    // 363 taps.
    const int half = int(std::ceil(4.0 * st / dt));
    taps_.resize(size_t(2 * half + 1));
    double sum2 = 0;
    for (int k = -half; k <= half; ++k) {
        const double v = std::exp(-0.5 * (k * dt / st) * (k * dt / st));
        taps_[size_t(k + half)] = float(v);
        sum2 += v * v;
    }
    for (float &v : taps_)
        v = float(v / std::sqrt(sum2));
    // Start in the steady state: the filter's memory already full.
    white_.resize(taps_.size());
    const float s = std::sqrt(0.5f);
    for (cfloat &w : white_)
        w = cfloat(s * gauss_(rng_), s * gauss_(rng_));
    // Two steps fill both a_ and b_; after only one, a_ would still be zero and the gain would
    // ramp up from nothing.
    step();
    step();
}

void FadingGain::step()
{
    const float s = std::sqrt(0.5f);
    white_[pos_] = cfloat(s * gauss_(rng_), s * gauss_(rng_));
    pos_ = (pos_ + 1) % white_.size();
    cfloat acc{};
    // pos_ has just moved on to the oldest value, where the sum starts.
    size_t j = pos_;
    for (float t : taps_) {
        acc += t * white_[j];
        j = j + 1 == white_.size() ? 0 : j + 1;
    }
    a_ = b_;
    b_ = acc;
}

cfloat FadingGain::next()
{
    // After 80 samples the old b_ becomes a_, so the gain runs on without a jump.
    if (k_ == GainStep) {
        k_ = 0;
        step();
    }
    const float t = float(k_++) / GainStep;
    return a_ + t * (b_ - a_);
}

Channel::Channel(const ChannelParams &p) : hilbert_(new Hilbert)
{
    setParams(p);
}

// Has to stand here, where Hilbert is a complete type, for unique_ptr to delete it.
Channel::~Channel() = default;

// Restarts fading, twist and noise generator, but leaves hist_, pos_, shiftPhase_ and the Hilbert
// filter's memory as they are, so the resampler and the phase carry on from the earlier audio.
void Channel::setParams(const ChannelParams &p)
{
    p_ = p;
    rng_.seed(p.seed);
    path1_.reset();
    path2_.reset();
    delayLine_.clear();
    delayPos_ = 0;
    twistTaps_.clear();
    twistHist_.clear();
    twistPos_ = 0;
    if (p.twistDb != 0.0f) {
        // Frequency sampling of the (smooth) twist, odd length, linear phase.
        const int half = (TwistTaps - 1) / 2;
        twistTaps_.assign(TwistTaps, 0.0f);
        for (int n = 0; n < TwistTaps; ++n) {
            double v = std::sqrt(double(twistGain(p.twistDb, 0.0f)));
            for (int k = 1; k <= half; ++k) {
                // The frequencies lie 8000 / 65 = 123 Hz apart. The square root below turns the
                // power gain into the amplitude that a filter needs.
                const double hz = double(k) * SampleRate / TwistTaps;
                v += 2.0 * std::sqrt(double(twistGain(p.twistDb, float(hz))))
                     * std::cos(2.0 * M_PI * k * (n - half) / TwistTaps);
            }
            twistTaps_[size_t(n)] = float(v / TwistTaps);
        }
        twistHist_.assign(TwistTaps, 0.0f);
    }
    if (p.dopplerSpreadHz > 0) {
        const float sigma = 0.5f * p.dopplerSpreadHz;
        // Different multipliers and offsets give the two paths separate random sequences from one
        // seed.
        path1_ = std::make_unique<FadingGain>(sigma, p.seed * 2654435761u + 11u);
        path2_ = std::make_unique<FadingGain>(sigma, p.seed * 2246822519u + 23u);
        // One entry more than the delay: 2 ms gives 17 entries to reach 16 samples back, and no
        // delay gives one, so that both paths take the current sample.
        delayLine_.assign(size_t(std::lround(p.pathDelayMs * 1e-3f * SampleRate)) + 1, cfloat{});
    }
    // Real white noise of variance s^2 puts s^2 * 2500 / 4000 into 2,500 Hz.
    sigma_ = p.snrDb >= 99.0f
                 ? 0.0f
                 : std::sqrt(p.signalPower / fromDb(p.snrDb) * (SampleRate / 2.0f) / 2500.0f);
}

// Draws from the same generator as process(), so a call here changes the noise that process() adds
// next.
void Channel::noise(float *out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = sigma_ * gauss_(rng_);
}

float Channel::twisted(float x)
{
    twistHist_[twistPos_] = x;
    twistPos_ = twistPos_ + 1 == twistHist_.size() ? 0 : twistPos_ + 1;
    float acc = 0;
    size_t j = twistPos_;  // oldest
    for (float t : twistTaps_) {
        acc += t * twistHist_[j];
        j = j + 1 == twistHist_.size() ? 0 : j + 1;
    }
    return acc;
}

void Channel::process(const float *in, size_t n, std::vector<float> &out)
{
    // At +100 ppm about one output in 10,000 drops out; at -100 ppm there is about one extra.
    const double step = 1.0 + p_.clockPpm * 1e-6;  // input samples per output sample
    const double w = 2.0 * M_PI * p_.offsetHz / SampleRate;
    for (size_t i = 0; i < n; ++i) {
        float s = twistTaps_.empty() ? in[i] : twisted(in[i]);
        // With neither shift nor fading the sample bypasses the Hilbert filter and its delay.
        if (p_.offsetHz != 0.0f || path1_) {
            std::complex<float> a;
            firhilbf_r2c_execute(hilbert_->q, s, &a);
            if (path1_) {
                // Two paths of half the mean power each.
                delayLine_[delayPos_] = a;
                const size_t n = delayLine_.size();
                const cfloat late = delayLine_[(delayPos_ + 1) % n];  // n - 1 samples back
                delayPos_ = (delayPos_ + 1) % n;
                a = std::sqrt(0.5f) * (path1_->next() * a + path2_->next() * late);
            }
            shiftPhase_ += w;
            // Keeps the phase small, so that it loses no precision in a long run; one turn is
            // enough for shifts up to 4000 Hz.
            if (shiftPhase_ > M_PI)
                shiftPhase_ -= 2 * M_PI;
            else if (shiftPhase_ < -M_PI)
                shiftPhase_ += 2 * M_PI;
            // Real part of the sample turned by the phase: all frequencies move the same way,
            // without the mirror image that multiplying by a cosine alone would leave.
            s = a.real() * float(std::cos(shiftPhase_)) - a.imag() * float(std::sin(shiftPhase_));
        }
        hist_[0] = hist_[1];
        hist_[1] = hist_[2];
        hist_[2] = hist_[3];
        hist_[3] = s;
        // Outputs that fall between hist_[1] and hist_[2] (Catmull-Rom).
        while (pos_ < 1.0) {
            const float t = float(pos_);
            const float p0 = hist_[0], p1 = hist_[1], p2 = hist_[2], p3 = hist_[3];
            const float v = p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3
                                                             + t * (3 * (p1 - p2) + p3 - p0)));
            out.push_back(sigma_ > 0 ? v + sigma_ * gauss_(rng_) : v);
            pos_ += step;
        }
        // The next input moves the history on by one sample, so the position drops by one. If it
        // is still 1 or more, that input yields no output; with a step below 1 an input now and
        // then yields two.
        pos_ -= 1.0;
    }
}

} // namespace mdsp
