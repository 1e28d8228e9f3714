#include "speech.h"

#include "appstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTextToSpeech>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kLongestSpeechMs = 60000;
}

bool Speak(const AppState &state, const QString &text)
{
    if (state.SpeechProgram.isEmpty() || text.trimmed().isEmpty())
        return false;
    QProcess child;
    child.setProgram(state.SpeechProgram);
    child.setArguments({QStringLiteral("--speak"), QString::number(state.settings.VoiceIndex),
                        QString::number(std::clamp<int>(state.settings.SpeechVolume, 0, 100))});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted(5000))
        return false;
    child.write(text.toUtf8());
    child.closeWriteChannel();
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kLongestSpeechMs, &loop, &QEventLoop::quit);
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill(); // only our own child, which has run too long
        child.waitForFinished(2000);
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

namespace {

// The speech engine's state settles this long after the speech before the
// child ends: its sink can fall idle for a moment between two parts of a
// text while the engine's thread still synthesizes the next.
constexpr int kSettledMs = 700;

int speakInChild()
{
    const QStringList args = QCoreApplication::arguments();
    const int voiceIndex = args.size() > 2 ? args.at(2).toInt() : 0;
    const int volume = args.size() > 3 ? std::clamp(args.at(3).toInt(), 0, 100) : 100;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QString text = QString::fromUtf8(in.readAll()).trimmed();
    if (text.isEmpty())
        return 0;
    // Made once and never destroyed: see RunSpeechChild.
    auto *speech = new QTextToSpeech;
    if (speech->state() == QTextToSpeech::Error)
        return 3;
    const auto voices = speech->availableVoices();
    if (voiceIndex >= 0 && voiceIndex < voices.size())
        speech->setVoice(voices.at(voiceIndex));
    speech->setRate(0);
    speech->setVolume(volume / 100.0);
    QEventLoop loop;
    QTimer settled;
    settled.setSingleShot(true);
    settled.setInterval(kSettledMs);
    QObject::connect(&settled, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool started = false;
    QObject::connect(speech, &QTextToSpeech::stateChanged, &loop, [&](QTextToSpeech::State st) {
        if (st == QTextToSpeech::Speaking) {
            started = true;
            settled.stop();
        } else if (st == QTextToSpeech::Error) {
            loop.quit();
        } else if (started) {
            settled.start();
        }
    });
    QTimer::singleShot(kLongestSpeechMs, &loop, &QEventLoop::quit);
    speech->say(text);
    if (speech->state() == QTextToSpeech::Speaking)
        started = true;
    if (speech->state() == QTextToSpeech::Error)
        return 3;
    if (!started && speech->state() == QTextToSpeech::Ready)
        QTimer::singleShot(3000, &loop, &QEventLoop::quit); // an engine that starts late
    loop.exec();
    if (speech->state() != QTextToSpeech::Error)
        return 0;
    // An engine that fails once it has spoken (its sound server's buffer
    // full, say) has ended the speech: told, and not a failed speech.
    std::fprintf(stderr, "talvo --speak: %s\n", qPrintable(speech->errorString()));
    return started ? 0 : 3;
}

} // namespace

int RunSpeechChild(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--speak") != 0)
        return -1;
    // The engine synthesizes on a thread of its own, which may still be at
    // work when the speech has ended (and after an error), and tearing the
    // engine down under that work crashes its thread. Nothing here needs
    // cleaning up that the system does not clean up at exit: the child
    // ends at once with its code, without destroying the engine or running
    // the program's exit handlers under the engine's thread.
    QCoreApplication app(argc, argv);
    const int code = speakInChild();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
