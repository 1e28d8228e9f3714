// The speech child ("talvo --speak", RunSpeechChild) under the test run's
// sound server: every text is heard whole and the child ends only once it
// has been played (recorded from the server's sink "air"), and twenty texts
// in a row each end with exit code 0. (A child that took a moment's empty
// sound buffer for the end of the speech gave 2 s of a 7 s text and nothing
// of the greeting; one that tore its engine down under the engine's thread
// ended in a segmentation fault in two texts of three.)
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/speech.h"
#include "testsound.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 16000;
// A sample of sound, not of silence (16-bit full scale 32767).
constexpr int kSoundLevel = 300;

// The first and last sample of sound, -1 when there is none.
struct SoundSpan {
    qint64 first = -1, last = -1;
    double seconds(int rate) const { return first < 0 ? 0.0 : double(last - first + 1) / rate; }
};

SoundSpan spanOf(const std::vector<short> &samples)
{
    SoundSpan s;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > kSoundLevel) {
            if (s.first < 0)
                s.first = qint64(i);
            s.last = qint64(i);
        }
    return s;
}

// Records the monitor of the sink "air" on a thread of its own (mono,
// 16-bit, kRate), in pieces of 10 ms.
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
    qint64 count() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return qint64(samples_.size());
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

QProcessEnvironment childEnvironment(const QString &server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    return env;
}

// The seconds of sound the voice makes for text.
double madeSeconds(const QString &text, int voice)
{
    std::vector<short> made;
    int rate = 0;
    const bool ok = SynthesizeSpeech(text.toUtf8(), voice, 100, [&](const short *s, int n, int r) {
        made.insert(made.end(), s, s + n);
        rate = r;
        return true;
    });
    return ok && rate > 0 ? spanOf(made).seconds(rate) : 0.0;
}

// What the air carried while `run` ran, and for 3 s after it: the samples
// and where the recording stood when `run` returned. Empty samples when
// the air could not be recorded.
struct Heard {
    std::vector<short> samples;
    qint64 ended = 0;
    QString error;
};

Heard recordWhile(const QString &server, const std::function<void()> &run)
{
    Heard h;
    AirRecorder air;
    h.error = air.start(server);
    if (!h.error.isEmpty())
        return h;
    run();
    h.ended = air.count();
    QElapsedTimer waited;
    waited.start();
    while (air.count() < h.ended + 3 * kRate && waited.elapsed() < 60000)
        QTest::qWait(50);
    air.stop();
    h.samples = air.samples();
    return h;
}

// Empty when the sound heard matches the speech made (and lies before the
// speech ended, give or take what was still on its way to the recorder).
QString compareSound(const Heard &h, double expected)
{
    const SoundSpan heard = spanOf(h.samples);
    const double seconds = heard.seconds(kRate);
    qInfo("%.2f s of sound heard, %.2f s made", seconds, expected);
    if (seconds < 0.9 * expected || seconds > 1.2 * expected + 0.3)
        return QStringLiteral("%1 s of sound for %2 s of speech").arg(seconds).arg(expected);
    if (heard.last > h.ended + 3 * kRate / 2)
        return QStringLiteral("sound %1 s after the speech ended").arg(double(heard.last - h.ended) / kRate);
    return {};
}

} // namespace

class TestSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeTextIsHeard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("greeting") << QStringLiteral("Good morning");
        QTest::newRow("seven seconds")
            << QStringLiteral("QA1ABC de QB2BB, thank you for the picture, it came through complete. "
                              "The band is open today and the weather is fine here.");
    }

    void wholeTextIsHeard()
    {
        QFETCH(QString, text);
        const QString server = testPulseServer();
        if (server.isEmpty())
            QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
        const double expected = madeSeconds(text, 0);
        QVERIFY2(expected > 0.5, qPrintable(QString::number(expected)));
        QProcess child;
        const Heard h = recordWhile(server, [&] {
            child.setProcessEnvironment(childEnvironment(server));
            child.start(QStringLiteral(TALVO_EXE),
                        {QStringLiteral("--speak"), QStringLiteral("0"), QStringLiteral("100")});
            child.write(text.toUtf8());
            child.closeWriteChannel();
            child.waitForFinished(120000);
        });
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QCOMPARE(child.state(), QProcess::NotRunning);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        const QString wrong = compareSound(h, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void speakWaitsWithEventsRunning()
    {
        // flow::WaitFor(Speak()) as the windows call it, with the male voice: it returns
        // once the whole text has been heard, and the window's events run
        // meanwhile.
        const QString server = testPulseServer();
        if (server.isEmpty())
            QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
        const QString text = QStringLiteral("Good afternoon Bob");
        const double expected = madeSeconds(text, 1);
        QVERIFY2(expected > 0.5, qPrintable(QString::number(expected)));
        qputenv("PULSE_SERVER", server.toUtf8());
        AppState state;
        state.SpeechProgram = QStringLiteral(TALVO_EXE);
        state.settings.VoiceIndex = 1;
        state.settings.SpeechVolume = 100;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        bool spoken = false;
        int ticksWhileSpeaking = 0;
        const Heard h = recordWhile(server, [&] {
            const int before = ticks;
            spoken = flow::WaitFor(Speak(state, text));
            ticksWhileSpeaking = ticks - before;
        });
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QVERIFY(spoken);
        QVERIFY(ticksWhileSpeaking > 0);
        const QString wrong = compareSound(h, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void childEndsCleanlyAfterEveryText()
    {
        const QString server = testPulseServer();
        if (server.isEmpty())
            QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
        const QProcessEnvironment env = childEnvironment(server);
        const QStringList texts = {
            QStringLiteral("Hello Bob."),
            QStringLiteral("QA1ABC de QB2BB, thank you for the picture. Seventy three."),
            QStringLiteral("Good morning from the mountain, the band is open today."),
            QStringLiteral("One two three four five six seven eight nine ten."),
            QStringLiteral("Your signal is five by nine, the picture came through complete, all in one go."),
            QStringLiteral("Ok."),
            QStringLiteral("Is the repeater on the air tonight? Please call me back."),
            QStringLiteral("Weather here: rain, wind from the west, twelve degrees."),
            QStringLiteral("Testing, testing."),
            QStringLiteral("The new antenna is up at last; it works well on twenty metres."),
        };
        QStringList faults;
        for (int i = 0; i < 20; ++i) {
            const QString text = texts.at(i % texts.size());
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(QStringLiteral(TALVO_EXE), {QStringLiteral("--speak"), QString::number(i % 2), QStringLiteral("100")});
            QVERIFY(child.waitForStarted(30000));
            child.write(text.toUtf8());
            child.closeWriteChannel();
            QVERIFY2(child.waitForFinished(120000), qPrintable(text));
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                faults << QStringLiteral("text %1 \"%2\": %3 %4: %5")
                              .arg(i + 1)
                              .arg(text,
                                   child.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                              : QStringLiteral("crashed, code"))
                              .arg(child.exitCode())
                              .arg(QString::fromLocal8Bit(child.readAllStandardError()).trimmed());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
