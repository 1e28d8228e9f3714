#pragma once
// The modem's sound-card side, living on the modem's worker thread: audio in
// and out through Qt Multimedia at 8,000 samples per second, and the
// push-to-talk line (RTS and DTR of a serial port). When a device cannot be
// opened the engine is still clocked in real time with silence, so levels,
// events and transmissions carry on.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace mdsp { class ModemEngine; }
class PulseInput;
class QAudioSink;
class QAudioSource;
class QIODevice;
class QSerialPort;
class QTimer;
class QElapsedTimer;

class SoundCardIo : public QObject {
    Q_OBJECT
public:
    explicit SoundCardIo(std::shared_ptr<mdsp::ModemEngine> engine);
    ~SoundCardIo() override;

    // Parses "-1", "N" or "in,out"; false when it is not such a text.
    static bool parseDevices(const QString &text, int &in, int &out);
    // Whether the sound input and output are open (any thread).
    bool inputOpen() const { return inputOpen_; }
    bool outputOpen() const { return outputOpen_; }

signals:
    void problem(int kind, const QString &device);   // a ModemProblem

public slots:
    void start();
    void stop();
    void setDevices(int in, int out);
    void setPttPort(const QString &port);
    void setPtt(bool down);

private:
    void openAudio();
    void closeAudio();
    void pump();
    void report(int kind, const QString &device = QString());

    std::shared_ptr<mdsp::ModemEngine> engine_;
    QTimer *timer_ = nullptr;
    // The input: from the PulseAudio server straight where there is one (read
    // only at the pump), else through Qt Multimedia.
    std::unique_ptr<PulseInput> pulseIn_;
    QAudioSource *source_ = nullptr;
    QAudioSink *sink_ = nullptr;
    QIODevice *in_ = nullptr;
    QIODevice *out_ = nullptr;
    QSerialPort *serial_ = nullptr;
    std::unique_ptr<QElapsedTimer> clock_;  // paces the engine without devices
    std::unique_ptr<QElapsedTimer> retry_;
    QByteArray inBytes_, outBytes_;  // reused by every pump
    QByteArray outPending_;         // produced, not yet taken by the sink
    std::vector<float> samples_;
    long long inSamples_ = 0;   // fed to the engine (clock when no input device)
    long long outSamples_ = 0;  // produced by the engine
    int inDevice_ = -1;
    int outDevice_ = -1;
    bool pttDown_ = false;
    std::atomic<bool> inputOpen_{false}, outputOpen_{false};
    bool warnedIn_ = false, warnedOut_ = false, firstTry_ = true;
    bool closing_ = false;  // closeAudio() is waiting for the sound server
};
