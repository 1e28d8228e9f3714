#pragma once
// Transmit-side signal generators: the data modulator (GMSK and wide FSK as
// continuous-phase FSK with a Gaussian frequency pulse), the Morse keyer and
// the steady tone. All produce float audio at SampleRate, full scale 1.0.
// Plain C++.

#include "modemdsp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mdsp {

class Modulator {
public:
    explicit Modulator(Mode mode = Mode::Gmsk, float carrierHz = 1500.0f);
    void setMode(Mode mode);
    void setCarrier(float hz) { carrierHz_ = hz; }
    Mode mode() const { return mode_; }
    // Queue one bit (1 = upper tone). The frequency pulse spans three symbols,
    // so the samples appended to out belong to the previous bit.
    void pushBit(int bit, std::vector<float> &out);
    void reset();

private:
    void buildPulse();

    Mode mode_;
    float carrierHz_;
    float deviationHz_ = 62.5f;
    std::vector<float> pulse_;  // 3 symbols of the frequency pulse
    int hist_[3] = {-1, -1, -1};
    double phase_ = 0;
    bool primed_ = false;
};

// Morse code of one character as elements: '.' or '-'; empty when unknown.
std::string morseOf(char c);

// Schedule of a Morse text: key-down/key-up run lengths in dot units,
// starting with key-down; a blank gives a word space.
std::vector<std::pair<bool, int>> morseSchedule(const std::string &text);

// Samples of a Morse text at wpm words per minute (a dot lasts 1200/wpm ms)
// on toneHz, with raised-cosine keying edges of edgeMs centred on each
// element boundary so that elements keep their exact length.
std::vector<float> renderMorse(const std::string &text, int wpm, float toneHz,
                               float edgeMs = 5.0f);

// Continuous sine with a phase that carries on across calls.
class ToneGenerator {
public:
    void generate(float hz, float *out, size_t n);
    void reset() { phase_ = 0; }

private:
    double phase_ = 0;
};

} // namespace mdsp
