/*
 * Puts a virtual interface between the station link and the modem class it drives. Calls made on a
 * ModemPort reach a concrete modem through ModemAdapter, which forwards them by name, or end in
 * NoModem, which does nothing and reads back zeros. A new pure virtual member has to be added to
 * both of these classes as well, or they become abstract and can no longer be created.
 */
#pragma once
// The members of the modem control that the station link drives, as an
// interface, and an adapter over any class that has them under their names
// (the program's Modem). Tests drive a recording modem through the same
// adapter.

#include <QString>

namespace stationlink {

class ModemPort {
public:
    virtual ~ModemPort() = default;
    virtual void setMode(const QString &mode) = 0;
    virtual void setCarrier(int hz) = 0;
    virtual void setTxCarrier(const QString &hz) = 0;
    virtual int TxLevel() const = 0;
    virtual void setTxLevel(int level) = 0;
    virtual void setCwSpeed(int wpm) = 0;
    virtual void setFontCharset(int charset) = 0;
    virtual double SignalToNoise() const = 0;
    virtual void setModemSetting(int n, int value) = 0;   // 4, 5, 8, 14, 20, 21, 29, 35, 37
    virtual void setChannelSetting82(double rate) = 0;
    virtual void setChannelSetting89(int value) = 0;
    virtual void SetTxState(int state) = 0;
    virtual void SendText(const QString &text) = 0;
    virtual void SendCwId(const QString &text) = 0;
};

// Without a modem every modem step is skipped (also the base of test modems).
class NoModem : public ModemPort {
public:
    void setMode(const QString &) override {}
    void setCarrier(int) override {}
    void setTxCarrier(const QString &) override {}
    int TxLevel() const override { return 0; }
    void setTxLevel(int) override {}
    void setCwSpeed(int) override {}
    void setFontCharset(int) override {}
    // Without a modem the ratio reads 0, which a caller cannot tell from a measured 0.
    double SignalToNoise() const override { return 0; }
    void setModemSetting(int, int) override {}
    void setChannelSetting82(double) override {}
    void setChannelSetting89(int) override {}
    void SetTxState(int) override {}
    void SendText(const QString &) override {}
    void SendCwId(const QString &) override {}
};

// M needs no common base class: the calls are bound by name when the template is instantiated, so
// a modem class lacking one of these members fails at compile time, not at run time.
template <class M>
class ModemAdapter : public ModemPort {
public:
    // Keeps a reference and takes no ownership, so the modem has to outlive the adapter.
    explicit ModemAdapter(M &modem) : m(modem) {}
    void setMode(const QString &mode) override { m.setMode(mode); }
    void setCarrier(int hz) override { m.setCarrier(hz); }
    void setTxCarrier(const QString &hz) override { m.setTxCarrier(hz); }
    int TxLevel() const override { return m.TxLevel(); }
    void setTxLevel(int level) override { m.setTxLevel(level); }
    void setCwSpeed(int wpm) override { m.setCwSpeed(wpm); }
    void setFontCharset(int charset) override { m.setFontCharset(charset); }
    double SignalToNoise() const override { return m.SignalToNoise(); }
    void setModemSetting(int n, int v) override
    {
        // The modem has a separate setter for each number, so the number is mapped here. Settings
        // 4, 5, 8, 14, 20 and 37 are switches: 0 is off, and any other value, such as 2 or -1, is
        // on.
        switch (n) {
        case 4: m.setModemSetting4(v != 0); break;
        case 5: m.setModemSetting5(v != 0); break;
        case 8: m.setModemSetting8(v != 0); break;
        case 14: m.setModemSetting14(v != 0); break;
        case 20: m.setModemSetting20(v != 0); break;
        case 37: m.setModemSetting37(v != 0); break;
        // Settings 21, 29 and 35 take the value itself, unchanged.
        case 21: m.setModemSetting21(v); break;
        case 29: m.setModemSetting29(v); break;
        case 35: m.setModemSetting35(v); break;
        // An unlisted number is ignored, and the caller gets no sign of it.
        default: break;
        }
    }
    void setChannelSetting82(double rate) override { m.setChannelSetting82(rate); }
    void setChannelSetting89(int v) override { m.setChannelSetting89(v); }
    void SetTxState(int state) override { m.SetTxState(state); }
    void SendText(const QString &text) override { m.SendText(text); }
    void SendCwId(const QString &text) override { m.SendCwId(text); }

private:
    M &m;
};

} // namespace stationlink
