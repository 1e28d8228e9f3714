/*
 * Turns bits, Morse text and a steady frequency into float samples. The data modulator computes
 * its frequency pulse once per mode; after that each pushed bit shifts a three-bit history and
 * yields the samples of the bit before it. The Morse path goes in stages: characters become
 * elements, elements a schedule of runs in dots, and the schedule an envelope laid over a tone.
 * Both generators keep a running phase, so a change of bit or frequency bends the sine without a
 * step.
 */
#include "modulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mdsp {

Modulator::Modulator(Mode mode, float carrierHz)
    : mode_(mode), carrierHz_(carrierHz)
{
    buildPulse();
}

void Modulator::setMode(Mode mode)
{
    mode_ = mode;
    buildPulse();
}

void Modulator::buildPulse()
{
    const ModeParams p = modeParams(mode_);
    deviationHz_ = p.deviationHz;
    // Rectangular symbol smoothed by a Gaussian: the frequency pulse sums to 1
    // over a run of equal bits.
    const int sps = SamplesPerSymbol;
    // A larger bt gives a larger c and so steeper flanks on the pulse.
    const double c = M_PI * p.bt * std::sqrt(2.0 / std::log(2.0));
    pulse_.assign(3 * sps, 0.0f);
    for (int i = 0; i < 3 * sps; ++i) {
        // The half sample makes the pulse symmetrical: entries i and 3 * sps - 1 - i are equal.
        double t = (i + 0.5) / sps - 1.5;  // symbol periods from the centre
        pulse_[i] = float(0.5 * (std::erf(c * (t + 0.5)) - std::erf(c * (t - 0.5))));
    }
}

void Modulator::reset()
{
    // The phase is kept, so the next signal starts at the angle where the last one stopped.
    hist_[0] = hist_[1] = hist_[2] = -1;
    primed_ = false;
}

void Modulator::pushBit(int bit, std::vector<float> &out)
{
    const int a = bit ? 1 : -1;
    // The first bit after a reset only fills the history, as if it had been sent before as well. N
    // bits therefore give N - 1 symbols of sound, and one more bit is needed to get the last one
    // out.
    if (!primed_) {
        hist_[0] = hist_[1] = hist_[2] = a;
        primed_ = true;
        return;
    }
    hist_[0] = hist_[1];
    hist_[1] = hist_[2];
    hist_[2] = a;
    // Samples of the middle symbol hist_[1].
    const int sps = SamplesPerSymbol;
    const double w = 2.0 * M_PI / SampleRate;
    for (int i = 0; i < sps; ++i) {
        // The oldest bit is in the last third of its pulse, the newest in the first. Three equal
        // 1s add up to nearly 1, which is the carrier plus the full deviation.
        double f = hist_[0] * pulse_[2 * sps + i] + hist_[1] * pulse_[sps + i]
                   + hist_[2] * pulse_[i];
        phase_ += w * (carrierHz_ + deviationHz_ * f);
        if (phase_ > 2 * M_PI)
            phase_ -= 2 * M_PI;
        out.push_back(float(std::sin(phase_)));
    }
}

std::string morseOf(char c)
{
    static const char *letters[26] = {
        ".-", "-...", "-.-.", "-..", ".", "..-.", "--.", "....", "..", ".---",
        "-.-", ".-..", "--", "-.", "---", ".--.", "--.-", ".-.", "...", "-",
        "..-", "...-", ".--", "-..-", "-.--", "--.."};
    static const char *digits[10] = {"-----", ".----", "..---", "...--", "....-",
                                     ".....", "-....", "--...", "---..", "----."};
    // toupper is undefined for negative values, hence the cast for characters above 127.
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'Z')
        return letters[u - 'A'];
    if (u >= '0' && u <= '9')
        return digits[u - '0'];
    switch (u) {
    case '/': return "-..-.";
    case '?': return "..--..";
    case '.': return ".-.-.-";
    case ',': return "--..--";
    case '=': return "-...-";
    case '-': return "-....-";
    default: return {};
    }
}

std::vector<std::pair<bool, int>> morseSchedule(const std::string &text)
{
    std::vector<std::pair<bool, int>> s;
    // Neighbouring gaps merge into the longer one: in "A B" the blank puts in 7 and the 3 before
    // the B leaves it at 7. A gap before the first element is dropped.
    auto gap = [&s](int units) {
        if (s.empty())
            return;
        if (!s.back().first)
            s.back().second = std::max(s.back().second, units);
        else
            s.push_back({false, units});
    };
    for (char c : text) {
        if (c == ' ') {
            gap(7);
            continue;
        }
        const std::string m = morseOf(c);
        // An unknown character leaves no gap of its own: "A#B" is sent like "AB".
        if (m.empty())
            continue;
        gap(3);
        for (size_t i = 0; i < m.size(); ++i) {
            if (i)
                gap(1);
            s.push_back({true, m[i] == '.' ? 1 : 3});
        }
    }
    while (!s.empty() && !s.back().first)
        s.pop_back();
    return s;
}

std::vector<float> renderMorse(const std::string &text, int wpm, float toneHz, float edgeMs)
{
    wpm = std::clamp(wpm, 5, 60);
    const double dot = 1.2 / wpm * SampleRate;  // samples per dot
    const auto sched = morseSchedule(text);
    // Key line as a step function, then the edges shaped around each change.
    std::vector<std::pair<double, double>> edges;  // (time in samples, +1 / -1)
    double t = 0.5 * edgeMs * 1e-3 * SampleRate;   // room for the first rising edge
    for (const auto &[down, units] : sched) {
        edges.push_back({t, down ? 1.0 : -1.0});
        t += units * dot;
    }
    // Releases the key after the last element. For an empty text it is the only edge, and the
    // result is a short silence.
    edges.push_back({t, -1.0});
    const size_t n = size_t(t + edgeMs * 1e-3 * SampleRate) + 1;
    std::vector<float> out(n, 0.0f);
    const double half = 0.5 * edgeMs * 1e-3 * SampleRate;
    ToneGenerator osc;
    std::vector<float> carrier(n);
    osc.generate(toneHz, carrier.data(), n);
    size_t e = 0;
    double level = 0;  // key level before the edge being looked at
    for (size_t i = 0; i < n; ++i) {
        // An edge enters the level only once its whole width has passed, so inside an edge the
        // level is still the one before it.
        while (e < edges.size() && i > edges[e].first + half) {
            level += edges[e].second > 0 ? 1.0 : -1.0;
            level = std::clamp(level, 0.0, 1.0);
            ++e;
        }
        double env = level;
        if (e < edges.size() && i >= edges[e].first - half) {
            const double x = (i - (edges[e].first - half)) / (2 * half);  // 0..1
            const double rise = 0.5 - 0.5 * std::cos(M_PI * x);
            // Halfway through, at the element boundary itself, the envelope is at 0.5.
            env = edges[e].second > 0 ? level + (1.0 - level) * rise : level * (1.0 - rise);
        }
        out[i] = float(env) * carrier[i];
    }
    return out;
}

void ToneGenerator::generate(float hz, float *out, size_t n)
{
    const double w = 2.0 * M_PI * hz / SampleRate;
    for (size_t i = 0; i < n; ++i) {
        phase_ += w;
        if (phase_ > 2 * M_PI)
            phase_ -= 2 * M_PI;
        out[i] = float(std::sin(phase_));
    }
}

} // namespace mdsp
