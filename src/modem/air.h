#pragma once
// In-memory radio path for tests: several modems (or a test's own
// endpoints) attach to one "air"; every block of audio that they transmit
// is summed, shifted in frequency, resampled for a clock error, given noise
// and handed to every endpoint's receiver. Runs on its own thread, in real
// time or faster (speed), or as fast as it can (speed 0).

#include "channel.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct ModemAirSettings {
    float snrDb = 99.0f;      // S/N in 2,500 Hz; 99 or more: no noise
    float offsetHz = 0.0f;    // frequency error of the path
    float clockPpm = 0.0f;    // sample clock error of the path
    double speed = 1.0;       // 1 real time, 10 ten times faster, 0 unpaced
    // Signal power the S/N refers to: a sine at TxLevel 16000.
    float signalPower = 0.5f * (16000.0f / 32768.0f) * (16000.0f / 32768.0f);
    unsigned seed = 1;
};

class ModemAir {
public:
    using Settings = ModemAirSettings;
    using TxFn = std::function<void(float *out, size_t n)>;
    using RxFn = std::function<void(const float *in, size_t n)>;

    explicit ModemAir(const Settings &s = Settings());
    ~ModemAir();
    ModemAir(const ModemAir &) = delete;
    ModemAir &operator=(const ModemAir &) = delete;

    static std::shared_ptr<ModemAir> create(const Settings &s = Settings())
    {
        return std::make_shared<ModemAir>(s);
    }

    void setSettings(const Settings &s);
    Settings settings() const;
    // Returns an id for detach(). Either function may be empty.
    int attach(TxFn tx, RxFn rx);
    void detach(int id);
    // Audio seconds that have passed on this air.
    double elapsedSeconds() const;

private:
    void run();

    mutable std::mutex mu_;
    Settings settings_;
    mdsp::Channel channel_;
    std::map<int, std::pair<TxFn, RxFn>> ends_;
    int nextId_ = 1;
    std::atomic<bool> stop_{false};
    std::atomic<long long> samples_{0};
    std::thread thread_;
};
