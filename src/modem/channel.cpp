#include "channel.h"
#include "modemdsp.h"

#include <complex>
#include <liquid/liquid.h>

#include <cmath>

namespace mdsp {

struct Channel::Hilbert {
    firhilbf q;
    Hilbert() : q(firhilbf_create(20, 60.0f)) {}
    ~Hilbert() { firhilbf_destroy(q); }
};

Channel::Channel(const ChannelParams &p) : hilbert_(new Hilbert)
{
    setParams(p);
}

Channel::~Channel() = default;

void Channel::setParams(const ChannelParams &p)
{
    p_ = p;
    rng_.seed(p.seed);
    // Real white noise of variance s^2 puts s^2 * 2500 / 4000 into 2,500 Hz.
    sigma_ = p.snrDb >= 99.0f
                 ? 0.0f
                 : std::sqrt(p.signalPower / fromDb(p.snrDb) * (SampleRate / 2.0f) / 2500.0f);
}

void Channel::noise(float *out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = sigma_ * gauss_(rng_);
}

void Channel::process(const float *in, size_t n, std::vector<float> &out)
{
    const double step = 1.0 + p_.clockPpm * 1e-6;  // input samples per output sample
    const double w = 2.0 * M_PI * p_.offsetHz / SampleRate;
    for (size_t i = 0; i < n; ++i) {
        float s = in[i];
        if (p_.offsetHz != 0.0f) {
            std::complex<float> a;
            firhilbf_r2c_execute(hilbert_->q, s, &a);
            shiftPhase_ += w;
            if (shiftPhase_ > M_PI)
                shiftPhase_ -= 2 * M_PI;
            else if (shiftPhase_ < -M_PI)
                shiftPhase_ += 2 * M_PI;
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
        pos_ -= 1.0;
    }
}

} // namespace mdsp
