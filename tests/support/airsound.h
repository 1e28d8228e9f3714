#pragma once
// What the test sound server's sink "air" carried, judged by its samples
// alone (never by the clock: a starved server stretches what it plays with
// gaps of silence, but it neither drops nor makes a sample of sound).
//
// The recorder asks for 10 ms pieces of the monitor, so the null sink "air"
// renders in real time, 10 ms ahead: what a player has written but the sink
// has not yet played stays in the player's own stream at the server, and is
// lost when the player disconnects before it has been played.
//
// recordWhile() records while `run` runs, then plays a marker (a loud tone)
// into "air" once `run` has returned. The server mixes the marker after
// every sample already played, so sound that comes after the marker was
// played after `run` returned, however late the recorder reads.
#include <QElapsedTimer>
#include <QString>
#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace airsound {

constexpr int kRate = 16000;
// A sample of sound, not of silence (16-bit full scale 32767).
constexpr int kSoundLevel = 300;
// The marker: a 1 kHz tone at this amplitude, found by samples at or above
// kMarkerLevel, which no speech at full volume reaches (its loudest sample
// is checked against kLoudestSpeech).
constexpr int kMarkerAmplitude = 32000;
constexpr int kMarkerLevel = 28000;
constexpr int kLoudestSpeech = 25000;
constexpr int kMarkerSamples = kRate / 4;
// The marker's first loud sample comes a few samples into its tone, and the
// resampler rings a few samples on either side.
constexpr int kMarkerEdge = 32;

inline qint64 soundSamples(const short *s, qint64 n)
{
    qint64 count = 0;
    for (qint64 i = 0; i < n; ++i)
        count += std::abs(int(s[i])) > kSoundLevel ? 1 : 0;
    return count;
}

// Records the monitor of "air" on a thread of its own (mono, 16-bit, kRate),
// in pieces of 10 ms.
class AirRecorder {
public:
    ~AirRecorder() { stop(); }
    QString start(const QString &server)
    {
        const pa_sample_spec spec{PA_SAMPLE_S16NE, kRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = kRate / 100 * sizeof(short);
        int error = 0;
        in_ = pa_simple_new(server.toUtf8().constData(), "test_speech", PA_STREAM_RECORD, "air.monitor",
                            "recording the air", &spec, nullptr, &attr, &error);
        if (!in_)
            return QString::fromUtf8(pa_strerror(error));
        reader_ = std::thread([this] {
            short piece[kRate / 100];
            while (!stop_) {
                if (pa_simple_read(in_, piece, sizeof piece, nullptr) < 0)
                    break;
                std::lock_guard<std::mutex> hold(lock_);
                samples_.insert(samples_.end(), piece, piece + std::size(piece));
            }
        });
        return {};
    }
    std::vector<short> samples() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return samples_;
    }
    void stop()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (in_)
            pa_simple_free(in_);
        in_ = nullptr;
    }

private:
    pa_simple *in_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<short> samples_;
};

// Plays the marker into "air" and returns once the server has played it.
inline QString playMarker(const QString &server)
{
    const pa_sample_spec spec{PA_SAMPLE_S16NE, kRate, 1};
    int error = 0;
    pa_simple *out = pa_simple_new(server.toUtf8().constData(), "test_speech", PA_STREAM_PLAYBACK, "air",
                                   "marker", &spec, nullptr, nullptr, &error);
    if (!out)
        return QString::fromUtf8(pa_strerror(error));
    std::vector<short> tone(kMarkerSamples);
    for (int i = 0; i < kMarkerSamples; ++i)
        tone[size_t(i)] = short(std::lround(kMarkerAmplitude * std::sin(2 * M_PI * 1000.0 * i / kRate)));
    const bool ok = pa_simple_write(out, tone.data(), tone.size() * sizeof(short), &error) >= 0 &&
                    pa_simple_drain(out, &error) >= 0;
    pa_simple_free(out);
    return ok ? QString() : QString::fromUtf8(pa_strerror(error));
}

struct Heard {
    std::vector<short> samples;
    // The marker's first and last loud sample; -1 when it was not heard.
    qint64 markerFirst = -1, markerLast = -1;
    QString error;
};

inline void findMarker(Heard &h)
{
    h.markerFirst = h.markerLast = -1;
    for (size_t i = 0; i < h.samples.size(); ++i)
        if (std::abs(int(h.samples[i])) >= kMarkerLevel) {
            if (h.markerFirst < 0)
                h.markerFirst = qint64(i);
            h.markerLast = qint64(i);
        }
}

// What the air carried while `run` ran, then the marker, and half a second
// after it. The recording is complete once it holds the marker's end and
// what followed (the wait for it is only a guard against a hung server).
inline Heard recordWhile(const QString &server, const std::function<void()> &run)
{
    Heard h;
    AirRecorder air;
    h.error = air.start(server);
    if (!h.error.isEmpty())
        return h;
    run();
    h.error = playMarker(server);
    if (!h.error.isEmpty())
        return h;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        h.samples = air.samples();
        findMarker(h);
        // Half a second past the last loud sample heard holds the marker's
        // end (it is half as long).
        if (h.markerFirst >= 0 && qint64(h.samples.size()) > h.markerLast + kRate / 2)
            break;
        if (waited.elapsed() > 120000) {
            h.error = QStringLiteral("the marker played after the speech was not recorded whole in 120 s");
            break;
        }
        QTest::qWait(50);
    }
    air.stop();
    h.samples = air.samples();
    findMarker(h);
    return h;
}

inline QString seconds(qint64 samples)
{
    return QString::number(double(samples) / kRate, 'f', 2) + QStringLiteral(" s");
}

// Empty when the air carried as much sound as was made (`made`: samples of
// sound at kRate), all of it before the marker. Otherwise says what went
// wrong: the tail of the speech lost, sound played after `run` had returned,
// or more sound than was made.
inline QString judgeSound(const Heard &h, qint64 made)
{
    if (h.markerFirst < 0)
        return QStringLiteral("the marker was not heard");
    const qint64 before = soundSamples(h.samples.data(), std::max<qint64>(0, h.markerFirst - kMarkerEdge));
    const qint64 afterStart = std::min<qint64>(qint64(h.samples.size()), h.markerLast + kMarkerEdge);
    const qint64 after = soundSamples(h.samples.data() + afterStart, qint64(h.samples.size()) - afterStart);
    qInfo("%lld samples of sound heard before the marker, %lld after it, %lld made", before, after, made);
    if (after > kRate / 50)
        return QStringLiteral("%1 of sound played after the speech had ended for its caller (%2 samples "
                              "after the marker)")
            .arg(seconds(after))
            .arg(after);
    // The resampling to the sink's rate and back moves a few samples across
    // kSoundLevel: the counts agree within a few per cent.
    if (before < made * 95 / 100)
        return QStringLiteral("the speech's tail was lost: %1 of its %2 of sound reached the air (%3 of %4 "
                              "samples); the speech ended before the server had played the rest")
            .arg(seconds(before), seconds(made))
            .arg(before)
            .arg(made);
    if (before > made * 105 / 100 + kRate / 50)
        return QStringLiteral("%1 of sound for %2 of speech (%3 samples for %4)")
            .arg(seconds(before), seconds(made))
            .arg(before)
            .arg(made);
    return {};
}

} // namespace airsound
