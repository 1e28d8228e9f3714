/*
 * Turns settings and typed text into what the settings window shows, and list choices back into
 * settings, with free functions that keep no state beyond a pattern and a table built once and
 * then just read. A typed frequency passes through padDecimals, acceptableFrequency and the sort
 * in addFrequency, which returns a new list and leaves its argument alone. Other functions work in
 * pairs that must agree: the text or row computed from a setting has to match an entry of the list
 * built beside it.
 */
#include "setuprules.h"
#include "services/language.h"

#include "mainwindow/listfiles.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace setuprules {

const char *const kDefaultFtpHost = "";
const char *const kDefaultWebPrefix = "";
const char *const kDefaultDomainWord = "";

namespace {

QString padAfter(QString t, QChar sep)
{
    const qsizetype at = t.indexOf(sep);
    if (at < 0)
        return t;
    // Characters behind the separator: "14." has 0 and becomes "14.000", "7.1" has 1 and becomes
    // "7.100". Three or more are left uncut, so "7.1234" stays as typed and acceptableFrequency
    // refuses it.
    const qsizetype have = t.size() - at - 1;
    if (have < 3)
        t += QString(3 - have, QLatin1Char('0'));
    return t;
}

} // namespace

QString padDecimals(const QString &typed)
{
    return padAfter(padAfter(typed.trimmed(), QLatin1Char('.')), QLatin1Char(','));
}

bool acceptableFrequency(const QString &text)
{
    // The second branch needs a digit after the sign but none before it, so ".5" matches and "14."
    // does not; addFrequency pads first, which turns "14." into "14.000".
    static const QRegularExpression re(QStringLiteral("^(\\d+|\\d*[.,]\\d{1,3})$"));
    const QString t = text.trimmed();
    if (t.size() > kEntryWidth || !re.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = listfiles::frequencyValue(t, &ok);
    // The length test alone would let "12345678" through; the value limit refuses it, while
    // "9999.999" fills the 8 characters exactly.
    return ok && v < 10000.0;
}

QStringList addFrequency(const QStringList &entries, const QString &typed)
{
    struct Row {
        double value;
        QString text;
    };
    QVector<Row> rows;
    auto add = [&rows](const QString &t) {
        bool ok = false;
        const double v = listfiles::frequencyValue(t, &ok);
        // A text without a readable value gets infinity, so an odd entry already in the list sorts
        // to the end instead of being dropped.
        rows.push_back({ok ? v : HUGE_VAL, t});
    };
    for (const QString &e : entries)
        add(e.trimmed());
    const QString fresh = padDecimals(typed);
    if (acceptableFrequency(fresh))
        add(fresh);
    // Equal values fall back to the text, which gives "14,070" a fixed place before "14.070".
    // Nothing is merged: a frequency added twice stands twice.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.value != b.value ? a.value < b.value : a.text < b.text;
    });
    QStringList out;
    // rightJustified pads but does not cut here: "7.100" gets three blanks in front, and an entry
    // longer than 8 characters stays whole.
    for (const Row &r : rows)
        out << r.text.rightJustified(kEntryWidth, QLatin1Char(' '));
    return out;
}

QString defaultDeviceName()
{
    return QStringLiteral("Default device");
}

QStringList deviceRows(const QStringList &deviceNames, const QString &defaultRow)
{
    QStringList rows{defaultRow};
    // One row is taken by the default device, so 21 names fit, devices 0 to 20; further ones are
    // left out.
    rows += deviceNames.mid(0, kMaxDeviceRows - 1);
    return rows;
}

int rowForDevice(int device, qsizetype rows)
{
    // With 3 rows, device 1 gives row 2, while device 2 would need row 3 and falls back to row 0,
    // as -1 does.
    return device >= 0 && device + 1 < rows ? device + 1 : 0;
}

QStringList guiSizeItems()
{
    QStringList items;
    // Counting in whole tenths keeps rounding errors from adding up: 11 / 10.0f is the float
    // nearest to 1.1 and prints as "1.1", the text guiSizeText also makes from a stored scale of
    // 1.1.
    for (int tenths = 10; tenths <= 20; ++tenths)
        items << guiSizeText(tenths / 10.0f);
    return items;
}

QString guiSizeText(float scale)
{
    // The shortest text of the single-precision value, "." in every locale.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, scale).ptr;
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buf, end - buf);
}

float guiSizeValue(const QString &text)
{
    bool ok = false;
    const float v = QLocale::c().toFloat(text.trimmed(), &ok);
    return ok ? v : 0.0f;
}

QStringList languageItems()
{
    return {QStringLiteral("English"), QStringLiteral("Dutch"), QStringLiteral("French"),
            QStringLiteral("German"), QStringLiteral("Japanese"), QStringLiteral("Russian")};
}

QStringList archiveLimitItems()
{
    return {QStringLiteral("100 MB"), QStringLiteral("200 MB"), QStringLiteral("500 MB"),
            QStringLiteral("750 MB"), QStringLiteral("1000 MB"), QStringLiteral("1500 MB")};
}

QString archiveLimitFromItem(const QString &item)
{
    const qsizetype blank = item.indexOf(QLatin1Char(' '));
    // An item without a blank is returned whole.
    return blank < 0 ? item : item.left(blank);
}

QString saveRxCaption(const QString &text91, const QString &limitItem)
{
    QString t = text91;
    return t.replace(QStringLiteral("***"), limitItem);
}

QString archiveFolderText(const QString &folder)
{
    // An empty folder becomes "/".
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QStringList commPortItems()
{
    QStringList items{QStringLiteral("VOX")};
    for (int n = 1; n <= 16; ++n)
        items << QStringLiteral("Com%1").arg(n);
    return items;
}

QString pttPortForItem(const QString &item)
{
    // The comparison is exact, and an item other than "VOX" is itself the port name.
    return item == QLatin1String("VOX") ? QStringLiteral("NONE") : item;
}

QString itemForPttPort(const QString &pttPort)
{
    // "none" in any case and an empty port both show as "VOX". Another port passes unchanged, even
    // one that commPortItems lacks; the window then adds a row for it.
    return pttPort.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 || pttPort.isEmpty()
               ? QStringLiteral("VOX")
               : pttPort;
}

int volumeAfterPress(int volume, double x, double width)
{
    // At width 80, a press at 41 raises and one at 40 lowers; 95 raised stops at 100, 5 lowered
    // stops at 0.
    return x > width / 2.0 ? std::min(100, volume + 10) : std::max(0, volume - 10);
}

bool presetApplies(const QString &typedAddress, const QString &domainWord)
{
    // The emptiness test is needed because contains() finds an empty word in any text.
    return !domainWord.isEmpty() && typedAddress.toLower().contains(domainWord.toLower());
}

ServerPreset presetFor(const QString &callsignBoxText, const QString &ftpHost, const QString &webPrefix)
{
    ServerPreset p;
    p.address = ftpHost;
    p.user = callsignBoxText.toLower();
    // The folder address is plain concatenation, so the prefix must bring its own closing "/".
    p.folderUrl = webPrefix + p.user;
    p.dsAddress = ftpHost;
    p.dsUser = callsignBoxText.toLower();
    return p;
}

const QVector<CaptionRow> &captionTable()
{
    // Each control name must equal an object name set in the settings window, which looks the
    // control up by it. The rows that join two texts have an empty stored caption because
    // captionText does not fall back for them.
    static const QVector<CaptionRow> rows = {
        {"cmdMug", 86, 0, "Browse"},
        {"cmdTune", 10, 0, "Transmit"},
        {"lblGuiSize", 17, 0, "Window size"},
        {"lblCallsign", 18, 0, "Callsign"},
        {"lblName", 19, 0, "First name"},
        {"ckCWID", 20, 0, "CW ID"},
        {"lblCommPort", 21, 0, "TX Comm port"},
        {"lblFreq", 23, 0, " Frequencies "},
        {"lblAddFreq", 13, 14, ""},
        {"lblRemove", 15, 16, ""},
        {"cmdAdd", 24, 0, "Add"},
        {"cmdRemove", 25, 0, "Remove"},
        {"lblColors", 26, 0, "Colors"},
        {"cmdColor", 27, 0, "Background color"},
        {"lblColor", 28, 29, ""},
        {"cmdCancel", 30, 0, "Cancel"},
        {"cmdApply", 31, 0, "Apply"},
        {"lblSound", 32, 0, "Sounds"},
        {"lblSounds", 33, 34, ""},
        {"lblDownloadOk", 35, 0, " Image download Ok", true},
        {"lblDownloadFailed", 36, 0, " Image download failed", true},
        {"lblTxServer", 37, 0, " TX image server "},
        {"lblAdd", 38, 0, "FTP address"},
        {"lblUser", 39, 0, "User name"},
        {"ckPass", 40, 0, "Password"},
        {"lblFolder", 41, 0, ""},
        {"lblDigiSites", 42, 0, ""},
        {"lblDSadd", 38, 0, "FTP address"},
        {"lblDSuser", 39, 0, "User name"},
        {"ckDSpass", 40, 0, "Password"},
        {"lblDSdir", 43, 0, "URL"},
        {"ckFtp", 44, 0, "Ftp on"},
        {"cmdCloseMe", 45, 0, "Close"},
        {"lblLatLon", 80, 0, "Decimal format"},
        {"lblLat", 81, 0, "Latitude"},
        {"lblLon", 82, 0, "Longitude"},
        {"cmdTxtColor", 84, 0, "Text color"},
        {"lblSaveRx", 85, 0, "Save received images"},
        {"cmdSaveRx", 86, 0, "Browse"},
        {"lblRxSnd", 106, 0, "Rx sound"},
        {"lblTxSnd", 107, 0, "Tx sound"},
        {"lblSpeech", 155, 0, " Text to speech "},
        {"ckOnOff", 156, 0, "Speech on"},
        {"optVoice0", 157, 0, "Female"},
        {"optVoice1", 158, 0, "Male"},
        {"cmdVolume", 159, 0, "-    Volume    +"},
        {"cmdHello", 160, 0, "Hello"},
        {"ckGreet", kTextGreetingOn, 0, "Greeting on"},
        {"ckRptr", kTextRepeaterTone, 0, "Repeater tone"},
        {"lblMug", kTextAddMugShot, 0, "Add a Mug shot"},
        // Captions kept in every language.
        {"lblDir", 0, 0, "URL"},
        {"lblLanguage", 0, 0, "Language"},
        {"lblTxOut", 0, 0, "TX level"},
    };
    return rows;
}

QString captionText(const CaptionRow &row, const QStringList &langText)
{
    const QString stored = QString::fromLatin1(row.stored);
    if (row.first == 0)
        return stored;
    // value() gives an empty text for an index beyond the list, so a short language list leads to
    // the stored caption below.
    const QString first = langText.value(row.first);
    if (row.second != 0)
        return first + QStringLiteral("\r\n") + langText.value(row.second);
    if (first.isEmpty())
        return stored;
    // The blank is added to the language's text alone; the stored captions of those rows already
    // begin with one.
    return row.leadingBlank ? QLatin1Char(' ') + first : first;
}

} // namespace setuprules

namespace setuprules {
bool isWaveFile(const QByteArray &bytes)
{
    // Bytes 4 to 7 hold the RIFF length and are not compared; the 12-byte minimum covers both
    // marks.
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}
} // namespace setuprules
