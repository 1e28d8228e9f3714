/*
 * Connects the Qt side to the signal-processing engine: setters and commands pass down into it,
 * and its events come back as signals. Audio reaches the engine either through a sound-card object
 * on a worker thread or through callbacks attached to an in-memory air; io_ is null in the second
 * case. Events can start on the audio thread, so everything except push-to-talk is queued to the
 * Modem's own thread before it is emitted. A registry shared by all modems lets a view find one by
 * its number.
 */
#include "modem.h"
#include "air.h"
#include "engine.h"
#include "soundcard.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMutex>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>

namespace {
// Guards both the map and the counter. Handles start at 1 and count upward, so 0 finds no modem.
QMutex registryMutex;
std::map<int, Modem *> registry;
int nextHandle = 1;

// Serial ports in a fixed order: adapters (USB, ACM) first, then the rest,
// each group by name; "ComN" is the N-th.
QList<QSerialPortInfo> orderedPorts()
{
    auto ports = QSerialPortInfo::availablePorts();
    auto rank = [](const QSerialPortInfo &p) {
        const QString n = p.portName();
        return n.startsWith(QLatin1String("ttyUSB")) || n.startsWith(QLatin1String("ttyACM")) ? 0 : 1;
    };
    std::sort(ports.begin(), ports.end(), [&](const QSerialPortInfo &a, const QSerialPortInfo &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        // Length is compared before text so that ttyUSB2 comes ahead of ttyUSB10; plain text order
        // would swap them. At equal length ttyACM0 precedes ttyUSB0.
        if (a.portName().size() != b.portName().size())
            return a.portName().size() < b.portName().size();
        return a.portName() < b.portName();
    });
    return ports;
}
} // namespace

Modem::Modem(QObject *parent) : QObject(parent)
{
    // Must come first: the sound-card object below is given the engine that init() creates.
    init();
    // The sound system's client belongs to the thread that first uses it,
    // and it is torn down with the application: start it here.
    QMediaDevices::audioOutputs();
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("modem"));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread. The thread's finished signal deletes it instead.
    io_ = new SoundCardIo(engine_);
    io_->moveToThread(thread_);
    connect(io_, &SoundCardIo::problem, this, &Modem::statusMessage, Qt::QueuedConnection);
    connect(thread_, &QThread::finished, io_, &QObject::deleteLater);
    thread_->start(QThread::TimeCriticalPriority);
    // Queued so that start runs on the worker thread. Device and port settings made later are
    // queued behind it and keep their order.
    QMetaObject::invokeMethod(io_, "start", Qt::QueuedConnection);
}

Modem::Modem(std::shared_ptr<ModemAir> air, QObject *parent) : QObject(parent), air_(std::move(air))
{
    init();
    engine_->setPlaysImmediately(true);
    // The callbacks hold only a weak reference, so the air does not keep the engine alive. Once
    // the engine is gone, output is filled with silence and input is ignored.
    std::weak_ptr<mdsp::ModemEngine> weak = engine_;
    airId_ = air_->attach(
        [weak](float *out, size_t n) {
            if (auto e = weak.lock())
                e->produceTx(out, n);
            else
                std::fill(out, out + n, 0.0f);
        },
        [weak](const float *in, size_t n) {
            if (auto e = weak.lock())
                e->processRx(in, n);
        });
}

void Modem::init()
{
    engine_ = std::make_shared<mdsp::ModemEngine>();
    {
        QMutexLocker lock(&registryMutex);
        handle_ = nextHandle++;
        registry[handle_] = this;
    }
    // The engine holds its lock during this call, so the sink only stores a flag or posts work.
    // Calling back into the engine from here would break its rule.
    engine_->setEventSink([this](const mdsp::EngineEvent &e) {
        if (e.kind == mdsp::EngineEvent::Ptt) {
            // Keyed from the audio side at once, whatever the UI thread does.
            ptt_ = e.value != 0;
            if (io_)
                QMetaObject::invokeMethod(io_, "setPtt", Qt::QueuedConnection, Q_ARG(bool, e.value != 0));
            return;
        }
        // The event is captured by value because the engine's object may be gone when the call
        // runs. With this as context, Qt drops calls still queued when the Modem is destroyed.
        QMetaObject::invokeMethod(this, [this, e] { deliver(e); }, Qt::QueuedConnection);
    });
}

Modem::~Modem()
{
    {
        // Leaves the registry before anything is torn down, so views can no longer look this modem
        // up.
        QMutexLocker lock(&registryMutex);
        registry.erase(handle_);
    }
    if (air_)
        air_->detach(airId_);
    if (thread_) {
        // Waits until stop has run on the worker thread, which needs its event loop; quit()
        // therefore comes after it.
        QMetaObject::invokeMethod(io_, "stop", Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
    }
    // The sink captures this, so it is removed before the object goes.
    engine_->setEventSink({});
}

Modem *Modem::fromDisplayHandle(int handle)
{
    QMutexLocker lock(&registryMutex);
    auto it = registry.find(handle);
    return it == registry.end() ? nullptr : it->second;
}

void Modem::deliver(const mdsp::EngineEvent &e)
{
    switch (e.kind) {
    case mdsp::EngineEvent::TxState:
        emit TxState(e.value);
        break;
    case mdsp::EngineEvent::TxNotify:
        // Directly connected slots have finished when emit returns. A slot connected as queued
        // would run only after the acknowledgement below.
        emit TxNotify(e.value);
        // A Morse identification asked for in the handler is now queued.
        engine_->notifyHandled(e.value);
        break;
    case mdsp::EngineEvent::RxChar:
        emit RxChar(0, QString(QChar(QLatin1Char(e.ch))), 0);
        break;
    case mdsp::EngineEvent::Level:
        // Stored before the signal so that a slot reading inputLevel() gets the new value.
        level_ = e.value;
        emit LevelUpdate(e.value, 0);
        break;
    case mdsp::EngineEvent::Display:
        emit DisplayUpdate(0, 0, 0);
        break;
    // The sink handles push-to-talk itself and does not forward it here.
    case mdsp::EngineEvent::Ptt:
        break;
    }
}

void Modem::setMode(const QString &mode)
{
    // Going through the enum stores the standard spelling: "fsk-w" becomes "FSK-W", and an unknown
    // name becomes "GMSK".
    mode_ = QString::fromLatin1(mdsp::modeName(mdsp::modeFromName(mode.toStdString())));
    engine_->setMode(mdsp::modeFromName(mode_.toStdString()));
}

void Modem::setCarrier(int hz)
{
    // Out-of-range values move to the nearest limit, so 200 becomes 300; the transmit carrier
    // rejects such values instead.
    carrier_ = std::clamp(hz, 300, 3000);
    engine_->setCarrier(float(carrier_));
}

void Modem::setTxCarrier(const QString &hz)
{
    bool ok = false;
    const int v = hz.trimmed().toInt(&ok);
    if (!ok || v < 100 || v > 3500)
        return;  // an unusable value leaves the carrier as it was
    txCarrier_ = QString::number(v);
    engine_->setTxCarrier(float(v));
}

int Modem::TxLevel() const
{
    return engine_->txLevel();
}

void Modem::setTxLevel(int level)
{
    engine_->setTxLevel(level);
}

void Modem::setCwSpeed(int wpm)
{
    cwSpeed_ = std::clamp(wpm, 5, 60);
    engine_->setCwSpeed(cwSpeed_);
}

double Modem::SignalToNoise() const
{
    return engine_->snrDb();
}

void Modem::setPttPort(const QString &port)
{
    // Kept as given: "VOX" (keyed by the radio from the audio) goes back to
    // the settings file as it came; it names no serial line, as "NONE" does.
    pttPort_ = port.trimmed();
    if (io_)
        QMetaObject::invokeMethod(io_, "setPttPort", Qt::QueuedConnection, Q_ARG(QString, pttPort_));
}

void Modem::setSoundDevice(const QString &device)
{
    int in = -1, out = -1;
    if (!SoundCardIo::parseDevices(device, in, out))
        return;
    // Equal numbers collapse to one, so "2,2" reads back as "2", while 0 and 1 read back as "0,1".
    soundDevice_ = in == out ? QString::number(in) : QStringLiteral("%1,%2").arg(in).arg(out);
    if (io_)
        QMetaObject::invokeMethod(io_, "setDevices", Qt::QueuedConnection, Q_ARG(int, in), Q_ARG(int, out));
}

void Modem::setChannelSetting82(double rate)
{
    symbolRate_ = rate;
    engine_->setSymbolRate(rate);
}

bool Modem::flag(int n) const
{
    // Uses find because operator[] would insert an entry and cannot be called on a const map. A
    // setting never stored reads as false.
    auto it = settings_.find(n);
    return it != settings_.end() && it->second != 0;
}

int Modem::number(int n) const
{
    auto it = settings_.find(n);
    return it == settings_.end() ? 0 : it->second;
}

void Modem::SetTxState(int state)
{
    engine_->setTxState(state);
}

namespace {
// The code carries printable ASCII, CR and LF; everything else is dropped
// (the engine drops what it cannot send).
std::string asciiOnly(const QString &text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    // Tests each UTF-16 unit, so a character outside the basic plane loses both its halves.
    for (QChar c : text)
        if (c.unicode() < 128)
            out += char(c.unicode());
    return out;
}
} // namespace

void Modem::SendText(const QString &text)
{
    engine_->sendText(asciiOnly(text));
}

void Modem::SendCwId(const QString &text)
{
    engine_->sendCwId(asciiOnly(text));
}

bool Modem::soundInputOpen() const
{
    return !io_ || io_->inputOpen();
}

bool Modem::soundOutputOpen() const
{
    return !io_ || io_->outputOpen();
}

std::vector<float> Modem::spectrumFrame() const
{
    return engine_->spectrumFrame();
}

QStringList Modem::inputDeviceNames()
{
    QStringList names;
    for (const QAudioDevice &d : QMediaDevices::audioInputs())
        names << d.description();
    return names;
}

QStringList Modem::outputDeviceNames()
{
    QStringList names;
    for (const QAudioDevice &d : QMediaDevices::audioOutputs())
        names << d.description();
    return names;
}

QString Modem::serialDeviceForPtt(const QString &port)
{
    const QString p = port.trimmed();
    if (!p.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
        return {};
    bool ok = false;
    const int n = p.mid(3).toInt(&ok);
    // The list is read afresh on each call, so plugging in an adapter can change which device a
    // given number means.
    const auto ports = orderedPorts();
    if (!ok || n < 1 || n > ports.size())
        return {};
    return ports[n - 1].systemLocation();
}

QStringList Modem::pttPortMapping()
{
    QStringList lines;
    const auto ports = orderedPorts();
    for (int i = 0; i < ports.size(); ++i) {
        QString line = QStringLiteral("Com%1 = %2").arg(i + 1).arg(ports[i].systemLocation());
        if (!ports[i].description().isEmpty())
            line += QStringLiteral(" (%1)").arg(ports[i].description());
        lines << line;
    }
    return lines;
}
