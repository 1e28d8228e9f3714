/*
 * Runs transmission as a state machine over a queue of samples and gates the receiver around it.
 * setTxState picks a phase and keys up; produceTx drains pending_ sample by sample and calls
 * refill when it is empty, which queues the next piece or moves the phase on. Data goes from
 * preamble through text, a wait for acknowledgement and a postamble to optional Morse, then drains
 * until setPlayedLocked sees the last sample played and unkeys. processRx feeds the demodulator
 * and holds characters back while keyed and shortly after. Public calls lock mu_, the helpers rely
 * on it being held, and the event sink runs under that lock.
 */
#include "engine.h"
#include "varicode.h"

#include <algorithm>
#include <cmath>

namespace mdsp {
namespace {
constexpr int PostambleOnes = 75;       // keeps the squelch open past the last character
constexpr int FadeSamples = 40;         // 5 ms
constexpr long InputLatencySamples = SampleRate * 3 / 10;
constexpr long LevelInterval = SampleRate / 8; // LevelUpdate at 8 Hz
// Limit on the wait for notifyHandled(3), so that an unanswered notification cannot hold the
// transmitter keyed.
constexpr auto NotifyWait = std::chrono::seconds(2);
} // namespace

ModemEngine::ModemEngine() = default;

void ModemEngine::setEventSink(std::function<void(const EngineEvent &)> sink)
{
    std::lock_guard lock(mu_);
    sink_ = std::move(sink);
}

// Needs mu_ held. The S/N is read straight from demod_ because the public snrDb() would lock mu_
// again.
void ModemEngine::emitEvent(EngineEvent::Kind k, int value, char ch)
{
    if (!sink_)
        return;
    EngineEvent e{k, value, ch, 0.0f};
    if (k == EngineEvent::Level)
        e.snrDb = demod_.snrDb();
    sink_(e);
}

// The receiver switches at once. During a data transmission the modulator keeps its mode, so one
// transmission never mixes two; mode_ reaches it at the next start or in stopNow.
void ModemEngine::setMode(Mode m)
{
    std::lock_guard lock(mu_);
    mode_ = m;
    demod_.setMode(m);
    if (phase_ == Phase::Idle || phase_ == Phase::Tone)
        mod_.setMode(m);
}

void ModemEngine::setCarrier(float hz)
{
    std::lock_guard lock(mu_);
    hz = std::clamp(hz, 300.0f, 3000.0f);
    demod_.setCarrier(hz);
}

// The modulator is retuned only when idle. A running tone takes the new value at its next block,
// and Morse when it is rendered.
void ModemEngine::setTxCarrier(float hz)
{
    std::lock_guard lock(mu_);
    txCarrier_ = std::clamp(hz, 100.0f, 3500.0f);
    if (phase_ == Phase::Idle)
        mod_.setCarrier(txCarrier_);
}

// Only sets the target; produceTx ramps the gain towards it, so a change during a transmission
// makes no click.
void ModemEngine::setTxLevel(int level)
{
    std::lock_guard lock(mu_);
    txLevel_ = std::clamp(level, 0, 32000);
}

void ModemEngine::setCwSpeed(int wpm)
{
    std::lock_guard lock(mu_);
    cwWpm_ = std::clamp(wpm, 5, 60);
}

void ModemEngine::setSymbolRate(double rate)
{
    std::lock_guard lock(mu_);
    symbolRate_ = rate;
}

Mode ModemEngine::mode() const
{
    std::lock_guard lock(mu_);
    return mode_;
}

float ModemEngine::snrDb() const
{
    std::lock_guard lock(mu_);
    return demod_.snrDb();
}

int ModemEngine::txLevel() const
{
    std::lock_guard lock(mu_);
    return txLevel_;
}

bool ModemEngine::keyed() const
{
    std::lock_guard lock(mu_);
    return keyed_;
}

int ModemEngine::txState() const
{
    std::lock_guard lock(mu_);
    return txState_;
}

bool ModemEngine::receiverMuted() const
{
    std::lock_guard lock(mu_);
    return keyed_ || muteSamples_ > 0;
}

std::vector<float> ModemEngine::spectrumFrame() const
{
    std::lock_guard lock(mu_);
    return demod_.spectrum().lastFrame();
}

void ModemEngine::setPlaysImmediately(bool on)
{
    std::lock_guard lock(mu_);
    playsImmediately_ = on;
}

// Repeating the present state does nothing, so Ptt events mark real changes only. The mute set on
// release is counted down in processRx, in input samples.
void ModemEngine::key(bool down)
{
    if (keyed_ == down)
        return;
    keyed_ = down;
    emitEvent(EngineEvent::Ptt, down ? 1 : 0);
    if (!down) {
        // The input still holds the end of the own signal for a moment; the
        // receiver starts afresh after it.
        muteSamples_ = InputLatencySamples;
        resetRx_ = true;
    }
}

void ModemEngine::startKeyed(int state)
{
    key(true);
    txState_ = state;
    emitEvent(EngineEvent::TxState, state);
}

// Drops queued samples and text at once, without postamble or Morse. The identification text in
// cwText_ stays for later use. The TxState event goes out even if nothing was being sent.
void ModemEngine::stopNow()
{
    pending_.clear();
    text_.clear();
    cwRequested_ = cwArmed_ = false;
    dataTransmission_ = false;
    mod_.reset();
    mod_.setMode(mode_);
    mod_.setCarrier(txCarrier_);
    signalEnd_ = -1;
    phase_ = Phase::Idle;
    key(false);
    txState_ = 0;
    emitEvent(EngineEvent::TxState, 0);
}

void ModemEngine::setTxState(int state)
{
    std::lock_guard lock(mu_);
    switch (state) {
    case 0:
        stopNow();
        break;
    case 1:
        // Ignored while data or Morse is still being generated, so a repeated request cannot cut
        // it short. From Tone or Draining the transmitter is already keyed and stays so. Text
        // queued beforehand is kept and sent.
        if (phase_ == Phase::Idle || phase_ == Phase::Tone || phase_ == Phase::Draining) {
            pending_.clear();
            mod_.reset();
            mod_.setMode(mode_);
            mod_.setCarrier(txCarrier_);
            signalEnd_ = -1;
            dataTransmission_ = true;
            notifyAcked_ = false;
            phase_ = Phase::Preamble;
            startKeyed(1);
        }
        break;
    case 2:
        cwArmed_ = true;
        break;
    case 3:
        if (cwText_.empty())
            break;
        // While data is being sent only this flag is set; the postamble then leads on to Morse
        // instead of draining.
        cwRequested_ = true;
        if (phase_ == Phase::Idle) {
            phase_ = Phase::Cw;
            startKeyed(1);
        } else if (phase_ == Phase::Tone || phase_ == Phase::Draining) {
            pending_.clear();
            signalEnd_ = -1;
            phase_ = Phase::Cw;
        }
        break;
    case 4:
        if (phase_ != Phase::Tone) {
            pending_.clear();
            text_.clear();
            signalEnd_ = -1;
            tone_.reset();
            phase_ = Phase::Tone;
            toneFadeIn_ = true;
            startKeyed(4);
        }
        break;
    default:
        break;
    }
}

void ModemEngine::sendText(const std::string &text)
{
    std::lock_guard lock(mu_);
    for (char c : text)
        text_.push_back(c);
}

void ModemEngine::sendCwId(const std::string &text)
{
    std::lock_guard lock(mu_);
    cwText_ = text;
}

void ModemEngine::notifyHandled(int code)
{
    std::lock_guard lock(mu_);
    if (code == 3)
        notifyAcked_ = true;
}

// Bits become samples here. As the modulator holds one symbol back, the samples of the last bit
// appear only with the next push.
void ModemEngine::pushBits(const std::vector<uint8_t> &bits)
{
    scratch_.clear();
    for (uint8_t b : bits)
        mod_.pushBit(b, scratch_);
    pending_.insert(pending_.end(), scratch_.begin(), scratch_.end());
}

std::vector<uint8_t> ModemEngine::separatorAfterIdle()
{
    std::vector<uint8_t> bits;
    if (needSeparator_) {
        // A short run of idle ones followed by "00" would read as a
        // character: make it longer than any word first.
        const int longer = Varicode::maxWordLength() + 1 - idleOnes_;
        // With 3 idle ones sent and a longest word of M bits, this adds M - 2 ones, making M + 1
        // in a row. The max() keeps a long idle run from giving a negative count, which would turn
        // into a huge size.
        bits.assign(size_t(std::max(0, longer)), uint8_t(1));
        bits.push_back(0);
        bits.push_back(0);
    }
    needSeparator_ = false;
    idleOnes_ = 0;
    return bits;
}

// Called with pending_ empty. Each call queues one piece or changes phase; in Idle and Draining it
// queues nothing and the output is silence.
void ModemEngine::refill()
{
    switch (phase_) {
    case Phase::Idle:
    case Phase::Draining:
        return;
    case Phase::Preamble: {
        // Half a second of steady tone with the bit that primes the modulator.
        std::vector<uint8_t> bits(OpeningToneBits - 1, 1);
        for (int i = 0; i < OpeningAlternating; ++i)
            bits.push_back(i % 2 == 0 ? 1 : 0);
        bits.push_back(0);
        bits.push_back(0);
        // The modulator holds one symbol back: prime it first.
        mod_.pushBit(1, scratch_);
        // pushBits clears scratch_ first, so anything the priming bit put there is not sent.
        pushBits(bits);
        for (int i = 0; i < FadeSamples && i < int(pending_.size()); ++i)
            pending_[i] *= float(i) / FadeSamples;
        // The preamble already ends in "00", so the first character can follow directly.
        needSeparator_ = false;
        phase_ = Phase::Data;
        return;
    }
    case Phase::Data:
        // One character per call, so its echo event goes out as its samples start to be taken, not
        // when it was typed. Characters without a code word are skipped without an event.
        while (!text_.empty()) {
            const char c = text_.front();
            text_.pop_front();
            const auto &word = Varicode::encode(c);
            if (word.empty())
                continue;
            std::vector<uint8_t> bits = separatorAfterIdle();
            for (uint8_t b : word)
                bits.push_back(b);
            needSeparator_ = false;
            pushBits(bits);
            emitEvent(EngineEvent::RxChar, 0, c);
            return;
        }
        // All characters are out.
        emitEvent(EngineEvent::TxNotify, 3);
        notifyDeadline_ = std::chrono::steady_clock::now() + NotifyWait;
        phase_ = Phase::AwaitNotify;
        [[fallthrough]];
    case Phase::AwaitNotify:
        // Text that arrived during the wait resumes the data phase within the same transmission.
        if (!text_.empty()) {
            phase_ = Phase::Data;
            refill();
            return;
        }
        if (notifyAcked_ || std::chrono::steady_clock::now() > notifyDeadline_) {
            phase_ = Phase::Postamble;
            refill();
            return;
        }
        // One idle bit at a time keeps the signal going while new text or an acknowledgement is
        // noticed within a bit.
        pushBits({1});
        ++idleOnes_;
        needSeparator_ = true;
        return;
    case Phase::Postamble: {
        // The end-of-data word tells receivers that no character follows, so
        // that the tail and a Morse identification never open them.
        std::vector<uint8_t> bits = separatorAfterIdle();
        const auto &end = Varicode::endOfData();
        bits.insert(bits.end(), end.begin(), end.end());
        // One more than needed: the modulator holds one symbol back.
        bits.insert(bits.end(), PostambleOnes + 1, uint8_t(1));
        pushBits(bits);
        // Fades out backwards from the end: the last sample is multiplied by 0, the one 20 before
        // it by 0.5.
        const size_t n = pending_.size();
        for (int i = 0; i < FadeSamples && i < int(n); ++i)
            pending_[n - 1 - i] *= float(i) / FadeSamples;
        dataTransmission_ = false;
        phase_ = cwRequested_ ? Phase::Cw : Phase::Draining;
        // The end is a position in the count of produced samples: with 10000 produced and 2000
        // queued it is 12000. If Morse follows, that phase sets it instead.
        if (phase_ == Phase::Draining)
            signalEnd_ = produced_ + (long long)pending_.size();
        return;
    }
    case Phase::Cw: {
        const auto cw = renderMorse(cwText_, cwWpm_, txCarrier_);
        // A gap that tells receivers the data has ended.
        pending_.insert(pending_.end(), size_t(SampleRate * 3 / 10), 0.0f);
        pending_.insert(pending_.end(), cw.begin(), cw.end());
        cwRequested_ = cwArmed_ = false;
        phase_ = Phase::Draining;
        signalEnd_ = produced_ + (long long)pending_.size();
        return;
    }
    // Short blocks let a changed carrier take effect within 256 samples. The phase has no end of
    // its own and lasts until setTxState leaves it.
    case Phase::Tone: {
        scratch_.resize(256);
        tone_.generate(txCarrier_, scratch_.data(), scratch_.size());
        if (toneFadeIn_) {
            for (int i = 0; i < FadeSamples; ++i)
                scratch_[i] *= float(i) / FadeSamples;
            toneFadeIn_ = false;
        }
        pending_.insert(pending_.end(), scratch_.begin(), scratch_.end());
        return;
    }
    }
}

void ModemEngine::produceTx(float *out, size_t n)
{
    std::lock_guard lock(mu_);
    const float target = float(txLevel_) / 32768.0f;
    const float step = 1.0f / FadeSamples;
    for (size_t i = 0; i < n; ++i) {
        if (pending_.empty())
            refill();
        float s = 0;
        if (!pending_.empty()) {
            s = pending_.front();
            pending_.pop_front();
        }
        // At most 1/40 per sample: from 0 to 0.5 takes 20 samples. It also runs while unkeyed, so
        // the gain can settle before a transmission.
        gain_ += std::clamp(target - gain_, -step, step);
        out[i] = keyed_ ? s * gain_ : 0.0f;
        // Silence counts too, so positions given to setPlayedSamples must count every sample
        // handed out here.
        ++produced_;
    }
    if (playsImmediately_)
        setPlayedLocked(produced_);
}

void ModemEngine::setPlayedSamples(long long played)
{
    std::lock_guard lock(mu_);
    setPlayedLocked(played);
}

void ModemEngine::setPlayedLocked(long long played)
{
    // Unkeys only once the final sample has been played, not merely produced; otherwise audio
    // still buffered in the output would be cut off.
    if (phase_ != Phase::Draining || signalEnd_ < 0 || played < signalEnd_ || !pending_.empty())
        return;
    phase_ = Phase::Idle;
    signalEnd_ = -1;
    key(false);
    txState_ = 0;
    emitEvent(EngineEvent::TxState, 0);
    emitEvent(EngineEvent::TxNotify, 0);
}

void ModemEngine::processRx(const float *x, size_t n)
{
    std::lock_guard lock(mu_);
    const long framesBefore = demod_.spectrum().framesDone();
    // Characters only when neither keyed nor just unkeyed.
    const bool muted = keyed_ || muteSamples_ > 0;
    // Chosen once per block. Muted audio still reaches the demodulator, so spectrum and level
    // events continue during a transmission.
    demod_.onChar = muted ? std::function<void(char)>() : [this](char c) {
        emitEvent(EngineEvent::RxChar, 0, c);
    };
    demod_.process(x, n);
    // With 2400 samples to mute and blocks of 1000, the count goes 1400, 400, -600, and the
    // receiver is reset after the third block, all of which stays muted.
    if (!keyed_ && muteSamples_ > 0) {
        muteSamples_ -= long(n);
        if (muteSamples_ <= 0 && resetRx_) {
            muteSamples_ = 0;
            resetRx_ = false;
            demod_.reset();
        }
    }
    // Peak and count carry over between calls, so the level rate does not depend on the block
    // size.
    for (size_t i = 0; i < n; ++i) {
        levelPeak_ = std::max(levelPeak_, std::fabs(x[i]));
        if (++levelCount_ >= LevelInterval) {
            levelCount_ = 0;
            emitEvent(EngineEvent::Level, int(std::min(levelPeak_, 1.0f) * 32767));
            levelPeak_ = 0;
        }
    }
    // One event per call, however many spectrum frames the block completed.
    if (demod_.spectrum().framesDone() != framesBefore)
        emitEvent(EngineEvent::Display, 0);
}

} // namespace mdsp
