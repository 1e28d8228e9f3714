/*
 * Pumps audio between the attached endpoints on one background thread that lives as long as the
 * object. Each pass adds up a block from the senders, puts the sum through the channel model and
 * hands the result to every receiver, the sender's own included. mu_ guards endpoints, settings
 * and channel and stays locked during the callbacks, so a callback must not call attach, detach,
 * setSettings or settings.
 */
#include "air.h"
#include "modemdsp.h"

#include <chrono>
#include <pthread.h>
#include <vector>

namespace {
constexpr size_t Block = 256;  // 32 ms
mdsp::ChannelParams channelParams(const ModemAir::Settings &s)
{
    mdsp::ChannelParams p;
    p.snrDb = s.snrDb;
    p.offsetHz = s.offsetHz;
    p.clockPpm = s.clockPpm;
    p.signalPower = s.signalPower;
    p.seed = s.seed;
    return p;
}
} // namespace

ModemAir::ModemAir(const Settings &s) : settings_(s), channel_(channelParams(s))
{
    thread_ = std::thread([this] { run(); });
}

ModemAir::~ModemAir()
{
    stop_ = true;
    thread_.join();
}

void ModemAir::setSettings(const Settings &s)
{
    std::lock_guard lock(mu_);
    settings_ = s;
    // This also restarts the channel's fading and noise from the seed, even when only the speed
    // has changed.
    channel_.setParams(channelParams(s));
}

ModemAir::Settings ModemAir::settings() const
{
    std::lock_guard lock(mu_);
    return settings_;
}

int ModemAir::attach(TxFn tx, RxFn rx)
{
    std::lock_guard lock(mu_);
    const int id = nextId_++;
    ends_[id] = {std::move(tx), std::move(rx)};
    return id;
}

// Waits for a block in progress to finish, so neither function is called once this returns.
void ModemAir::detach(int id)
{
    std::lock_guard lock(mu_);
    ends_.erase(id);
}

double ModemAir::elapsedSeconds() const
{
    return double(samples_.load()) / mdsp::SampleRate;
}

void ModemAir::run()
{
    pthread_setname_np(pthread_self(), "modem-air");
    using clock = std::chrono::steady_clock;
    std::vector<float> sum(Block), part(Block), out;
    auto next = clock::now();
    while (!stop_) {
        double speed;
        {
            std::lock_guard lock(mu_);
            speed = settings_.speed;
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (auto &[id, end] : ends_) {
                if (!end.first)
                    continue;
                // part is reused without clearing, so a sender must fill all 256 samples, with
                // zeros when silent.
                end.first(part.data(), Block);
                for (size_t i = 0; i < Block; ++i)
                    sum[i] += part[i];
            }
            out.clear();
            channel_.process(sum.data(), Block, out);
            for (auto &[id, end] : ends_)
                if (end.second)
                    end.second(out.data(), out.size());
        }
        samples_ += Block;
        if (speed > 0) {
            // At speed 10 a block takes 3.2 ms instead of 32.
            next += std::chrono::microseconds(long(Block * 1e6 / mdsp::SampleRate / speed));
            const auto now = clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else if (now - next > std::chrono::milliseconds(200))
                next = now;  // fell behind: do not race to catch up
        } else {
            std::this_thread::yield();
        }
    }
}
