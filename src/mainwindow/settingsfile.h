#pragma once
// Talvo.cfg: 60 lines in a fixed order, one value per line, Windows-1252,
// CR LF. Reading and writing are pure functions over SettingsRecord; the
// window applies what follows from the values (modem, indicators, position).

#include "services/settingsrecord.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

class SecretStore;

namespace settingsfile {

constexpr int kLineCount = 60;

// Reads the lines of a file (already split, without line ends) into rec.
// Lines beyond 60 are ignored; missing lines leave their values as they are.
// No lines at all is read as one empty line, as a missing file is.
void readLines(const QStringList &lines, SettingsRecord &rec, SecretStore *secrets);
// The normalisations applied after reading (defaults for empty values, clamps,
// the four speech values from the voice line).
void normalise(SettingsRecord &rec);
// LoadSettings without the window: presets, read, normalise.
void load(const QByteArray &fileBytes, SettingsRecord &rec, SecretStore *secrets);

// The 60 lines in their written forms (without line ends).
QStringList writeLines(const SettingsRecord &rec, SecretStore *secrets);
QByteArray toBytes(const SettingsRecord &rec, SecretStore *secrets);

// Reads Talvo.cfg (missing file: defaults) / writes it atomically, mode 0600.
void loadFile(const QString &path, SettingsRecord &rec, SecretStore *secrets);
bool saveFile(const QString &path, const SettingsRecord &rec, SecretStore *secrets);

// The speech values composed into line 57's form ("voice_1_1_0_100").
QString composeVoiceSettings(const SettingsRecord &rec);

// A window position (twips) that lies left of / above the screens or beyond
// the virtual screen's size in pixels goes back to 0.
void clampWindowPosition(SettingsRecord &rec, QSize virtualScreenPixels, int twipsPerPixelX,
                         int twipsPerPixelY);

// The spectrum view's dial from ShowFrequency and CurrentFrequency.
struct DialSetting {
    bool valid = false;      // false: the view keeps its dial
    bool lowerSideband = false;
    qint64 rfFrequencyHz = 0;
    QString label;           // "Frequency" or "Tone"
};
DialSetting dialSetting(const SettingsRecord &rec);

// The modem's sound device: "n" when both numbers are equal, else "in,out".
QString soundDeviceText(const SettingsRecord &rec);

} // namespace settingsfile
