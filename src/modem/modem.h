#pragma once
// Modem: the station's sound-card modem as the windows drive it.
//
// Members (properties; the "channel" ones act on the one channel, 0):
//   Mode            "GMSK" (HF, narrow) or "FSK-W" (wide shift, FM on VHF/UHF)
//   Carrier         receive centre in Hz (1500)
//   TxCarrier       transmit centre as text: "1500"; "1750" for the repeater burst
//   TxLevel         transmit amplitude 0..32000 (0: silence, still keyed)
//   CwSpeed         Morse speed in words per minute (20)
//   FontCharset     character set of the window font (kept)
//   SignalToNoise   S/N of the received signal in dB in 2,500 Hz (read only)
//   PttPort         "NONE" (or "VOX"): no keying line; "ComN": RTS and DTR of
//                   the N-th serial port (see pttPortMapping())
//   SoundDevice     "-1" default devices, "N" the same device in and out,
//                   "in,out" two devices; numbers index inputDeviceNames() and
//                   outputDeviceNames()
//   DisplayHandle   handle for ModemView::DrawDisplay/DrawLevel (read only)
//   ModemSetting4/5/8/14/20/37 (Boolean), ModemSetting21/29/35 (integer),
//   ChannelSetting82 (symbol rate, 250), ChannelSetting89 (integer): stored
//   settings; only the symbol rate has a meaning here, and only 250 is built.
// Methods:
//   SetTxState(0)   stop at once, back to receive: TxState(0), no TxNotify(0)
//   SetTxState(1)   key push-to-talk and start the data signal (preamble)
//   SendText(t)     characters to send; each is echoed once as RxChar, and
//                   TxNotify(3) follows the last one
//   SendCwId(t), SetTxState(2), SetTxState(3): send t in Morse on TxCarrier
//                   after the data (or on its own when nothing is being sent)
//   SetTxState(4)   continuous tone at TxCarrier
// A transmission that ends by itself releases push-to-talk once its audio has
// played out and reports TxState(0) then TxNotify(0).
// Events (signals, delivered queued and in order on the thread that created
// the Modem): TxState(State), TxNotify(Code), RxChar(Channel, Character,
// Reserved), LevelUpdate(Level 0..32767, Reserved) at 8 Hz from the start,
// DisplayUpdate() per new spectrum (about 8 per second).
// The receiver is muted from key-down until key-up plus its own delay.
// Audio and signal processing run on a worker thread (or on the ModemAir's
// thread for the in-memory loopback), so the modem keeps running while the
// user-interface thread is busy.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace mdsp { class ModemEngine; struct EngineEvent; }
class ModemAir;
class SoundCardIo;

// What a sound device or the push-to-talk port fails at; the windows word it
// in the operator's language, naming the device or port that comes with it.
enum ModemProblem {
    ModemInputNotOpened, ModemNoInput, ModemOutputNotOpened, ModemNoOutput, ModemPttNoDevice, ModemPttNotOpened,
};
class QThread;

class Modem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Mode READ Mode WRITE setMode)
    Q_PROPERTY(int Carrier READ Carrier WRITE setCarrier)
    Q_PROPERTY(QString TxCarrier READ TxCarrier WRITE setTxCarrier)
    Q_PROPERTY(int TxLevel READ TxLevel WRITE setTxLevel)
    Q_PROPERTY(int CwSpeed READ CwSpeed WRITE setCwSpeed)
    Q_PROPERTY(int FontCharset READ FontCharset WRITE setFontCharset)
    Q_PROPERTY(double SignalToNoise READ SignalToNoise)
    Q_PROPERTY(QString PttPort READ PttPort WRITE setPttPort)
    Q_PROPERTY(QString SoundDevice READ SoundDevice WRITE setSoundDevice)
    Q_PROPERTY(int DisplayHandle READ DisplayHandle)

public:
    // On the sound card (SoundDevice -1 until set).
    explicit Modem(QObject *parent = nullptr);
    // On an in-memory air shared with other modems.
    explicit Modem(std::shared_ptr<ModemAir> air, QObject *parent = nullptr);
    ~Modem() override;

    QString Mode() const { return mode_; }
    void setMode(const QString &mode);
    int Carrier() const { return carrier_; }
    void setCarrier(int hz);
    QString TxCarrier() const { return txCarrier_; }
    void setTxCarrier(const QString &hz);
    int TxLevel() const;
    void setTxLevel(int level);
    int CwSpeed() const { return cwSpeed_; }
    void setCwSpeed(int wpm);
    int FontCharset() const { return fontCharset_; }
    void setFontCharset(int charset) { fontCharset_ = charset; }
    double SignalToNoise() const;
    QString PttPort() const { return pttPort_; }
    void setPttPort(const QString &port);
    QString SoundDevice() const { return soundDevice_; }
    void setSoundDevice(const QString &device);
    void setSoundDevice(int device) { setSoundDevice(QString::number(device)); }
    int DisplayHandle() const { return handle_; }

    bool ModemSetting4() const { return flag(4); }
    void setModemSetting4(bool v) { setFlag(4, v); }
    bool ModemSetting5() const { return flag(5); }
    void setModemSetting5(bool v) { setFlag(5, v); }
    bool ModemSetting8() const { return flag(8); }
    void setModemSetting8(bool v) { setFlag(8, v); }
    bool ModemSetting14() const { return flag(14); }
    void setModemSetting14(bool v) { setFlag(14, v); }
    bool ModemSetting20() const { return flag(20); }
    void setModemSetting20(bool v) { setFlag(20, v); }
    bool ModemSetting37() const { return flag(37); }
    void setModemSetting37(bool v) { setFlag(37, v); }
    int ModemSetting21() const { return number(21); }
    void setModemSetting21(int v) { setNumber(21, v); }
    int ModemSetting29() const { return number(29); }
    void setModemSetting29(int v) { setNumber(29, v); }
    int ModemSetting35() const { return number(35); }
    void setModemSetting35(int v) { setNumber(35, v); }
    double ChannelSetting82() const { return symbolRate_; }
    void setChannelSetting82(double rate);
    int ChannelSetting89() const { return number(89); }
    void setChannelSetting89(int v) { setNumber(89, v); }

    Q_INVOKABLE void SetTxState(int state);
    Q_INVOKABLE void SendText(const QString &text);
    Q_INVOKABLE void SendCwId(const QString &text);

    // Push-to-talk line state (keyed or not), for tests and indicators.
    bool pttKeyed() const { return ptt_; }
    // Latest spectrum frame: power per 7.8125 Hz bin from 0 to 4,000 Hz.
    std::vector<float> spectrumFrame() const;
    // Latest LevelUpdate's input peak, 0..32767.
    int inputLevel() const { return level_; }
    static Modem *fromDisplayHandle(int handle);
    // Sound card in use: input and output open (always true on an air).
    bool soundInputOpen() const;
    bool soundOutputOpen() const;

    // Sound devices in the order SoundDevice numbers them (0, 1, ...).
    static QStringList inputDeviceNames();
    static QStringList outputDeviceNames();
    // "ComN" to the serial device it keys ("" when there is none), and the
    // whole mapping as lines "Com1 = /dev/ttyUSB0" for the settings window.
    static QString serialDeviceForPtt(const QString &port);
    static QStringList pttPortMapping();

signals:
    void TxState(int State);
    void TxNotify(int Code);
    void RxChar(int Channel, const QString &Character, int Reserved);
    void LevelUpdate(int Level, int Reserved);
    void DisplayUpdate(int Reserved1, int Reserved2, int Reserved3);
    // A sound device or the push-to-talk port cannot be used (a ModemProblem
    // and the device or port); the modem carries on without it.
    void statusMessage(int problem, const QString &device);

private:
    void init();
    void deliver(const mdsp::EngineEvent &e);
    bool flag(int n) const;
    void setFlag(int n, bool v) { settings_[n] = v ? 1 : 0; }
    int number(int n) const;
    void setNumber(int n, int v) { settings_[n] = v; }

    std::shared_ptr<mdsp::ModemEngine> engine_;
    std::shared_ptr<ModemAir> air_;
    int airId_ = 0;
    QThread *thread_ = nullptr;
    SoundCardIo *io_ = nullptr;
    QString mode_ = QStringLiteral("GMSK");
    int carrier_ = 1500;
    QString txCarrier_ = QStringLiteral("1500");
    int cwSpeed_ = 20;
    int fontCharset_ = 0;
    QString pttPort_ = QStringLiteral("NONE");
    QString soundDevice_ = QStringLiteral("-1");
    double symbolRate_ = 250.0;
    std::map<int, int> settings_;
    int handle_ = 0;
    std::atomic<bool> ptt_{false};
    int level_ = 0;
};
