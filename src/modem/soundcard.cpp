#include "soundcard.h"
#include "engine.h"
#include "modem.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSerialPort>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <vector>

namespace {
constexpr int Rate = mdsp::SampleRate;

QAudioFormat format()
{
    QAudioFormat f;
    f.setSampleRate(Rate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}
} // namespace

SoundCardIo::SoundCardIo(std::shared_ptr<mdsp::ModemEngine> engine)
    : engine_(std::move(engine)), clock_(new QElapsedTimer), retry_(new QElapsedTimer)
{
}

SoundCardIo::~SoundCardIo()
{
    closeAudio();
    if (serial_) {
        serial_->setRequestToSend(false);
        serial_->setDataTerminalReady(false);
    }
}

bool SoundCardIo::parseDevices(const QString &text, int &in, int &out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    bool ok1 = false, ok2 = true;
    if (parts.size() == 1) {
        in = out = parts[0].trimmed().toInt(&ok1);
    } else if (parts.size() == 2) {
        in = parts[0].trimmed().toInt(&ok1);
        out = parts[1].trimmed().toInt(&ok2);
    }
    return ok1 && ok2 && in >= -1 && out >= -1;
}

void SoundCardIo::start()
{
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, &SoundCardIo::pump);
    clock_->start();
    openAudio();
    timer_->start();
}

void SoundCardIo::stop()
{
    if (timer_)
        timer_->stop();
    setPtt(false);
    closeAudio();
}

void SoundCardIo::setDevices(int in, int out)
{
    if (in == inDevice_ && out == outDevice_ && (source_ || sink_))
        return;
    inDevice_ = in;
    outDevice_ = out;
    if (timer_) {
        closeAudio();
        warnedIn_ = warnedOut_ = false;
        openAudio();
    }
}

void SoundCardIo::openAudio()
{
    // The sound server may list its devices a moment after start-up; pump()
    // tries again every second until both directions are open.
    retry_->start();
    const auto inputs = QMediaDevices::audioInputs();
    const auto outputs = QMediaDevices::audioOutputs();
    if (!source_) {
        const QAudioDevice inDev = inDevice_ >= 0 && inDevice_ < inputs.size()
                                       ? inputs[inDevice_] : QMediaDevices::defaultAudioInput();
        if (!inDev.isNull()) {
            source_ = new QAudioSource(inDev, format(), this);
            source_->setBufferSize(Rate * 2 / 10);  // 100 ms
            in_ = source_->start();
            if (!in_ || source_->error() != QAudio::NoError) {
                if (!warnedIn_)
                    report(QStringLiteral("The modem cannot open the sound input \"%1\".").arg(inDev.description()));
                warnedIn_ = true;
                delete source_;
                source_ = nullptr;
                in_ = nullptr;
            }
        } else if (!warnedIn_ && firstTry_ == false) {
            report(QStringLiteral("The modem finds no sound input device."));
            warnedIn_ = true;
        }
    }
    if (!sink_) {
        const QAudioDevice outDev = outDevice_ >= 0 && outDevice_ < outputs.size()
                                        ? outputs[outDevice_] : QMediaDevices::defaultAudioOutput();
        if (!outDev.isNull()) {
            sink_ = new QAudioSink(outDev, format(), this);
            sink_->setBufferSize(Rate * 2 * 15 / 100);  // 150 ms
            out_ = sink_->start();
            if (!out_ || sink_->error() != QAudio::NoError) {
                if (!warnedOut_)
                    report(QStringLiteral("The modem cannot open the sound output \"%1\".").arg(outDev.description()));
                warnedOut_ = true;
                delete sink_;
                sink_ = nullptr;
                out_ = nullptr;
            }
        } else if (!warnedOut_ && firstTry_ == false) {
            report(QStringLiteral("The modem finds no sound output device."));
            warnedOut_ = true;
        }
    }
    firstTry_ = false;
    inputOpen_ = source_ != nullptr;
    outputOpen_ = sink_ != nullptr;
}

void SoundCardIo::closeAudio()
{
    if (!source_ && !sink_)
        return;
    // The wait below runs this thread's events, the pump among them: it must
    // not touch the stream devices, which stop() invalidates.
    in_ = nullptr;
    out_ = nullptr;
    closing_ = true;
    if (source_)
        source_->stop();
    if (sink_)
        sink_->stop();
    // Let the sound server answer the stop before the streams go away.
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
    closing_ = false;
    inputOpen_ = outputOpen_ = false;
    delete source_;
    delete sink_;
    source_ = nullptr;
    sink_ = nullptr;
    in_ = nullptr;
    out_ = nullptr;
}

void SoundCardIo::pump()
{
    if (closing_)
        return;
    if ((!source_ || !sink_) && retry_->elapsed() > 1000)
        openAudio();
    // Input.
    std::vector<float> buf;
    if (in_) {
        const QByteArray data = in_->readAll();
        const int n = int(data.size() / 2);
        buf.resize(size_t(n));
        const auto *s = reinterpret_cast<const qint16 *>(data.constData());
        for (int i = 0; i < n; ++i)
            buf[size_t(i)] = s[i] / 32768.0f;
        if (n)
            engine_->processRx(buf.data(), size_t(n));
        inSamples_ += n;
    } else {
        // No input: keep the receiver's clock running on silence.
        const long long due = clock_->elapsed() * Rate / 1000;
        if (due > inSamples_) {
            buf.assign(size_t(due - inSamples_), 0.0f);
            engine_->processRx(buf.data(), buf.size());
            inSamples_ = due;
        }
    }
    // Output: keep the sink's buffer filled; silence when not transmitting.
    if (out_ && sink_) {
        const int frames = int(sink_->bytesFree() / 2);
        if (frames > 0) {
            buf.resize(size_t(frames));
            engine_->produceTx(buf.data(), size_t(frames));
            QByteArray data(frames * 2, Qt::Uninitialized);
            auto *d = reinterpret_cast<qint16 *>(data.data());
            for (int i = 0; i < frames; ++i)
                d[i] = qint16(std::clamp(buf[size_t(i)], -1.0f, 1.0f) * 32767.0f);
            out_->write(data);
            outSamples_ += frames;
        }
        const long long queued = (sink_->bufferSize() - sink_->bytesFree()) / 2;
        engine_->setPlayedSamples(outSamples_ - queued);
    } else {
        const long long due = clock_->elapsed() * Rate / 1000;
        if (due > outSamples_) {
            buf.resize(size_t(due - outSamples_));
            engine_->produceTx(buf.data(), buf.size());
            outSamples_ = due;
        }
        engine_->setPlayedSamples(outSamples_);
    }
}

void SoundCardIo::setPttPort(const QString &port)
{
    if (serial_) {
        serial_->setRequestToSend(false);
        serial_->setDataTerminalReady(false);
        serial_->close();
        delete serial_;
        serial_ = nullptr;
    }
    const QString device = Modem::serialDeviceForPtt(port);
    if (device.isEmpty()) {
        if (port.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
            report(QStringLiteral("Push-to-talk port %1 has no serial device.").arg(port));
        return;
    }
    serial_ = new QSerialPort(device, this);
    if (!serial_->open(QIODevice::ReadWrite)) {
        report(QStringLiteral("Push-to-talk: cannot open %1 (%2).").arg(device, serial_->errorString()));
        delete serial_;
        serial_ = nullptr;
        return;
    }
    serial_->setRequestToSend(pttDown_);
    serial_->setDataTerminalReady(pttDown_);
}

void SoundCardIo::report(const QString &text)
{
    qWarning("%s", qPrintable(text));
    emit problem(text);
}

void SoundCardIo::setPtt(bool down)
{
    pttDown_ = down;
    if (serial_) {
        serial_->setRequestToSend(down);
        serial_->setDataTerminalReady(down);
    }
}
