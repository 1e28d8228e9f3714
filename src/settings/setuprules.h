#pragma once
// The settings window's rules without a window: the frequency list, the
// device rows, the size, port and archive lists, the server preset, the
// speech volume steps and the caption table.

#include <QString>
#include <QStringList>
#include <QVector>

namespace setuprules {

// ---- frequency list
// Entries are frequency texts in MHz, padded on the left to 8 characters.
constexpr int kEntryWidth = 8;
// A typed text trimmed, with zeros appended so that three digits follow the
// first "." and then the first "," ("14.07" -> "14.070", "7,1" -> "7,100").
QString padDecimals(const QString &typed);
// Whether a (padded) text can stand in the list: digits with at most one "."
// or "," and at most three digits after it, a value below 10,000 MHz, at most
// 8 characters.
bool acceptableFrequency(const QString &text);
// The list after adding a typed text: every entry trimmed and padded again,
// sorted by value ("." or "," as the decimal sign), equal values by text.
// A text that cannot stand in the list adds nothing; the rest is re-sorted.
QStringList addFrequency(const QStringList &entries, const QString &typed);

// ---- sound devices
// Row 0 is the default device (-1), row k device k - 1; at most devices -1
// to 20.
constexpr int kMaxDeviceRows = 22;
QString defaultDeviceName();
// The sound list's rows: `defaultRow` (the language's text for the default
// device), then the devices.
QStringList deviceRows(const QStringList &deviceNames, const QString &defaultRow = defaultDeviceName());
// The row that shows `device` among `rows`; the default device's row for a
// device that is not there, which is the one the modem uses then.
int rowForDevice(int device, qsizetype rows);

// ---- lists of the window
// "1", "1.1" ... "1.9", "2": the window sizes, "." in every locale.
QStringList guiSizeItems();
QString guiSizeText(float scale);
// The factor of a size text; 0 when the text is none.
float guiSizeValue(const QString &text);

QStringList languageItems();
QStringList archiveLimitItems();
// "750 MB" -> "750": the text up to its first blank.
QString archiveLimitFromItem(const QString &item);
// ckSaveRx's caption: every "***" of the text replaced by the chosen item.
QString saveRxCaption(const QString &text91, const QString &limitItem);
// A chosen folder with one "/" appended (never two).
QString archiveFolderText(const QString &folder);

// "VOX", "Com1" ... "Com16"; "VOX" stands for the modem's "NONE".
QStringList commPortItems();
QString pttPortForItem(const QString &item);
QString itemForPttPort(const QString &pttPort);

// The speech volume after a press at x on a button of the given width: the
// right half raises by 10, the left half and the exact middle lower by 10,
// within 0 to 100.
int volumeAfterPress(int volume, double x, double width);

// ---- server preset
// The default FTP host, web prefix (a web address ending in "/" to which a
// user name is appended) and domain word of the server preset. Empty: the
// preset never fires.
extern const char *const kDefaultFtpHost;
extern const char *const kDefaultWebPrefix;
extern const char *const kDefaultDomainWord;
struct ServerPreset {
    QString address, user, folderUrl, dsAddress, dsUser;
};
// Whether the typed address asks for the preset (it holds the domain word,
// which must not be empty). The domain word is a parameter for tests.
bool presetApplies(const QString &typedAddress, const QString &domainWord = QString::fromLatin1(kDefaultDomainWord));
ServerPreset presetFor(const QString &callsignBoxText, const QString &ftpHost = QString::fromLatin1(kDefaultFtpHost),
                       const QString &webPrefix = QString::fromLatin1(kDefaultWebPrefix));

// ---- captions
// A caption of the settings window: language text `first` (and, after a
// line break, `second`), or the stored English caption when the language
// has no text there. leadingBlank puts one blank before the text.
struct CaptionRow {
    const char *control;
    int first;           // 0: the stored caption in every language
    int second;          // 0: none
    const char *stored;  // the English caption kept with the control
    bool leadingBlank = false;
};
const QVector<CaptionRow> &captionTable();
// langText[k] is text k (index 0 unused).
QString captionText(const CaptionRow &row, const QStringList &langText);

} // namespace setuprules

namespace setuprules {
// Whether bytes are a RIFF/WAVE file (the sounds the program plays).
bool isWaveFile(const QByteArray &bytes);
} // namespace setuprules
