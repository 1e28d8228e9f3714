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

int RunSpeechChild(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--speak") != 0)
        return -1;
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int voiceIndex = args.size() > 2 ? args.at(2).toInt() : 0;
    const int volume = args.size() > 3 ? std::clamp(args.at(3).toInt(), 0, 100) : 100;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QString text = QString::fromUtf8(in.readAll()).trimmed();
    if (text.isEmpty())
        return 0;
    QTextToSpeech speech;
    if (speech.state() == QTextToSpeech::Error)
        return 3;
    const auto voices = speech.availableVoices();
    if (voiceIndex >= 0 && voiceIndex < voices.size())
        speech.setVoice(voices.at(voiceIndex));
    speech.setRate(0);
    speech.setVolume(volume / 100.0);
    QEventLoop loop;
    bool started = false;
    QObject::connect(&speech, &QTextToSpeech::stateChanged, &loop, [&](QTextToSpeech::State st) {
        if (st == QTextToSpeech::Speaking)
            started = true;
        else if (started || st == QTextToSpeech::Error)
            loop.quit();
    });
    QTimer::singleShot(kLongestSpeechMs, &loop, &QEventLoop::quit);
    speech.say(text);
    if (speech.state() == QTextToSpeech::Speaking)
        started = true;
    if (speech.state() == QTextToSpeech::Error)
        return 3;
    if (!started && speech.state() == QTextToSpeech::Ready)
        QTimer::singleShot(3000, &loop, &QEventLoop::quit); // an engine that starts late
    loop.exec();
    return speech.state() == QTextToSpeech::Error ? 3 : 0;
}
