#pragma once
// The receiver: channel filter, AFC, symbol timing, squelch, S/N estimate
// and character decoding for both modes. Feed it audio at SampleRate; it
// calls back with each decoded character. Plain C++.
//
// Signal path: the audio is mixed down from the carrier and filtered into
// complex baseband. The AFC looks for the two spectral lines that the
// modulation leaves (the tones themselves for FSK-W, the squared signal for
// GMSK) over about a second of signal and so finds the offset up to about
// +-70 Hz. The detector works half a second behind the AFC and the
// squelch, so a transmission is decoded from its first character on. Each
// decision compares the symbol with phase references kept over the last
// few symbols (nearly as good as a receiver locked to the carrier), or over
// the last one or two when those foretell the phase better (flutter).
// Symbol timing follows the sample phase with the strongest decisions and
// moves by at most one sample per symbol, which follows sound-card clock
// errors of hundreds of ppm.

#include "modemdsp.h"
#include "spectrum.h"
#include "varicode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mdsp {

class Demodulator {
public:
    Demodulator(Mode mode = Mode::Gmsk, float carrierHz = 1500.0f);
    ~Demodulator();
    Demodulator(const Demodulator &) = delete;
    Demodulator &operator=(const Demodulator &) = delete;

    void setMode(Mode mode);
    void setCarrier(float hz);
    Mode mode() const { return mode_; }
    float carrier() const { return carrierHz_; }

    // Called with each decoded character while the squelch is open.
    std::function<void(char)> onChar;

    void process(const float *x, size_t n);
    // Forget everything heard so far (after the own transmission).
    void reset();

    float snrDb() const;          // S/N in 2,500 Hz (dB)
    float afcOffsetHz() const { return afcHz_; }
    bool squelchOpen() const { return squelchOpen_; }
    // Squelch: a spectrum frame (128 ms) holds a signal when its S/N in the
    // mode's band is above this (dB in 2,500 Hz); characters pass only from
    // two such frames in a row. The default sits well clear of noise.
    void setSquelchDb(float db) { squelchDb_ = db; }
    float squelchDb() const { return squelchDb_; }
    static float defaultSquelchDb(Mode mode);
    // Seconds from a sound at the input to its character at the output.
    static float latencySeconds();
    const SpectrumAnalyzer &spectrum() const { return spectrum_; }

private:
    struct Impl;
    void configure();
    void afcBlock();
    void detect(cfloat y);
    void frameDone();
    bool framePresent(long frame) const;
    static bool endOfDataHeard(uint32_t recent);
    void dataEnded();
    void forgetAfcLines();

    Mode mode_;
    float carrierHz_;
    std::unique_ptr<Impl> d_;
    SpectrumAnalyzer spectrum_;
    VaricodeDecoder varicode_;
    float afcHz_ = 0;
    float afcLock_ = 0;  // weaker spectral line over the stronger
    float afcContrast_ = 0;  // weaker line's rise over the spectrum around it
    bool squelchOpen_ = false;
    bool ended_ = false;  // end-of-data word heard; closed until a pause
    float squelchDb_ = -10.0f;
    std::vector<uint8_t> present_;  // one entry for each spectrum frame, circular
};

} // namespace mdsp
