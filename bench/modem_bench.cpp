// Modem benchmark: decoding success of announcements against S/N for both
// modes (with additive noise, on an HF fading path, with a tone twist), the
// receiver's CPU cost, the air time of the longest announcement, and two
// announcements back to back ("--gaps"). Prints a table;
// "--trials N" sets trials per point (200), "--quick" runs 40 trials per
// point; see the usage text for the rest.

#include "modem/channel.h"
#include "modem/demodulator.h"
#include "modem/simulate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <cmath>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace mdsp;

namespace {

struct Options {
    int trials = 200;
    unsigned threads = 0;
    std::vector<Mode> modes{Mode::Gmsk, Mode::FskW};
    Fading fading = Fading::None;
    float twistDb = 0;                    // tone twist of the path
    float from = 10, to = -12, step = 1;  // S/N sweep, from high to low
    bool full = false;                    // go on below 5 % success
    bool showLost = false;                // print the seed of each lost trial
    bool extras = true;                   // CPU cost and air time
    bool tokens = false;                  // count wrong callsign-like tokens
    long replay = -1;                     // run this one trial alone
    std::vector<float> gaps;              // back to back: seconds between the two
};

struct Outcome {
    bool ok = false;
    std::string call, got;
};

// Two stations back to back: each with its own callsign, offset, clock and
// path; success when both callsigns come out as complete tokens.
Outcome pairTrial(Mode mode, float snr, unsigned seed, Fading fading, float gap)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> offset(-50.0f, 50.0f), ppm(-200.0f, 200.0f);
    const std::string call1 = randomCallsign(rng), call2 = randomCallsign(rng);
    const Transmission t1 = transmit(mode, announcementFor(call1));
    const Transmission t2 = transmit(mode, announcementFor(call2));
    ChannelParams p[2];
    for (unsigned k = 0; k < 2; ++k) {
        p[k].snrDb = snr;
        p[k].offsetHz = offset(rng);
        p[k].clockPpm = ppm(rng);
        p[k].signalPower = float(t1.signalPower);
        p[k].seed = seed * 7919u + 1 + k;
        applyFading(p[k], fading);
    }
    Outcome o;
    o.call = call1 + " " + call2;
    o.got = receiveBackToBack(mode, t1, p[0], t2, p[1], gap);
    const auto toks = callTokens(o.got);
    o.ok = std::find(toks.begin(), toks.end(), call1) != toks.end()
           && std::find(toks.begin(), toks.end(), call2) != toks.end();
    return o;
}

// A token the station link would look up that looks like a callsign and is
// not the one sent: of the characters it keeps (capitals, digits, "*<>"),
// a piece between two "**" of 4 to 8 capitals and digits with a digit.
// Returns 0 (none), 1 (only prefixes of the callsign: they find its own
// row unless another listed station's callsign begins with them) or 2.
int wrongToken(const std::string &got, const std::string &call)
{
    std::string kept;
    for (char c : got)
        if (c == '*' || c == '<' || c == '>' || std::isdigit((unsigned char)c) || std::isupper((unsigned char)c))
            kept += c;
    int worst = 0;
    for (const std::string &t : callTokens(kept)) {
        if (t == call || t.size() < 4 || t.size() > 8
            || !std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum((unsigned char)c); })
            || !std::any_of(t.begin(), t.end(), [](char c) { return std::isdigit((unsigned char)c); }))
            continue;
        worst = std::max(worst, call.compare(0, t.size(), t) == 0 ? 1 : 2);
    }
    return worst;
}

unsigned trialSeed(int i, float snr, Mode mode, Fading fading)
{
    return unsigned(i) * 1000u + unsigned(std::lround(snr * 2) + 100) * 7u + unsigned(mode)
           + 3u * unsigned(fading) * 1000003u;
}

// S/N at which the success rate first reaches the given share, interpolated
// between the measured points (rates listed from high S/N to low).
float pointOf(const std::vector<std::pair<float, double>> &rates, double share)
{
    float last = 99;
    for (size_t i = 0; i < rates.size(); ++i) {
        if (rates[i].second < share) {
            if (i == 0)
                return 99;
            const auto [s1, r1] = rates[i - 1];
            const auto [s0, r0] = rates[i];
            return float(s0 + (s1 - s0) * (share - r0) / (r1 - r0));
        }
        last = rates[i].first;
    }
    return last;
}

// Runs o.trials trials on o.threads threads; `trial(i, &seed, &call, &got,
// &stray)` runs trial i and says whether it decoded (and sets stray when
// something was read before the first character). Prints the point's line
// (after `label`) and, with --lost, the lost trials; returns the success
// rate.
template <typename Trial>
double runPoint(const Options &o, const std::string &label, Trial trial)
{
    std::atomic<int> next{0}, ok{0}, strays{0};
    std::mutex mu;
    std::vector<std::string> lost;
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < o.threads; ++w)
        pool.emplace_back([&] {
            for (int i = next++; i < o.trials; i = next++) {
                unsigned seed = 0;
                std::string call, got;
                bool stray = false;
                const bool decoded = trial(i, &seed, &call, &got, &stray);
                if (stray) {
                    ++strays;
                    if (o.showLost) {
                        std::lock_guard<std::mutex> lock(mu);
                        lost.push_back("    stray: seed " + std::to_string(seed) + " " + call + " got \"" + got + "\"");
                    }
                }
                if (decoded) {
                    ++ok;
                } else if (o.showLost) {
                    std::lock_guard<std::mutex> lock(mu);
                    lost.push_back("    lost: seed " + std::to_string(seed) + " " + call + " got \"" + got + "\"");
                }
            }
        });
    for (auto &th : pool)
        th.join();
    const double rate = double(ok) / o.trials;
    std::printf("%s       %5.1f %%   %d of %d", label.c_str(), rate * 100.0, o.trials - ok, o.trials);
    if (strays > 0)
        std::printf("   (%d with a character before the first)", int(strays));
    std::printf("\n");
    for (const auto &l : lost)
        std::printf("%s\n", l.c_str());
    std::fflush(stdout);
    return rate;
}

void backToBack(Mode mode, const Options &o)
{
    std::printf("%s, fading %s, two announcements back to back (both callsigns decoded)\n"
                "  gap      S/N (2500 Hz)  success   lost\n",
                modeName(mode), fadingName(o.fading));
    const bool up = o.to > o.from;
    for (float gap : o.gaps)
        for (float snr = o.from; up ? snr <= o.to + 1e-3f : snr >= o.to - 1e-3f; snr += up ? o.step : -o.step) {
            char label[64];
            std::snprintf(label, sizeof label, "  %.2f s   %+5.1f dB", double(gap), double(snr));
            runPoint(o, label, [&](int i, unsigned *seed, std::string *call, std::string *got, bool *) {
                *seed = trialSeed(i, snr, mode, o.fading) + 17u;
                const Outcome r = pairTrial(mode, snr, *seed, o.fading, gap);
                *call = r.call;
                *got = r.got;
                return r.ok;
            });
        }
    std::printf("\n");
}

void sweep(Mode mode, const Options &o)
{
    std::printf("%s, fading %s, twist %+g dB\n  S/N (2500 Hz)  success   lost\n", modeName(mode),
                fadingName(o.fading), double(o.twistDb));
    std::vector<std::pair<float, double>> rates;
    // Downwards (stopping below 5 % success unless --full), or upwards when
    // the range is given from low to high.
    const bool up = o.to > o.from;
    for (float snr = o.from; up ? snr <= o.to + 1e-3f : snr >= o.to - 1e-3f; snr += up ? o.step : -o.step) {
        char label[32];
        std::snprintf(label, sizeof label, "  %+5.1f dB", double(snr));
        std::atomic<int> wrong{0}, wrongOther{0};
        const double rate = runPoint(o, label, [&](int i, unsigned *seed, std::string *call, std::string *got,
                                                   bool *stray) {
            *seed = trialSeed(i, snr, mode, o.fading);
            const AnnouncementTrial r = announcementTrial(mode, snr, *seed, o.fading, o.twistDb);
            *call = r.call;
            *got = r.got;
            *stray = r.strayFirst;
            if (o.tokens) {
                const int w = wrongToken(r.got, r.call);
                wrong += w > 0;
                wrongOther += w > 1;
            }
            return r.ok;
        });
        if (o.tokens)
            std::printf("    a wrong callsign-like token in %d of %d (%d not only prefixes of the callsign)\n",
                        int(wrong), o.trials, int(wrongOther));
        rates.push_back({snr, rate});
        if (rate < 0.05 && !o.full && !up)
            break;
    }
    std::sort(rates.begin(), rates.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    float lowest95 = 99;
    for (const auto &[snr, rate] : rates) {
        if (rate < 0.95)
            break;
        lowest95 = snr;
    }
    std::printf("  lowest S/N with at least 95 %% success: %+.1f dB; interpolated 50 %% %+.1f dB, "
                "90 %% %+.1f dB, 95 %% %+.1f dB\n\n",
                double(lowest95), double(pointOf(rates, 0.5)), double(pointOf(rates, 0.9)),
                double(pointOf(rates, 0.95)));
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--trials" && more)
            o.trials = std::max(1, std::atoi(argv[++i]));
        else if (a == "--quick")
            o.trials = 40;
        else if (a == "--threads" && more)
            o.threads = unsigned(std::max(1, std::atoi(argv[++i])));
        else if (a == "--mode" && more)
            o.modes = {modeFromName(argv[++i])};
        else if (a == "--fading" && more) {
            const std::string f = argv[++i];
            for (Fading k : {Fading::None, Fading::Moderate, Fading::Poor, Fading::PoorFlat, Fading::Good,
                             Fading::Flutter})
                if (f == fadingName(k))
                    o.fading = k;
        } else if (a == "--twist" && more) {
            o.twistDb = float(std::atof(argv[++i]));
        } else if (a == "--snr" && more) {
            // "from:to[:step]", e.g. "20:-1" or "0:-6:0.5"
            std::sscanf(argv[++i], "%f:%f:%f", &o.from, &o.to, &o.step);
            o.step = std::max(0.1f, std::fabs(o.step));
        } else if (a == "--replay" && more)
            o.replay = std::atol(argv[++i]);
        else if (a == "--full")
            o.full = true;
        else if (a == "--lost")
            o.showLost = true;
        else if (a == "--tokens")
            o.tokens = true;
        else if (a == "--no-extras")
            o.extras = false;
        else if (a == "--gaps" && more) {
            // "0.2,0.5,0.8": seconds between two announcements
            for (const char *p = argv[++i]; *p;) {
                char *end = nullptr;
                o.gaps.push_back(std::strtof(p, &end));
                if (end == p)
                    break;
                p = *end == ',' ? end + 1 : end;
            }
        }
        else {
            std::fprintf(stderr,
                         "usage: modem_bench [--trials N | --quick] [--threads N] [--mode GMSK|FSK-W]\n"
                         "                   [--fading none|moderate|poor|poor-flat|good|flutter]\n"
                         "                   [--twist dB] [--snr from:to[:step]] [--full] [--lost] [--tokens] [--no-extras] [--replay SEED]\n"
                         "                   [--gaps s1,s2,...]\n");
            return 2;
        }
    }
    if (o.replay >= 0) {
        // The trial's draw, to copy into a test case.
        const AnnouncementTrial r = announcementTrial(o.modes.front(), o.from, unsigned(o.replay), o.fading,
                                                      o.twistDb);
        std::printf("call %s, offset %.9g Hz, clock %.9g ppm, channel seed %u\n", r.call.c_str(),
                    double(r.offsetHz), double(r.clockPpm), r.channelSeed);
        std::printf("%s %s\n", r.ok ? "decoded" : "lost", r.call.c_str());
        std::printf("got \"%s\"\n", r.got.c_str());
        return r.ok ? 0 : 1;
    }
    if (!o.threads)
        o.threads = std::max(1u, std::thread::hardware_concurrency());
    std::printf("Announcements decoded (callsign as a complete token), %d trials per point,\n"
                "random callsign 4-8 characters, offset within +-50 Hz, clock within +-200 ppm\n",
                o.trials);
    if (o.fading != Fading::None) {
        ChannelParams cp;
        applyFading(cp, o.fading);
        cp.seed = 5;
        const FadingCheck c = checkFading(cp, 1200.0);
        std::printf("fading %s: two paths %.1f ms apart, Doppler spread %.2f Hz; measured over 1200 s:\n"
                    "  mean power out / in %.3f, Doppler spread from the envelope %.2f Hz\n",
                    fadingName(o.fading), double(cp.pathDelayMs), double(cp.dopplerSpreadHz),
                    c.powerRatio, c.spreadHz);
    }
    if (o.twistDb != 0) {
        const TwistCheck c = checkTwist(o.twistDb);
        std::printf("tone twist %+g dB: measured 2000 Hz over 1000 Hz %+.2f dB, their mean power out / in %.3f\n",
                    double(o.twistDb), c.twistDb, c.powerRatio);
    }
    std::printf("\n");
    for (Mode mode : o.modes) {
        if (o.gaps.empty())
            sweep(mode, o);
        else
            backToBack(mode, o);
    }
    if (!o.extras)
        return 0;

    // Receiver CPU cost on one core: a minute of a signal at 0 dB.
    for (Mode mode : {Mode::Gmsk, Mode::FskW}) {
        const Transmission t = transmit(mode, announcementFor("QQ9QQ"));
        ChannelParams cp;
        cp.snrDb = 0;
        cp.offsetHz = 20;
        cp.signalPower = float(t.signalPower);
        Channel ch(cp);
        std::vector<float> rx;
        while (rx.size() < size_t(SampleRate) * 60)
            ch.process(t.audio.data(), t.audio.size(), rx);
        Demodulator d(mode, 1500.0f);
        size_t chars = 0;
        d.onChar = [&](char) { ++chars; };
        const double t0 = threadCpuSeconds();
        for (size_t i = 0; i < rx.size(); i += 256)
            d.process(rx.data() + i, std::min<size_t>(256, rx.size() - i));
        const double cpu = threadCpuSeconds() - t0;
        std::printf("%s receive real-time factor: %.0f (audio seconds per CPU second, one core)\n",
                    modeName(mode), double(rx.size()) / SampleRate / cpu);
    }

    // Air time of the longest announcements: of every callsign the settings
    // accept, and of those receivers decode (capitals and digits); test_modemdsp
    // (longestAnnouncement) finds both.
    for (Mode mode : {Mode::Gmsk, Mode::FskW})
        for (const char *call : {"~~~~~~~9", "99999999"}) {
            const std::string text = announcementFor(call);
            const Transmission t = transmit(mode, text);
            std::printf("%s air time of the announcement of \"%s\" (%zu characters): %.2f s\n", modeName(mode),
                        call, text.size(), t.airSeconds);
        }
    return 0;
}
