/*
 * Turns the settings text into a SettingsRecord and back. On the way in, load decodes the bytes,
 * readLines assigns each line to a field by its position, and normalise then replaces values that
 * cannot be used. On the way out, writeLines lists the values in the same order and toBytes
 * encodes them. Position is the only link between a value and its field, so the switch in
 * readLines and the list in writeLines must change together. The closing functions derive the
 * window position, the dial and the sound device text from a loaded record.
 */
#include "settingsfile.h"

#include "secretstore.h"
#include "services/ansi.h"
#include "services/filesave.h"
#include "services/frequency.h"
#include "services/sharedserver.h"
#include "services/unicodefile.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace settingsfile {

namespace {

// Integer targets saturate instead of failing: with a 16-bit T, 40000 gives 32767 and -40000 gives
// -32768.
template <typename T>
T roundTo(double v)
{
    // NaN has to go first: it passes through std::clamp unchanged, and casting it to an integer is
    // undefined.
    if (std::isnan(v))
        return T(0);
    if constexpr (std::is_floating_point_v<T>) {
        // A number beyond the type's range has no written form that reads
        // back ("inf" reads as 0): it is taken as 0 here already, so that the
        // file is saved as it was read.
        return std::fabs(v) <= double(std::numeric_limits<T>::max()) ? T(v) : T(0);
    } else {
        // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
        double r = std::nearbyint(v); // halves to even
        // The clamp comes before the cast because converting a double outside the target's range
        // is undefined.
        r = std::clamp(r, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max()));
        return T(r);
    }
}

// A whole line as a number: "." first, then the user's locale.
std::optional<double> localeNumber(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    QLocale c = QLocale::c();
    // The comma is the C locale's group separator. Were it accepted, "1,500" would read as 1500
    // here and a user whose decimal sign is the comma would never get 1.5 from the second attempt.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    double v = c.toDouble(t, &ok);
    if (!ok) {
        QLocale user;
        user.setNumberOptions(QLocale::RejectGroupSeparator);
        v = user.toDouble(t, &ok);
    }
    // Words such as "inf" or "nan" can parse as numbers, so a successful parse alone is not enough
    // for the callers' range checks.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The strict reader: an empty line, a line that is not wholly a number or a value out of range
// leaves the target as it was, so a preset survives. With a 16-bit T, "2.5" stores 2 and "40000"
// stores nothing.
template <typename T>
void readInteger(const QString &line, T &target)
{
    if (auto v = localeNumber(line)) {
        const double r = std::nearbyint(*v);
        // The rounded value is tested, not the raw one: for a 16-bit T, 32767.4 still fits as
        // 32767.
        if (r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max()))
            target = T(r);
    }
}

void readSingle(const QString &line, float &target)
{
    if (auto v = localeNumber(line)) {
        if (std::fabs(*v) <= double(std::numeric_limits<float>::max()))
            target = float(*v);
    }
}

// Accepts the two words in any letter case, then any number, where nonzero means true, so "-1" is
// true. Any other text, an empty line included, leaves the target alone.
void readBool(const QString &line, bool &target)
{
    const QString t = line.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        target = true;
    else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        target = false;
    else if (auto v = localeNumber(t))
        target = *v != 0;
}

// The lenient reader: unlike readInteger it assigns on every call, so a preset does not survive
// it, and a number out of an integer type's range ends at the nearest limit.
template <typename T>
void readNumber(const QString &line, T &target)
{
    target = roundTo<T>(LeadingNumber(line));
}

// Without a precision, to_chars gives the fewest digits that read back as the same float, with "."
// in every locale. The fixed format keeps exponents out; the largest float needs 39 digits, which
// the buffer holds.
QString shortest(float v)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return {};
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// A blank takes the place of the plus sign and another follows the number: 5 becomes " 5 " and -5
// becomes "-5 ". localeNumber trims both away again.
QString printForm(qint64 v)
{
    return v < 0 ? QString::number(v) + QLatin1Char(' ') : QLatin1Char(' ') + QString::number(v) + QLatin1Char(' ');
}

// Callers with an integer cast it to qint64 first: a plain int converts equally well to either
// overload, and the call would be ambiguous.
QString printForm(float v)
{
    const QString s = shortest(v);
    return v < 0 ? s + QLatin1Char(' ') : QLatin1Char(' ') + s + QLatin1Char(' ');
}

QString word(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Without a store, or when unprotect yields nothing, the line itself becomes the password.
QString readProtected(const QString &line, SecretStore *secrets)
{
    if (secrets) {
        if (auto plain = secrets->unprotect(line))
            return *plain;
    }
    return line; // a plain password of an older file is taken as it stands
}

// Without a store the password is saved as an empty line, never in its plain form.
QString writeProtected(const QString &plain, SecretStore *secrets)
{
    if (plain.isEmpty() || !secrets)
        return {};
    return secrets->protect(plain);
}

} // namespace

// Case labels count from 1 to match the numbers beside the entries in writeLines. Text lines are
// mostly taken as they stand, blanks included. For the others the choice of reader decides what a
// bad line does: readNumber overwrites the field, while readInteger, readSingle and readBool keep
// its earlier value.
void readLines(const QStringList &input, SettingsRecord &r, SecretStore *secrets)
{
    // The single empty line clears OwnCallsign; every other field keeps what the caller put there.
    const QStringList lines = input.isEmpty() ? QStringList{QString()} : input;
    for (int idx = 0; idx < lines.size() && idx < kLineCount; ++idx) {
        const QString &l = lines.at(idx);
        switch (idx + 1) {
        case 1: r.OwnCallsign = l; break;
        case 2: r.PttPort = l; break;
        case 3: r.TxServerAddress = l; break;
        case 4: r.TxServerUser = l; break;
        case 5: r.TxServerPassword = readProtected(l, secrets); break;
        case 6: r.TxServerUrl = l; break;
        case 7: r.OperatorName = l; break;
        case 8: r.DigiSitesAddress = l; break;
        case 9: r.DigiSitesUser = l; break;
        case 10: r.DigiSitesPassword = readProtected(l, secrets); break;
        case 11: r.DigiSitesFolder = l; break;
        case 12: readNumber(l, r.TxModLevel); break;
        case 13: readNumber(l, r.CQTextColor); break;
        case 14: readNumber(l, r.Setting14); break;
        case 15: readNumber(l, r.BackgroundColor); break;
        case 16: r.PanelSide = l; break;
        case 17: r.CurrentFrequency = l; break;
        case 18: readInteger(l, r.DigiSitesUploadOn); break;
        case 19: readNumber(l, r.WindowLeft); break;
        case 20: readNumber(l, r.WindowTop); break;
        case 21:
            readInteger(l, r.OnAirOrder);
            if (r.OnAirOrder > 1)
                r.OnAirOrder = 0;
            break;
        case 22: r.LastSaveFolder = l; break;
        case 23: r.LastPictureFolder = l; break;
        case 24: r.LastCQImageFolder = l; break;
        case 25:
            readNumber(l, r.GuiScale);
            // A scale outside 1 to 2 goes back to 1, not to the nearest limit: 2.5 gives 1.
            if (r.GuiScale < 1.0f || r.GuiScale > 2.0f)
                r.GuiScale = 1.0f;
            break;
        case 26: r.LanguageName = l.isEmpty() ? QStringLiteral("English") : l; break;
        case 27: readBool(l, r.CwIdOn); break;
        case 28: readBool(l, r.DigiSitesUsersList); break;
        case 29: readInteger(l, r.SoundOkOn); break;
        case 30: readInteger(l, r.SoundFailedOn); break;
        case 31: r.CQFontName = l; break;
        case 32: readBool(l, r.CQFontBold); break;
        case 33: readBool(l, r.CQFontItalic); break;
        case 34: readSingle(l, r.Setting34); break;
        case 35: r.RxArchiveFolder = l; break;
        case 36: readInteger(l, r.RxArchiveOn); break;
        case 37: {
            // Up to the first blank; a lone CR counts as one, since the
            // file is written with it as a blank.
            static const QRegularExpression blank(QStringLiteral("[ \\r]"));
            // With "500mb old" the limit becomes "500mb"; without a blank the whole line is kept.
            const qsizetype at = l.indexOf(blank);
            r.RxArchiveLimit = at >= 0 ? l.left(at) : l;
            break;
        }
        case 38: readInteger(l, r.CQShadowColor); break;
        case 39: readInteger(l, r.TextColor); break;
        case 40: r.Latitude = UnescapedName(l); break;
        case 41: r.Longitude = UnescapedName(l); break;
        case 42: readInteger(l, r.SoundInDevice); break;
        case 43: readInteger(l, r.SoundOutDevice); break;
        case 44: readSingle(l, r.OverlayShadowFactor); break;
        case 45: r.OverlayFont = l; break;
        case 46: readBool(l, r.ShowHelpMessages); break;
        case 47: readBool(l, r.MaskPasswords); break;
        case 48:
            // readInteger would keep the earlier colour on an empty line, so the empty line is
            // turned into 0 here.
            if (l.trimmed().isEmpty())
                r.OverlayBorderColor = 0;
            else
                readInteger(l, r.OverlayBorderColor);
            break;
        case 49: readInteger(l, r.QslBackColor); break;
        case 50: readInteger(l, r.QslTextColor); break;
        case 51: readInteger(l, r.QslLineColor); break;
        case 52: readBool(l, r.RepeaterToneOn); break;
        case 53: readBool(l, r.ShowFrequency); break;
        case 54: readBool(l, r.VideoMuted); break;
        // One line feeds both fonts, and writeLines stores TxTextFont alone, so the two are equal
        // again after the next load.
        case 55: r.TxTextFont = l; r.RxTextFont = l; break;
        case 56:
            // An empty line means true here, whereas readBool alone would leave the field
            // unchanged.
            if (l.trimmed().isEmpty())
                r.UseSenderFont = true;
            else
                readBool(l, r.UseSenderFont);
            break;
        case 57: r.VoiceSettings = l; break;
        case 58: readInteger(l, r.SelectedCQSlot); break;
        case 59: readInteger(l, r.Selected73Slot); break;
        case 60: readInteger(l, r.CQTextEffect); break;
        }
    }
}

// Runs after readLines and also covers lines the file did not have. Most repairs fall back to a
// fixed default instead of the nearest permitted value.
void normalise(SettingsRecord &r)
{
    if (r.CQTextEffect == -1)
        r.CQTextEffect = 1;
    if (r.SelectedCQSlot < 1 || r.SelectedCQSlot > 16)
        r.SelectedCQSlot = 1;
    if (r.Selected73Slot < 1 || r.Selected73Slot > 16)
        r.Selected73Slot = 1;
    // The default must be in place before the split below, which then yields SpeechOn 1,
    // GreetingOn 1, VoiceIndex 0 and SpeechVolume 100.
    if (r.VoiceSettings.isEmpty())
        r.VoiceSettings = QStringLiteral("voice_1_1_0_100");
    const QStringList v = r.VoiceSettings.split(QLatin1Char('_'));
    // The order must match composeVoiceSettings. Part 0 is the leading word, so target i takes
    // part i + 1; "voice_0_1" sets the first two fields and leaves the other two as they were.
    qint16 *targets[] = {&r.SpeechOn, &r.GreetingOn, &r.VoiceIndex, &r.SpeechVolume};
    for (int i = 0; i < 4; ++i) {
        if (i + 1 < v.size()) {
            bool ok = false;
            const int n = v.at(i + 1).trimmed().toInt(&ok);
            if (ok && n >= std::numeric_limits<qint16>::min() && n <= std::numeric_limits<qint16>::max())
                *targets[i] = qint16(n);
        }
    }
    if (r.TxTextFont.isEmpty())
        r.TxTextFont = QStringLiteral("Arial_20_True_True");
    if (r.OverlayFont.isEmpty())
        r.OverlayFont = QStringLiteral("Arial_20_True_True_65535_-2147483630");
    if (LeadingNumber(r.RxArchiveLimit) == 0)
        r.RxArchiveLimit = QStringLiteral("100mb");
    if (r.Setting14 > 3)
        r.Setting14 = 0;
    // Zero counts as not set, so black cannot be kept as the background; the default is a grey
    // with 192 in each channel.
    if (r.BackgroundColor == 0)
        r.BackgroundColor = 0xC0C0C0;
}

void load(const QByteArray &bytes, SettingsRecord &r, SecretStore *secrets)
{
    // These presets must precede readLines: a short file never reaches their lines, and the strict
    // readers keep the preset when a line cannot be read. Fields without a preset or a default
    // keep what the record held before.
    r.OnAirOrder = 0;
    r.GuiScale = 1.0f;
    r.ShowHelpMessages = true;
    r.CQTextEffect = -1;
    // A file that holds a value outside Windows-1252 was written as UTF-8
    // with a byte-order mark; every other file is Windows-1252.
    static const QByteArray kBom("\xEF\xBB\xBF");
    // Only the file's own first three bytes are the mark: a value that
    // begins with U+FEFF keeps it.
    QString text = bytes.startsWith(kBom) ? FromUtf8Exactly(bytes.mid(3)) : FromAnsi(bytes);
    QStringList lines;
    if (!text.isEmpty()) {
        // Files with bare LF line ends are read too. A CR that stands alone stays part of its
        // value.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines = text.split(QLatin1Char('\n'));
        if (text.endsWith(QLatin1Char('\n')))
            lines.removeLast(); // the line end of the last line starts no new line
    }
    readLines(lines, r, secrets);
    normalise(r);
}

QString composeVoiceSettings(const SettingsRecord &r)
{
    return QStringLiteral("voice_%1_%2_%3_%4").arg(r.SpeechOn).arg(r.GreetingOn).arg(r.VoiceIndex).arg(r.SpeechVolume);
}

// The list must hold kLineCount entries in file order; an entry added or dropped in the middle
// would move every later value into another field on the next load.
QStringList writeLines(const SettingsRecord &r, SecretStore *secrets)
{
    auto str = [](qint64 v) { return QString::number(v); };
    return {
        r.OwnCallsign,                                   // 1
        r.PttPort,                                       // 2
        r.TxServerAddress,                               // 3
        r.TxServerUser,                                  // 4
        writeProtected(r.TxServerPassword, secrets),     // 5
        r.TxServerUrl,                                   // 6
        r.OperatorName,                                  // 7
        r.DigiSitesAddress,                              // 8
        r.DigiSitesUser,                                 // 9
        writeProtected(r.DigiSitesPassword, secrets),    // 10
        r.DigiSitesFolder,                               // 11
        printForm(qint64(r.TxModLevel)),                 // 12
        printForm(qint64(r.CQTextColor)),                // 13
        printForm(qint64(r.Setting14)),                  // 14
        printForm(qint64(r.BackgroundColor)),            // 15
        r.PanelSide,                                     // 16
        r.CurrentFrequency,                              // 17
        str(r.DigiSitesUploadOn),                        // 18
        printForm(r.WindowLeft),                         // 19
        printForm(r.WindowTop),                          // 20
        str(r.OnAirOrder),                               // 21
        r.LastSaveFolder,                                // 22
        r.LastPictureFolder,                             // 23
        r.LastCQImageFolder,                             // 24
        shortest(r.GuiScale),                            // 25
        r.LanguageName,                                  // 26
        word(r.CwIdOn),                                  // 27
        word(r.DigiSitesUsersList),                      // 28
        printForm(qint64(r.SoundOkOn)),                  // 29
        printForm(qint64(r.SoundFailedOn)),              // 30
        r.CQFontName,                                    // 31
        word(r.CQFontBold),                              // 32
        word(r.CQFontItalic),                            // 33
        printForm(r.Setting34),                          // 34
        r.RxArchiveFolder,                               // 35
        printForm(qint64(r.RxArchiveOn)),                // 36
        r.RxArchiveLimit,                                // 37
        printForm(qint64(r.CQShadowColor)),              // 38
        printForm(qint64(r.TextColor)),                  // 39
        r.Latitude,                                      // 40
        r.Longitude,                                     // 41
        str(r.SoundInDevice),                            // 42
        str(r.SoundOutDevice),                           // 43
        shortest(r.OverlayShadowFactor),                 // 44
        r.OverlayFont,                                   // 45
        word(r.ShowHelpMessages),                        // 46
        word(r.MaskPasswords),                           // 47
        str(r.OverlayBorderColor),                       // 48
        str(r.QslBackColor),                             // 49
        str(r.QslTextColor),                             // 50
        str(r.QslLineColor),                             // 51
        word(r.RepeaterToneOn),                          // 52
        word(r.ShowFrequency),                           // 53
        word(r.VideoMuted),                              // 54
        r.TxTextFont,                                    // 55
        word(r.UseSenderFont),                           // 56
        composeVoiceSettings(r),                         // 57
        str(r.SelectedCQSlot),                           // 58
        str(r.Selected73Slot),                           // 59
        str(r.CQTextEffect),                             // 60
    };
}

// Works in two passes because the encoding applies to the whole file: one value outside
// Windows-1252 switches every line to UTF-8, so all lines are checked before any byte is produced.
QByteArray toBytes(const SettingsRecord &r, SecretStore *secrets)
{
    QStringList lines = writeLines(r, secrets);
    bool ansi = true;
    for (QString &l : lines) {
        // A value that holds a line break would shift every later line.
        l.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        ansi = ansi && FitsAnsi(l);
    }
    // Windows-1252 while every value fits; otherwise the whole file goes out
    // as UTF-8 behind a byte-order mark, so no name comes back as "?".
    QByteArray out = ansi ? QByteArray() : QByteArray("\xEF\xBB\xBF");
    // The last line gets its line end as well; load removes the empty piece that this leaves after
    // splitting.
    for (const QString &l : lines) {
        out += ansi ? ToAnsi(l) : l.toUtf8();
        out += "\r\n";
    }
    return out;
}

// A file that cannot be opened is handled like an empty one: load still runs, so presets and
// defaults are set, and the caller is not told of the failure.
void loadFile(const QString &path, SettingsRecord &r, SecretStore *secrets)
{
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    load(bytes, r, secrets);
}

bool saveFile(const QString &path, const SettingsRecord &r, SecretStore *secrets)
{
    return WriteWholeFile(path, toBytes(r, secrets), true);
}

// Each axis is judged alone. With 15 twips to a pixel and a screen 1920 wide, a left of 30000 is
// pixel 2000 and goes to 0, while 28800 is exactly 1920 and stays. The test for a positive divisor
// prevents a division by zero.
void clampWindowPosition(SettingsRecord &r, QSize screen, int tppX, int tppY)
{
    if (r.WindowLeft < 0 || (tppX > 0 && r.WindowLeft / tppX > screen.width()))
        r.WindowLeft = 0;
    if (r.WindowTop < 0 || (tppY > 0 && r.WindowTop / tppY > screen.height()))
        r.WindowTop = 0;
}

DialSetting dialSetting(const SettingsRecord &r)
{
    DialSetting d;
    // Without a frequency display the dial is still valid: it is set to 0 so that the view shows
    // plain tones.
    if (!r.ShowFrequency) {
        d.valid = true;
        d.rfFrequencyHz = 0;
        d.label = QStringLiteral("Tone");
        return d;
    }
    d.label = QStringLiteral("Frequency");
    QString digits = r.CurrentFrequency;
    // Dropping the separators turns megahertz with three decimals into kilohertz: "14.230" becomes
    // 14230, then 14230000 Hz. The text therefore needs all three digits after the separator.
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    bool ok = false;
    const qint32 khz = digits.trimmed().toInt(&ok);
    if (ok) {
        d.valid = true;
        // Follows the amateur radio custom of lower sideband below 10 MHz: 3730 sets it, 14230
        // does not.
        d.lowerSideband = khz <= 9999;
        // Widened before multiplying, since a 32-bit product would overflow above 2147483 kHz.
        d.rfFrequencyHz = qint64(khz) * 1000;
    }
    return d;
}

QString soundDeviceText(const SettingsRecord &r)
{
    if (r.SoundOutDevice == r.SoundInDevice)
        return QString::number(r.SoundInDevice);
    return QString::number(r.SoundInDevice) + QLatin1Char(',') + QString::number(r.SoundOutDevice);
}

} // namespace settingsfile
