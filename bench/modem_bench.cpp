// Modem benchmark: decoding success of announcements against S/N for both
// modes, the receiver's CPU cost, and the air time of the longest
// announcement. Prints a table; "--trials N" sets trials per point (200),
// "--quick" runs 40 trials per point.

#include "modem/channel.h"
#include "modem/demodulator.h"
#include "modem/simulate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace mdsp;

namespace {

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
    call[size_t(where(rng))] = char('0' + digit(rng));
    return call;
}

bool trial(Mode mode, float snr, unsigned seed)
{
    std::mt19937 rng(seed);
    const std::string call = randomCallsign(rng);
    std::uniform_real_distribution<float> offset(-50.0f, 50.0f), ppm(-200.0f, 200.0f);
    const Transmission t = transmit(mode, announcementFor(call));
    ChannelParams cp;
    cp.snrDb = snr;
    cp.offsetHz = offset(rng);
    cp.clockPpm = ppm(rng);
    cp.signalPower = float(t.signalPower);
    cp.seed = seed * 7919u + 1;
    const auto toks = callTokens(receive(mode, t.audio, cp));
    return std::find(toks.begin(), toks.end(), call) != toks.end();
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
    int trials = 200;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--trials") && i + 1 < argc)
            trials = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quick"))
            trials = 40;
    }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::printf("Announcements decoded (callsign as a complete token), %d trials per point,\n"
                "random callsign 4-8 characters, offset within +-50 Hz, clock within +-200 ppm\n\n",
                trials);
    for (Mode mode : {Mode::Gmsk, Mode::FskW}) {
        std::printf("%s\n  S/N (2500 Hz)  success\n", modeName(mode));
        float lowest95 = 99;
        bool above = true;
        for (int snr = 10; snr >= -12; --snr) {
            std::atomic<int> next{0}, ok{0};
            std::vector<std::thread> pool;
            for (unsigned w = 0; w < threads; ++w)
                pool.emplace_back([&] {
                    for (int i = next++; i < trials; i = next++)
                        if (trial(mode, float(snr), unsigned(i * 1000 + (snr + 50) * 7 + int(mode))))
                            ++ok;
                });
            for (auto &th : pool)
                th.join();
            const double rate = double(ok) / trials;
            std::printf("  %+4d dB        %5.1f %%\n", snr, rate * 100.0);
            std::fflush(stdout);
            if (rate >= 0.95 && above)
                lowest95 = float(snr);
            else
                above = false;
            if (rate < 0.05)
                break;
        }
        std::printf("  lowest S/N with at least 95 %% success: %+.0f dB\n\n", double(lowest95));
    }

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

    // Air time of the longest announcement: an 8-character callsign.
    for (Mode mode : {Mode::Gmsk, Mode::FskW}) {
        const std::string text = announcementFor("QQ9QQQQQ");
        const Transmission t = transmit(mode, text);
        std::printf("%s air time of a %zu-character announcement (8-character callsign): %.2f s\n",
                    modeName(mode), text.size(), t.airSeconds);
    }
    return 0;
}
