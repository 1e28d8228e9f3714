/*
 * Runs transmissions from text to text in memory, without sound hardware. The engine turns a text
 * into samples, a Channel alters them and a Demodulator reads characters from the result. A
 * transmission can have bits of its opening replaced, or be joined to a second one, before it is
 * received. Two checks send plain tones through a Channel and measure its fading and its twist.
 * The trial at the end ties the parts together: one seed gives the callsign, the offsets and the
 * channel's own seed, and the received text is searched for that callsign.
 */
#include "simulate.h"
#include "demodulator.h"
#include "engine.h"
#include "modulator.h"

#include <algorithm>
#include <cmath>

namespace mdsp {

Transmission transmit(Mode mode, const std::string &text, const std::string &cwId, long notifyDelay)
{
    Transmission t;
    ModemEngine e;
    bool sawNotify3 = false, done = false;
    long answerIn = -1;  // samples until the TxNotify(3) handler runs
    e.setEventSink([&](const EngineEvent &ev) {
        switch (ev.kind) {
        case EngineEvent::RxChar:
            t.echo += ev.ch;
            break;
        case EngineEvent::TxState:
            t.events.push_back("S" + std::to_string(ev.value));
            break;
        case EngineEvent::TxNotify:
            t.events.push_back("N" + std::to_string(ev.value));
            // Only noted here: the answer is given from the loop below, outside the engine's call
            // to this sink.
            sawNotify3 |= ev.value == 3;
            done |= ev.value == 0;
            break;
        default:
            break;
        }
    });
    e.setPlaysImmediately(true);
    e.setMode(mode);
    e.setTxLevel(16000);
    // A second of silence before the signal, and another one after it, is part of the audio the
    // receiver gets.
    t.audio.assign(SampleRate, 0.0f);
    e.setTxState(1);
    e.sendText(text);
    std::vector<float> block(256);
    double power = 0;
    long keyed = 0, sounding = 0;
    // Ends at 120 seconds of audio, the leading second included, even if the closing notification
    // does not come.
    while (!done && t.audio.size() < size_t(SampleRate) * 120) {
        // Taken before the block is made, so the block in which the key goes up counts in full and
        // the one in which it goes down does not count.
        const bool wasKeyed = e.keyed();
        e.produceTx(block.data(), block.size());
        for (float v : block) {
            power += double(v) * v;
            // Silent samples are left out of the average, so pauses do not lower the signal power
            // that the trial hands to the channel.
            sounding += v != 0.0f;
        }
        if (wasKeyed)
            keyed += long(block.size());
        t.audio.insert(t.audio.end(), block.begin(), block.end());
        if (sawNotify3) {
            sawNotify3 = false;
            answerIn = notifyDelay;
        }
        // The delay counts in whole blocks, beginning with the one that brought the notification.
        // A delay of 1,000 goes 744, 488, 232, -24 and is answered after the fourth block; 0 is
        // answered after the first.
        if (answerIn >= 0 && (answerIn -= long(block.size())) < 0) {
            // The identification is handed over before notifyHandled, as a handler would do it
            // while it runs.
            if (!cwId.empty()) {
                e.sendCwId(cwId);
                e.setTxState(2);
                e.setTxState(3);
            }
            e.notifyHandled(3);
        }
    }
    t.audio.insert(t.audio.end(), SampleRate, 0.0f);
    t.signalPower = sounding ? power / double(sounding) : 0.0;
    t.airSeconds = double(keyed) / SampleRate;
    return t;
}

Transmission transmitWithBurst(Mode mode, const std::string &text, int burst, int before)
{
    // A negative count would turn into a huge vector size.
    if (burst < 0)
        return {};
    return transmitWithOpeningBits(mode, text, std::vector<uint8_t>(size_t(burst), 0), before);
}

// Replaces bits in the opening's steady tone so that `before` of its 1s remain after them. It
// swaps samples in the finished audio, and returns an empty Transmission when the bits do not fit
// or the audio is not as expected.
Transmission transmitWithOpeningBits(Mode mode, const std::string &text, const std::vector<uint8_t> &bits,
                                     int before)
{
    Transmission t = transmit(mode, text);
    // Key-down: its first sample is silent (the fade in).
    const auto sounding = std::find_if(t.audio.begin(), t.audio.end(), [](float v) { return v != 0.0f; });
    const size_t start = size_t(sounding - t.audio.begin()) - 1;
    // The opening as the transmitter sends it (its modulator primed with the
    // first 1), once plain and once with the bits; symbol j of the audio
    // comes out with bit j + 1. The two differ from the first bit on: after
    // the last by the phase the lower-tone symbols turned the other way.
    const int first = OpeningToneBits - before - int(bits.size());
    const int last = OpeningToneBits - before;  // one past the bits
    // A bit's pulse starts one symbol early, so the change begins in symbol first - 1. This keeps
    // it out of symbol 0, where the fade in begins.
    if (first < 2)
        return {};
    Modulator plain(mode), with(mode);
    std::vector<float> a, b;
    // Runs on until one whole symbol after the last changed pulse, where the two signals differ in
    // phase only.
    for (int j = 0; j <= last + 2; ++j) {
        plain.pushBit(1, a);
        with.pushBit(j >= first && j < last ? bits[size_t(j - first)] : 1, b);
    }
    const auto lower = std::count(bits.begin(), bits.end(), uint8_t(0));
    // A 0 in place of a 1 lowers the frequency by twice the deviation for one symbol. With a
    // deviation of a quarter of the symbol rate that is one half turn for each 0.
    const double turn = 4.0 * modeParams(mode).deviationHz / DefaultSymbolRate * double(lower);  // half turns
    // Only whole half turns can be carried on by a change of sign; anything between would leave a
    // step in the phase.
    if (std::fabs(turn - std::round(turn)) > 1e-6)
        return {};
    // Three half turns flip the sign of all that follows, two leave it as it is.
    const float after = std::lround(turn) % 2 ? -1.0f : 1.0f;
    // Must match the level that transmit sets, or the comparison below fails.
    const float level = 16000.0f / 32768.0f;
    const size_t from = start + size_t(first - 1) * SamplesPerSymbol;
    const size_t to = start + a.size();
    if (to > t.audio.size())
        return {};
    for (size_t i = from; i < to; ++i) {
        // Each sample must equal the plain signal before it is replaced, which proves that the
        // position and the phase were worked out correctly.
        if (std::fabs(t.audio[i] - level * a[i - start]) > 1e-3f)
            return {};
        t.audio[i] = level * b[i - start];
    }
    for (size_t i = to; i < t.audio.size(); ++i)
        t.audio[i] *= after;
    return t;
}

namespace {

std::string demodulate(Mode mode, const std::vector<float> &rx, float *snrAtMiddle)
{
    Demodulator d(mode, 1500.0f);
    std::string got;
    d.onChar = [&](char c) { got += c; };
    const size_t block = 512;
    for (size_t i = 0; i < rx.size(); i += block) {
        d.process(rx.data() + i, std::min(block, rx.size() - i));
        // True for the one block that holds the middle sample: with 4,000 samples it is the
        // fourth, and the value is read once 2,048 have gone in.
        if (snrAtMiddle && i <= rx.size() / 2 && i + block > rx.size() / 2)
            *snrAtMiddle = d.snrDb();
    }
    return got;
}

} // namespace

std::string receive(Mode mode, const std::vector<float> &audio, const ChannelParams &channel,
                    float *snrAtMiddle)
{
    Channel ch(channel);
    std::vector<float> rx;
    // One per cent of spare room, as the channel may return more samples than it gets.
    rx.reserve(audio.size() + audio.size() / 100 + 16);
    ch.process(audio.data(), audio.size(), rx);
    return demodulate(mode, rx, snrAtMiddle);
}

// Feeds two transmissions to one demodulator, so that the second meets whatever state the first
// has left. Silence at the joint is trimmed so that the gap between the sounds is gapSeconds.
std::string receiveBackToBack(Mode mode, const Transmission &first, const ChannelParams &firstPath,
                              const Transmission &second, const ChannelParams &secondPath,
                              double gapSeconds)
{
    auto sounding = [](float v) { return v != 0.0f; };
    const auto &a = first.audio;
    const auto &b = second.audio;
    // The base of a reverse iterator points one past the sample found, which is the end of the
    // sound.
    const size_t aEnd = size_t(std::find_if(a.rbegin(), a.rend(), sounding).base() - a.begin());
    const size_t bStart = size_t(std::find_if(b.begin(), b.end(), sounding) - b.begin());
    std::vector<float> one(a.begin(), a.begin() + long(aEnd));
    one.insert(one.end(), size_t(gapSeconds * SampleRate), 0.0f);
    std::vector<float> rx;
    rx.reserve(one.size() + b.size() + (one.size() + b.size()) / 100 + 16);
    // The gap goes through the first path. Both calls add to the same rx, which puts the second
    // signal right behind it.
    Channel(firstPath).process(one.data(), one.size(), rx);
    Channel(secondPath).process(b.data() + bStart, b.size() - bStart, rx);
    return demodulate(mode, rx, nullptr);
}

FadingCheck checkFading(const ChannelParams &fading, double seconds)
{
    // Only the fading settings are taken over, so noise or an offset in the caller's channel does
    // not disturb the measurement.
    ChannelParams cp;
    cp.dopplerSpreadHz = fading.dopplerSpreadHz;
    cp.pathDelayMs = fading.pathDelayMs;
    cp.seed = fading.seed;
    Channel ch(cp);
    // Tone of 3 cycles in 16 samples: a sum over 16 samples of the output
    // turned down by the tone gives its complex envelope, free of the
    // component at twice the tone.
    constexpr int Block = 16;
    const double w = 2.0 * M_PI * 1500.0 / SampleRate;
    // Cut to whole blocks, so that the input power covers full cycles of the tone.
    const size_t n = size_t(seconds * SampleRate) / Block * Block;
    std::vector<float> in(n), out;
    out.reserve(n);
    double inPower = 0;
    for (size_t i = 0; i < n; ++i) {
        in[i] = float(std::sin(w * double(i)));
        inPower += double(in[i]) * in[i];
    }
    ch.process(in.data(), n, out);
    FadingCheck c;
    double outPower = 0;
    std::vector<double> env;
    for (size_t i = 0; i + Block <= out.size(); i += Block) {
        std::complex<double> acc;
        for (size_t k = i; k < i + Block; ++k) {
            outPower += double(out[k]) * out[k];
            acc += double(out[k]) * std::polar(1.0, -w * double(k));
        }
        // Turning a real tone down leaves half its amplitude in the sum, hence the factor 2.
        env.push_back(std::abs(acc) * 2.0 / Block);
    }
    if (env.empty())
        return c;
    c.powerRatio = outPower / double(env.size() * Block) / (inPower / double(n));
    double ms = 0;
    for (double e : env)
        ms += e * e;
    const double rms = std::sqrt(ms / double(env.size()));
    long up = 0;
    // Counts the upward crossings of the rms level, so each fade counts once.
    for (size_t i = 1; i < env.size(); ++i)
        up += env[i - 1] < rms && env[i] >= rms;
    const double rate = double(up) / (double(env.size()) * Block / SampleRate);
    // For Rayleigh fading with a Gaussian Doppler spectrum the envelope rises through its rms
    // level 2 * sqrt(pi) * sigma / e times a second. About 1.3 crossings a second thus mean a
    // sigma of 1 Hz and a spread of 2 Hz.
    const double sigma = rate * std::exp(1.0) / (2.0 * std::sqrt(M_PI));
    c.spreadHz = 2.0 * sigma;
    return c;
}

TwistCheck checkTwist(float twistDb)
{
    ChannelParams cp;
    cp.twistDb = twistDb;
    auto power = [&](double hz) {
        // A new channel for each tone, so that nothing of the first remains in the second's
        // filter.
        Channel ch(cp);
        const size_t n = SampleRate;
        std::vector<float> in(n), out;
        for (size_t i = 0; i < n; ++i)
            in[i] = float(std::sin(2.0 * M_PI * hz * double(i) / SampleRate));
        ch.process(in.data(), n, out);
        double p = 0;
        for (size_t i = n / 4; i < out.size(); ++i)  // past the filter's start
            p += double(out[i]) * out[i];
        // 0.5 is the mean power of a full-scale sine, so 1 means the level is unchanged.
        return p / double(out.size() - n / 4) / 0.5;
    };
    const double lo = power(1000), hi = power(2000);
    TwistCheck c;
    // Positive when the upper tone is stronger: ratios of 0.5 and 2 give about 6 dB, with a mean
    // of 1.25.
    c.twistDb = 10.0 * std::log10(hi / lo);
    c.powerRatio = 0.5 * (lo + hi);
    return c;
}

std::string announcementFor(const std::string &callsign)
{
    // The opening ends in the same "**" that closes each call, so all twelve copies stand between
    // two marks and callTokens can find them.
    std::string a = "<><><><><>**";
    for (int i = 0; i < 12; ++i)
        a += callsign + "**";
    return a;
}

std::string randomCallsign(std::mt19937 &rng)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uniform_int_distribution<int> len(4, 8), letter(0, 25), digit(0, 9);
    const int n = len(rng);
    std::string call;
    for (int i = 0; i < n; ++i)
        call += letters[letter(rng)];
    // At least one digit, as callsigns have.
    std::uniform_int_distribution<int> where(1, n - 1);
    // Exactly one letter is replaced and never the first, so a call begins with a letter and holds
    // one digit.
    call[size_t(where(rng))] = char('0' + digit(rng));
    return call;
}

AnnouncementTrial announcementTrial(Mode mode, float snrDb, unsigned seed, Fading fading, float twistDb,
                                    int burst, int burstBefore)
{
    // The call, the offset and the clock error are drawn in this order from one generator. Another
    // order would give each seed a different trial.
    std::mt19937 rng(seed);
    AnnouncementTrial o;
    o.call = randomCallsign(rng);
    std::uniform_real_distribution<float> offset(-50.0f, 50.0f), ppm(-200.0f, 200.0f);
    o.offsetHz = offset(rng);
    o.clockPpm = ppm(rng);
    // The channel gets a seed other than the trial's own: trial 3 uses 23,758. Large seeds wrap
    // around, as the type is unsigned.
    o.channelSeed = seed * 7919u + 1;
    const std::string text = announcementFor(o.call);
    const Transmission t = burst > 0 ? transmitWithBurst(mode, text, burst, burstBefore) : transmit(mode, text);
    ChannelParams cp;
    cp.snrDb = snrDb;
    cp.offsetHz = o.offsetHz;
    cp.clockPpm = o.clockPpm;
    cp.signalPower = float(t.signalPower);
    cp.seed = o.channelSeed;
    applyFading(cp, fading);
    cp.twistDb = twistDb;
    o.got = receive(mode, t.audio, cp);
    const auto toks = callTokens(o.got);
    // One intact copy between its marks is enough for success.
    o.ok = std::find(toks.begin(), toks.end(), o.call) != toks.end();
    // The announcement begins with '<', so another first character was read before it or in its
    // place. Either bracket is accepted, and an empty result is not counted as stray.
    o.strayFirst = !o.got.empty() && o.got[0] != '<' && o.got[0] != '>';
    return o;
}

// Returns what stands between neighbouring "**" marks, each closing mark also opening the next
// token. "**AB1C**AB1C**x" gives AB1C twice, and the x without a closing mark is dropped. A spoilt
// mark stays in the text: "**A***B**" gives "A" and "*B".
std::vector<std::string> callTokens(const std::string &s)
{
    std::vector<std::string> out;
    size_t pos = s.find("**");
    while (pos != std::string::npos) {
        const size_t next = s.find("**", pos + 2);
        if (next == std::string::npos)
            break;
        out.push_back(s.substr(pos + 2, next - pos - 2));
        pos = next;
    }
    return out;
}

} // namespace mdsp
