// The opening hold over many random draws, where it once swallowed whole
// announcements: FSK-W on the poor HF path at +30 dB with one tone 20 dB
// above or below the other, each announcement with its own callsign,
// offset, clock error and fading, and in six of seven draws a burst of the
// lower tone (1 to 6 symbols) in the opening's steady tone, 20 to 40
// symbols before the alternating bits. The draws run on every core.

#include "modem/simulate.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mdsp;

class TestModemDraws : public QObject {
    Q_OBJECT
private slots:
    void openingHoldOverManyDraws_data();
    void openingHoldOverManyDraws();
};

void TestModemDraws::openingHoldOverManyDraws_data()
{
    QTest::addColumn<float>("twist");
    QTest::newRow("upper tone 20 dB louder") << 20.0f;
    QTest::newRow("lower tone 20 dB louder") << -20.0f;
}

void TestModemDraws::openingHoldOverManyDraws()
{
    // The bursts end where the hold used to run out in the tone and come
    // back just after the first alternating 0 (27 and 28 symbols before
    // them); one draw in five has none. A swallowed announcement prints
    // nothing (or little); the fades themselves garble all twelve
    // callsigns of about one announcement in 2,000 on this path, before
    // the mend as after, and print most of its characters.
    QFETCH(float, twist);
    constexpr int Draws = 1000, MaxLost = 2;
    std::atomic<int> next{0};
    std::mutex mu;
    std::vector<std::string> swallowed, lost;
    std::vector<std::thread> pool;
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < threads; ++w)
        pool.emplace_back([&] {
            for (int i = next++; i < Draws; i = next++) {
                const unsigned seed = 0x0be10000u + unsigned(i) * 13u;
                const int burst = i % 5 ? 2 + i % 5 : 0, before = 27 + i / 5 % 2;
                const AnnouncementTrial r
                    = announcementTrial(Mode::FskW, 30.0f, seed, Fading::Poor, twist, burst, before);
                if (r.ok)
                    continue;
                const std::string line = "\nseed " + std::to_string(seed) + ", burst " + std::to_string(burst)
                                         + " " + std::to_string(before) + " before, " + r.call + ": \"" + r.got
                                         + "\"";
                std::lock_guard lock(mu);
                lost.push_back(line);
                if (r.got.size() < announcementFor(r.call).size() / 2)
                    swallowed.push_back(line);
            }
        });
    for (auto &t : pool)
        t.join();
    auto report = [](const char *what, std::vector<std::string> &v) {
        std::sort(v.begin(), v.end());
        std::string text = std::string(what) + " " + std::to_string(v.size()) + " of " + std::to_string(Draws);
        for (const auto &l : v)
            text += l;
        return text;
    };
    QVERIFY2(swallowed.empty(), report("swallowed", swallowed).c_str());
    QVERIFY2(int(lost.size()) <= MaxLost, report("lost", lost).c_str());
}

QTEST_APPLESS_MAIN(TestModemDraws)
#include "test_modemdraws.moc"
