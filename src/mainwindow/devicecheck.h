#pragma once
// The modem's devices named by the settings that are not there now: a sound
// input or output number beyond the system's list (the modem then takes the
// default device without a word) and a push-to-talk port without a serial
// device (the transmitter is then never keyed). Start-up and the settings
// window tell them.

#include <QString>
#include <QStringList>

class AppState;

// True when `port` names a push-to-talk line that is not there. "NONE",
// "VOX" and an empty port name none. A "ComN" port counts only with
// `withComPorts` (the modem tells such a port itself when it takes it); any
// other name (a device path, say) is never a port the modem can key.
bool PttPortMissing(const QString &port, bool withComPorts);

// The messages, one per missing device, from the language table, for sound
// device lists of `inputs` and `outputs` devices. A list with no device in it
// (no sound server) is left to the modem's own message.
QStringList MissingDeviceTexts(const AppState &app, qsizetype inputs, qsizetype outputs, bool withComPorts);
// The same for the system's sound device lists now.
QStringList MissingDeviceTexts(const AppState &app, bool withComPorts);
