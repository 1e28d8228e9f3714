// The speech child ("talvo --speak", RunSpeechChild) under the test run's
// sound server: every text is heard whole and the child ends only once it
// has been played (recorded from the server's sink "air"), and twenty texts
// in a row each end with exit code 0. (A child that took a moment's empty
// sound buffer for the end of the speech gave 2 s of a 7 s text and nothing
// of the greeting; one that tore its engine down under the engine's thread
// ended in a segmentation fault in two texts of three.)
//
// The verdict counts samples of sound, made against heard (airsound.h),
// never a span on the clock, and no sound may follow the marker played once
// the child (or Speak) has returned. The child's stream is given a long
// buffer at the server (PULSE_LATENCY_MSEC 3000, about 1.5 s queued ahead of
// the sink, as on a server with a long latency): a child that leaves before
// the server has played it loses about the last second of its speech's
// sound, and a text shorter than the buffer is never heard at all.
#include "airsound.h"
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/speech.h"
#include "testsound.h"

#include <QProcess>
#include <QtTest>

#include <vector>

namespace {

using airsound::kRate;

const QByteArray kChildLatency = QByteArrayLiteral("3000");

QProcessEnvironment childEnvironment(const QString &server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    env.insert(QStringLiteral("PULSE_LATENCY_MSEC"), QString::fromLatin1(kChildLatency));
    return env;
}

// The samples of sound the voice makes for text, counted at kRate; 0 when
// nothing was made. `loudest` is its loudest sample.
qint64 madeSound(const QString &text, int voice, int volume, int *loudest)
{
    std::vector<short> made;
    int rate = 0;
    const bool ok = SynthesizeSpeech(text.toUtf8(), voice, volume, [&](const short *s, int n, int r) {
        made.insert(made.end(), s, s + n);
        rate = r;
        return true;
    });
    *loudest = 0;
    for (short v : made)
        *loudest = std::max(*loudest, std::abs(int(v)));
    if (!ok || rate <= 0)
        return 0;
    return airsound::soundSamples(made.data(), qint64(made.size())) * kRate / rate;
}

#define VERIFY_MADE(made, loudest)                                                                            \
    do {                                                                                                      \
        QVERIFY2((made) > kRate / 2, qPrintable(QString::number(made)));                                      \
        QVERIFY2((loudest) < airsound::kLoudestSpeech,                                                       \
                 qPrintable(QStringLiteral("speech as loud as the marker: %1").arg(loudest)));                 \
    } while (false)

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
        int loudest = 0;
        const qint64 made = madeSound(text, 0, 100, &loudest);
        VERIFY_MADE(made, loudest);
        QProcess child;
        const airsound::Heard h = airsound::recordWhile(server, [&] {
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
        const QString wrong = airsound::judgeSound(h, made);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void speakWaitsWithEventsRunning()
    {
        // Speak() as a flow calls it, with the male voice: it ends
        // once the whole text has been heard, and the window's events run
        // meanwhile.
        const QString server = testPulseServer();
        if (server.isEmpty())
            QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
        const QString text = QStringLiteral("Good afternoon Bob");
        int loudest = 0;
        const qint64 made = madeSound(text, 1, 100, &loudest);
        VERIFY_MADE(made, loudest);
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
        const airsound::Heard h = airsound::recordWhile(server, [&] {
            // Only the child's stream gets the long buffer.
            qputenv("PULSE_LATENCY_MSEC", kChildLatency);
            const int before = ticks;
            spoken = flow::WaitFor(Speak(state, text));
            ticksWhileSpeaking = ticks - before;
            qunsetenv("PULSE_LATENCY_MSEC");
        });
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QVERIFY(spoken);
        QVERIFY(ticksWhileSpeaking > 0);
        const QString wrong = airsound::judgeSound(h, made);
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
