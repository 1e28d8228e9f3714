#pragma once
// Window-free rules of the modem link: the modem mode chosen from the
// operating frequency, the dial scale of the spectrum view, the signal report
// text, the CW identification and what a transmit notice asks for.

#include "services/frequency.h"

#include <QString>
#include <optional>

namespace stationlink {

// Dial scale of the spectrum view for a frequency text in MHz with three
// decimals: every "." and "," removed, the rest read as kHz.
struct DialScale {
    bool lowerSideband = false;  // below 10,000 kHz
    qint32 rfFrequencyHz = 0;    // kHz x 1000
};
// Empty when the text without "." and "," is not a whole number or the dial
// frequency does not fit; the caller then keeps the audio-tone scale.
std::optional<DialScale> DialScaleFor(const QString &currentFrequency);

// "S/N=" + the ratio rounded to a whole number (halves to the even
// neighbour) + "dB".
QString SignalReportText(double signalToNoise);

// The Morse identification: "de " + own callsign.
QString CwIdText(const QString &ownCallsign);

// Transmit notice 3 (the data has been sent): when the tune tone was stopped
// just before, the notice only clears that mark; otherwise the CW
// identification follows when it is switched on. Returns true when the
// identification is to be sent.
bool CwIdOnDataSent(bool *tuneActive, bool cwIdOn);

} // namespace stationlink
