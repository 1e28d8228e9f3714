/*
 * Cuts incoming audio into back-to-back frames, windows and transforms each, and keeps two sets of
 * bin powers: the newest frame's and a running average. process() carries a partly filled frame
 * over to its next call, so blocks may have any length. Both S/N queries go through snrOf(), which
 * takes the band from either set but the noise floor from the average.
 */
#include "spectrum.h"

#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

namespace mdsp {

struct SpectrumAnalyzer::Fft {
    // The plan is made on these buffers' addresses, so neither vector may be resized while it
    // exists.
    std::vector<std::complex<float>> in, out;
    fftplan plan;
    explicit Fft(int n) : in(n), out(n)
    {
        plan = fft_create_plan(n, in.data(), out.data(), LIQUID_FFT_FORWARD, 0);
    }
    ~Fft() { fft_destroy_plan(plan); }
};

SpectrumAnalyzer::SpectrumAnalyzer()
    : fft_(new Fft(FrameSize)), window_(FrameSize), buf_(FrameSize),
      frame_(FrameSize / 2, 0.0f), smooth_(FrameSize / 2, 0.0f)
{
    for (int i = 0; i < FrameSize; ++i)
        window_[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / FrameSize));
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    delete fft_;
}

void SpectrumAnalyzer::reset()
{
    // buf_ keeps its old samples: with fill_ at zero they are overwritten before the next
    // transform.
    fill_ = 0;
    frames_ = 0;
    std::fill(frame_.begin(), frame_.end(), 0.0f);
    std::fill(smooth_.begin(), smooth_.end(), 0.0f);
}

int SpectrumAnalyzer::process(const float *x, size_t n)
{
    int done = 0;
    while (n > 0) {
        const size_t take = std::min(n, size_t(FrameSize) - fill_);
        std::copy(x, x + take, buf_.begin() + fill_);
        fill_ += take;
        x += take;
        n -= take;
        if (fill_ < size_t(FrameSize))
            break;
        fill_ = 0;
        for (int i = 0; i < FrameSize; ++i)
            fft_->in[i] = buf_[i] * window_[i];
        fft_execute(fft_->plan);
        // Smoothing over about eight frames (one second).
        const float a = frames_ < 8 ? 1.0f / float(frames_ + 1) : 0.125f;
        for (int k = 0; k < FrameSize / 2; ++k) {
            const float p = std::norm(fft_->out[k]);
            frame_[k] = p;
            // With weights 1, 1/2, 1/3 down to 1/8 the first eight frames give their plain mean,
            // so early readings are not pulled towards the zeros set at reset.
            smooth_[k] += a * (p - smooth_[k]);
        }
        ++frames_;
        ++done;
    }
    return done;
}

float SpectrumAnalyzer::snrDb(float centreHz, float halfWidthHz) const
{
    return snrOf(smooth_, centreHz, halfWidthHz);
}

float SpectrumAnalyzer::frameSnrDb(float centreHz, float halfWidthHz) const
{
    return snrOf(frame_, centreHz, halfWidthHz);
}

float SpectrumAnalyzer::snrOf(const std::vector<float> &bandSource, float centreHz,
                              float halfWidthHz) const
{
    if (frames_ == 0)
        return -99.0f;
    // Bin 0, the constant offset, is left out. For 1500 Hz and a half width of 50 Hz, bins 185 to
    // 199 are summed.
    const int lo = std::max(1, int(std::floor((centreHz - halfWidthHz) / BinHz)));
    const int hi = std::min(FrameSize / 2 - 1, int(std::ceil((centreHz + halfWidthHz) / BinHz)));
    // Noise floor from 200 to 3,800 Hz outside the signal band and a guard.
    const int guard = int(100.0f / BinHz);
    double noise = 0;
    int nn = 0;
    for (int k = int(200 / BinHz); k <= int(3800 / BinHz) && k < FrameSize / 2; ++k) {
        if (k >= lo - guard && k <= hi + guard)
            continue;
        noise += smooth_[k];
        ++nn;
    }
    if (nn == 0)
        return -99.0f;
    noise /= nn;
    double band = 0;
    for (int k = lo; k <= hi; ++k)
        band += bandSource[k];
    // The band's bins hold noise too, so the floor's share for that many bins is taken off.
    const double signal = band - noise * (hi - lo + 1);
    const double noise2500 = noise * (2500.0 / BinHz);
    if (noise2500 <= 0)
        return 99.0f;
    if (signal <= 0)
        return -99.0f;
    return std::clamp(float(10.0 * std::log10(signal / noise2500)), -99.0f, 99.0f);
}

} // namespace mdsp
