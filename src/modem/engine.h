#pragma once
// The modem's working core without Qt: the transmit sequence (preamble,
// characters with their echo, postamble, Morse identification, tone), the
// receiver with its mute around the own transmission, level and display
// data, and the events the Qt side passes on. Thread-safe: the audio side
// (processRx, produceTx, setPlayedSamples) runs on the audio thread, the
// commands come from the user-interface thread.

#include "demodulator.h"
#include "modemdsp.h"
#include "modulator.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mdsp {

struct EngineEvent {
    enum Kind { TxState, TxNotify, RxChar, Level, Display, Ptt };
    Kind kind;
    int value = 0;    // state, code, peak level (0..32767), key down
    char ch = 0;      // RxChar
    float snrDb = 0;  // Level
};

class ModemEngine {
public:
    ModemEngine();

    // Called with every event, in order, from whichever thread caused it,
    // while the engine's lock is held: post it on, do not call back in.
    void setEventSink(std::function<void(const EngineEvent &)> sink);

    void setMode(Mode m);
    void setCarrier(float hz);
    void setTxCarrier(float hz);
    void setTxLevel(int level);      // 0..32000
    void setCwSpeed(int wpm);
    void setSymbolRate(double rate); // only 250 is built; others are kept
    Mode mode() const;
    float snrDb() const;
    int txLevel() const;

    // 0 stop at once; 1 key and start the data signal; 2 and 3 send the
    // Morse text given by sendCwId (after the data, or on its own); 4 tone.
    void setTxState(int state);
    void sendText(const std::string &text);
    void sendCwId(const std::string &text);
    // The user-interface side has handled TxNotify(3): a Morse
    // identification asked for in that handler is now known.
    void notifyHandled(int code);

    // Audio in (any block size).
    void processRx(const float *x, size_t n);
    // Audio out: n samples, silence when not transmitting.
    void produceTx(float *out, size_t n);
    // The backend tells how many produced samples have been played so far;
    // push-to-talk is released once the last signal sample has played.
    void setPlayedSamples(long long played);
    // Backends whose output plays the moment it is produced.
    void setPlaysImmediately(bool on);

    bool keyed() const;
    int txState() const;
    bool receiverMuted() const;
    std::vector<float> spectrumFrame() const;

private:
    enum class Phase { Idle, Preamble, Data, AwaitNotify, Postamble, Cw, Draining, Tone };
    void emitEvent(EngineEvent::Kind k, int value, char ch = 0);
    void key(bool down);
    void startKeyed(int state);
    void stopNow();
    void refill();
    void pushBits(const std::vector<uint8_t> &bits);
    std::vector<uint8_t> separatorAfterIdle();
    void setPlayedLocked(long long played);

    mutable std::mutex mu_;
    std::function<void(const EngineEvent &)> sink_;
    Demodulator demod_;
    Modulator mod_;
    ToneGenerator tone_;
    Mode mode_ = Mode::Gmsk;
    float txCarrier_ = 1500;
    int txLevel_ = 16000;
    int cwWpm_ = 20;
    double symbolRate_ = DefaultSymbolRate;

    Phase phase_ = Phase::Idle;
    int txState_ = 0;
    bool keyed_ = false;
    std::deque<char> text_;
    std::string cwText_;
    bool cwArmed_ = false;     // SetTxState(2) seen
    bool cwRequested_ = false; // SetTxState(3) seen
    bool dataTransmission_ = false;
    bool needSeparator_ = false;
    int idleOnes_ = 0;         // idle ones sent since the last character
    bool notifyAcked_ = false;
    bool toneFadeIn_ = false;
    std::chrono::steady_clock::time_point notifyDeadline_;
    std::deque<float> pending_;
    std::vector<float> scratch_;
    float gain_ = 0;           // current output gain, follows the level smoothly
    long long produced_ = 0;
    long long signalEnd_ = -1; // produced_ at the end of the signal
    bool playsImmediately_ = false;
    long muteSamples_ = 0;     // receiver stays muted this many more samples
    bool resetRx_ = false;
    long levelCount_ = 0;
    float levelPeak_ = 0;
};

} // namespace mdsp
