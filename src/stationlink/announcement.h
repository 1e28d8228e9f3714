#pragma once
// The announcement a transmit button puts on the air, the repeater-tone burst
// in front of it and the transmit progress bar that the modem's echoes fill.

#include <QString>
#include <QVector>

namespace stationlink {

// "<><><><><>**" followed by twelve times callsign + "**".
QString BuildAnnouncement(const QString &ownCallsign);

// One step of the repeater-tone burst, played in order by the modem driver.
struct ModemStep {
    enum Kind {
        SetTxCarrier,   // text: the carrier in Hz ("1750", "1500")
        SetTxState,     // value: the modem's transmit state (4 = continuous tone)
        SetTxLevel,     // value: the transmit level
        WaitPumping,    // value: milliseconds, pending events handled meanwhile
        WaitBlocking,   // value: milliseconds, no events handled (push-to-talk held)
    };
    Kind kind;
    int value = 0;
    QString text;
    bool operator==(const ModemStep &o) const
    {
        return kind == o.kind && value == o.value && text == o.text;
    }
};

// 1 s of 1750 Hz at the saved level, 10 s at level 0 with the transmitter
// keyed, then carrier 1500 Hz and the saved level again.
QVector<ModemStep> RepeaterToneBurst(int savedTxLevel);

// The transmit progress bar: its scale is the announcement's length while the
// own announcement goes out, and each echoed character widens the bar by one.
class TxProgress {
public:
    static constexpr int kIdleScale = 110;
    // Transmission starts: scale = length of the announcement, bar empty.
    void start(int announcementLength)
    {
        m_scale = announcementLength;
        m_width = 0;
    }
    void echo() { ++m_width; }
    // A received character outside a transmission readies the next one.
    void idle() { m_scale = kIdleScale; }
    void clear() { m_width = 0; }
    int scale() const { return m_scale; }
    int width() const { return m_width; }
    // Filled fraction, capped at 1.
    double fraction() const
    {
        return m_scale <= 0 ? 0.0 : (m_width >= m_scale ? 1.0 : double(m_width) / m_scale);
    }

private:
    int m_scale = kIdleScale;
    int m_width = 0;
};

} // namespace stationlink
