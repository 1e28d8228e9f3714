/*
 * Builds the text and the steps as plain data; neither function touches the modem.
 */
#include "announcement.h"

namespace stationlink {

QString BuildAnnouncement(const QString &ownCallsign)
{
    // A six-character callsign gives 12 + 12 * 8 = 108 characters.
    QString a = QStringLiteral("<><><><><>**");
    for (int i = 0; i < 12; ++i)
        a += ownCallsign + QStringLiteral("**");
    return a;
}

QVector<ModemStep> RepeaterToneBurst(int savedTxLevel)
{
    // The level stays 0 until the carrier is back at 1500 Hz.
    return {
        {ModemStep::SetTxCarrier, 0, QStringLiteral("1750")},
        {ModemStep::SetTxState, 4, {}},
        {ModemStep::WaitPumping, 1000, {}},
        {ModemStep::SetTxLevel, 0, {}},
        {ModemStep::WaitBlocking, 10000, {}},
        {ModemStep::SetTxCarrier, 0, QStringLiteral("1500")},
        {ModemStep::SetTxLevel, savedTxLevel, {}},
    };
}

} // namespace stationlink
