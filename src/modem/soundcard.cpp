#include "soundcard.h"
#include "engine.h"
#include "modem.h"
#include "pulseinput.h"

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

// Qt's sound streams run this thread's events while they are destroyed (the
// pump among them): the pointers the pump reads are cleared first, so it never
// reaches a stream that is half gone.
template <class Stream>
void discardStream(Stream *&stream, QIODevice *&io)
{
    Stream *gone = stream;
    stream = nullptr;
    io = nullptr;
    delete gone;
}

// A stream that started but reports an error. An underrun is none: on a busy
// sound server the first one can come before anything was written.
bool failedToStart(QAudio::Error e)
{
    return e != QAudio::NoError && e != QAudio::UnderrunError;
}
constexpr int Rate = mdsp::SampleRate;
constexpr int BytesPerMs = Rate * 2 / 1000;
// The pump runs ten times a second (and at once at key-down); the sound
// buffers are deep enough that this thread may be kept from running for
// several hundred milliseconds (a busy machine) without losing a sample
// either way.
constexpr int PumpMs = 100;
// Qt hands the input over in pieces of its buffer size; the sound server
// keeps what has not been read yet, so a stalled pump loses nothing as
// long as each pump reads until nothing is left.
constexpr int InputBufferMs = 100;
// Read straight from PulseAudio, the server keeps this much for a late pump.
constexpr int PulseKeepMs = 2000;
// The sound server may grant less than asked (about half with PulseAudio).
constexpr int OutputBufferMs = 1000;
// While keyed the whole buffer is kept full; after a transmission the stream
// is held once no more than this is queued (more than one pump's worth), so
// that the next transmission starts soon after key-down. (A stream that has run dry waits for a full buffer to start
// again: the first keyed pump fills it.)
constexpr int IdleQueueMs = 150;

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
    timer_->setTimerType(Qt::CoarseTimer);
    timer_->setInterval(PumpMs);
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
    if (in == inDevice_ && out == outDevice_ && (source_ || pulseIn_ || sink_))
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
    if (!source_ && !pulseIn_) {
        const QAudioDevice inDev = inDevice_ >= 0 && inDevice_ < inputs.size()
                                       ? inputs[inDevice_] : QMediaDevices::defaultAudioInput();
        // Qt's devices are the sound server's own: a device's id is its source name.
        auto pulse = std::make_unique<PulseInput>();
        if (!inDev.isNull() && pulse->open(inDev.id(), Rate, PulseKeepMs)) {
            pulseIn_ = std::move(pulse);
        } else if (!inDev.isNull()) {
            source_ = new QAudioSource(inDev, format(), this);
            source_->setBufferSize(InputBufferMs * BytesPerMs);
            in_ = source_->start();
            if (!in_ || failedToStart(source_->error())) {
                if (!warnedIn_)
                    report(ModemInputNotOpened, inDev.description());
                warnedIn_ = true;
                discardStream(source_, in_);
            }
        } else if (!warnedIn_ && firstTry_ == false) {
            report(ModemNoInput);
            warnedIn_ = true;
        }
    }
    if (!sink_) {
        const QAudioDevice outDev = outDevice_ >= 0 && outDevice_ < outputs.size()
                                        ? outputs[outDevice_] : QMediaDevices::defaultAudioOutput();
        if (!outDev.isNull()) {
            sink_ = new QAudioSink(outDev, format(), this);
            sink_->setBufferSize(OutputBufferMs * BytesPerMs);
            out_ = sink_->start();
            if (!out_ || failedToStart(sink_->error())) {
                if (!warnedOut_)
                    report(ModemOutputNotOpened, outDev.description());
                warnedOut_ = true;
                discardStream(sink_, out_);
            }
        } else if (!warnedOut_ && firstTry_ == false) {
            report(ModemNoOutput);
            warnedOut_ = true;
        }
    }
    firstTry_ = false;
    inputOpen_ = source_ != nullptr || pulseIn_ != nullptr;
    outputOpen_ = sink_ != nullptr;
}

void SoundCardIo::closeAudio()
{
    pulseIn_.reset();
    if (!source_ && !sink_) {
        inputOpen_ = false;
        return;
    }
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
    inputOpen_ = outputOpen_ = false;
    discardStream(source_, in_);
    discardStream(sink_, out_);
    closing_ = false;
    outPending_.clear();
}

void SoundCardIo::pump()
{
    if (closing_)
        return;
    if (pulseIn_ && !pulseIn_->readAll(inBytes_)) {
        // The server went away or dropped the stream: open again below.
        pulseIn_.reset();
        inputOpen_ = false;
        retry_->start();
    }
    if (((!source_ && !pulseIn_) || !sink_) && retry_->elapsed() > 1000)
        openAudio();
    // Input: everything the sound server has delivered since the last pump.
    if (in_ || pulseIn_) {
        char chunk[8192];
        qint64 got;
        while (in_ && (got = in_->read(chunk, sizeof chunk)) > 0)
            inBytes_.append(chunk, int(got));
        const int n = int(inBytes_.size() / 2);
        samples_.resize(size_t(n));
        const auto *s = reinterpret_cast<const qint16 *>(inBytes_.constData());
        for (int i = 0; i < n; ++i)
            samples_[size_t(i)] = s[i] / 32768.0f;
        if (n)
            engine_->processRx(samples_.data(), size_t(n));
        inSamples_ += n;
        inBytes_.remove(0, n * 2);  // an odd byte waits for its other half
    } else {
        // No input: keep the receiver's clock running on silence.
        const long long due = clock_->elapsed() * Rate / 1000;
        if (due > inSamples_) {
            samples_.assign(size_t(due - inSamples_), 0.0f);
            engine_->processRx(samples_.data(), samples_.size());
            inSamples_ = due;
        }
    }
    // Output: the signal while keyed. While receiving, the stream is held
    // once what it has queued has played down to a little silence: no
    // traffic with the sound server and no timer of the stream's own waking
    // this thread fifty times a second. Key-down lets it go on.
    if (out_ && sink_) {
        const bool held = sink_->state() == QAudio::SuspendedState;
        if (!engine_->keyed() && outPending_.isEmpty()) {
            if (!held && sink_->bufferSize() - sink_->bytesFree() <= IdleQueueMs * BytesPerMs)
                sink_->suspend();
            return;
        }
        if (held)
            sink_->resume();
        // What the sink did not take last time goes first.
        if (!outPending_.isEmpty()) {
            const qint64 w = out_->write(outPending_);
            outPending_.remove(0, int(std::max<qint64>(0, w)));
        }
        const qint64 size = sink_->bufferSize();
        const qint64 free = sink_->bytesFree();
        const qint64 queued = size - free;
        const qint64 target = engine_->keyed() ? size : std::min<qint64>(size, IdleQueueMs * BytesPerMs);
        const int frames = outPending_.isEmpty() ? int(std::min(free, target - queued) / 2) : 0;
        if (frames > 0) {
            samples_.resize(size_t(frames));
            engine_->produceTx(samples_.data(), size_t(frames));
            outBytes_.resize(frames * 2);
            auto *d = reinterpret_cast<qint16 *>(outBytes_.data());
            for (int i = 0; i < frames; ++i)
                d[i] = qint16(std::clamp(samples_[size_t(i)], -1.0f, 1.0f) * 32767.0f);
            const qint64 w = out_->write(outBytes_);
            if (w < outBytes_.size())
                outPending_ = outBytes_.mid(int(std::max<qint64>(0, w)));
            outSamples_ += frames;
        }
        const long long waiting = (sink_->bufferSize() - sink_->bytesFree() + outPending_.size()) / 2;
        engine_->setPlayedSamples(outSamples_ - waiting);
    } else {
        const long long due = clock_->elapsed() * Rate / 1000;
        if (due > outSamples_) {
            samples_.resize(size_t(due - outSamples_));
            engine_->produceTx(samples_.data(), samples_.size());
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
            report(ModemPttNoDevice, port);
        return;
    }
    serial_ = new QSerialPort(device, this);
    if (!serial_->open(QIODevice::ReadWrite)) {
        qWarning("Talvo: push-to-talk device %s: %s", qPrintable(device), qPrintable(serial_->errorString()));
        report(ModemPttNotOpened, device);
        delete serial_;
        serial_ = nullptr;
        return;
    }
    serial_->setRequestToSend(pttDown_);
    serial_->setDataTerminalReady(pttDown_);
}

void SoundCardIo::report(int kind, const QString &device)
{
    qWarning("Talvo: modem device problem %d %s", kind, qPrintable(device));
    emit problem(kind, device);
}

void SoundCardIo::setPtt(bool down)
{
    pttDown_ = down;
    // Key-down: fill the output with the signal now, not at the next tick.
    if (down && timer_ && timer_->isActive())
        QTimer::singleShot(0, this, &SoundCardIo::pump);
    if (serial_) {
        serial_->setRequestToSend(down);
        serial_->setDataTerminalReady(down);
    }
}
