#pragma once
// Power spectrum of the receive audio in frames of 1024 samples (Hann
// window, 7.8 Hz per bin, a new frame every 128 ms), the smoothed spectrum
// that the S/N estimate and the squelch use, and the latest frame for the
// waterfall. Plain C++.

#include "modemdsp.h"

#include <vector>

namespace mdsp {

class SpectrumAnalyzer {
public:
    static constexpr int FrameSize = 1024;
    static constexpr float BinHz = float(SampleRate) / FrameSize;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer &) = delete;
    SpectrumAnalyzer &operator=(const SpectrumAnalyzer &) = delete;

    // Feed audio; returns the number of frames completed.
    int process(const float *x, size_t n);
    // Latest frame, power per bin (FrameSize / 2 bins).
    const std::vector<float> &lastFrame() const { return frame_; }
    // Signal-to-noise ratio of a signal centred on centreHz with the given
    // half width, as signal power over the noise in 2,500 Hz, in dB, from
    // the smoothed spectrum (about one second).
    float snrDb(float centreHz, float halfWidthHz) const;
    // The same for the latest frame alone (noise floor still smoothed).
    float frameSnrDb(float centreHz, float halfWidthHz) const;
    long framesDone() const { return frames_; }
    void reset();

private:
    float snrOf(const std::vector<float> &band, float centreHz, float halfWidthHz) const;
    struct Fft;
    Fft *fft_;
    std::vector<float> window_;
    std::vector<float> buf_;
    size_t fill_ = 0;
    std::vector<float> frame_;
    std::vector<float> smooth_;
    long frames_ = 0;
};

} // namespace mdsp
