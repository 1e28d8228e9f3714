#pragma once
// The interface texts of the chosen language: kLanguageTexts texts taken by position
// from "Languages/Talvo_<Language>.Language" (UTF-16LE with byte-order mark,
// a header line with the program version, then one "key=text" line each).

#include <QByteArray>
#include <QString>
#include <QStringList>

class AppState;
class QLocale;

// The popup menus' item arrays in AppState::MenuItems.
enum MenuId {
    SettingsMenu = 1, RxMenu = 2, TxOptionsMenu = 3, Menu4 = 4, Rx30Menu = 5, Tx30Menu = 6,
    DS30Menu = 7, SortMenu = 8, MapsMenu = 9, DSlast30Menu = 10, OverlaysMenu = 11,
    UndoMenu = 12, TextOptionsMenu = 13, TranslateOptionsMenu = 14, SubTranslateOptionsMenu = 15,
    LogMenu = 16, CQ73Menu = 17,
};

// The main window's part of a language change: its own captions and the tab
// strip's repaint. The main window implements it and sets
// AppState::LanguageCaptions.
class LanguageView {
public:
    virtual ~LanguageView() = default;
    // cmdSettings, cmdLoadPic, lblTab 1 to 7 (tabs[0] is tab 1) and lblFrom.
    virtual void setLanguageCaptions(const QString &settings, const QString &loadPicture,
                                     const QStringList &tabs, const QString &imageFrom) = 0;
    virtual void MoveTabs(int tab) = 0;
};

struct LanguageLine {
    const char *role;   // where the text appears, for translators
    const char *text;   // the English text
};
// How many texts a language has (numbered from 1). Texts 1..kFixedLanguageTexts must all be in a language file; the texts
// added after them are optional: a file that ends before one takes the
// English text for it.
constexpr int kFixedLanguageTexts = 178;
constexpr int kLanguageTexts = 277;
// Texts of the item histories' writers (a received item or a text message's
// copy is kTextItemNotStored): an archive copy, a sent item that could not be
// written (a full disk).
constexpr int kTextArchiveNotStored = 226;
constexpr int kTextSentNotStored = 227;
extern const LanguageLine kEnglishLines[kLanguageTexts];

// The messages, each one text of the table (the operator reads every message
// in his language).
constexpr int kTextFtpClearText = 182;
constexpr int kTextFtpTlsRefusedNow = 183;
constexpr int kTextPictureNotSavedAs = 184;
constexpr int kTextOriginalNotWritten = 185;
constexpr int kTextRotatedNotWritten = 186;
constexpr int kTextBoxListNotWritten = 187;
constexpr int kTextTranslationsNotWritten = 188;
constexpr int kTextOnAirUnderscore = 189;
constexpr int kTextRxOkUnderscore = 190;
constexpr int kTextNotAPicture = 191;
constexpr int kTextNoReceivedPicture = 192;
constexpr int kTextNoMugShot = 193;
constexpr int kTextNoOwnCallsign = 194;
constexpr int kTextTxPictureNotWritten = 195;
constexpr int kTextNoTxPicture = 196;
constexpr int kTextFontUnderscore = 197;
constexpr int kTextSoundInputNotOpened = 198;
constexpr int kTextNoSoundInput = 199;
constexpr int kTextSoundOutputNotOpened = 200;
constexpr int kTextNoSoundOutput = 201;
constexpr int kTextPttNoDevice = 202;
constexpr int kTextPttNotOpened = 203;
constexpr int kTextItemNotStored = 204;
constexpr int kTextDigiSitesUploadFailed = 205;
constexpr int kTextFileNotStored = 206;
constexpr int kTextNotAWaveFile = 207;
constexpr int kTextSavedMessagesNotWritten = 208;
constexpr int kTextMessageHoldsSeparator = 209;
constexpr int kTextNotEditable = 210;
constexpr int kTextNotEncoded = 211;
constexpr int kTextEditNotWritten = 212;
constexpr int kTextEditNotRead = 213;
constexpr int kTextFolderNotMade = 214;
constexpr int kTextOldCopyNotTrashed = 215;
constexpr int kTextCloseSettingsFirst = 216;
constexpr int kTextCloseEditorFirst = 217;
constexpr int kTextFileNotRead = 218;
constexpr int kTextVideoNoBackground = 219;
constexpr int kTextVideoNoOverlay = 220;
constexpr int kTextTrashOne = 221;
constexpr int kTextTrashMany = 222;
// The callsign box's refusal of more than 8 characters, in two lines.
constexpr int kTextCallsignOnly = 228;
constexpr int kTextCallsignLength = 229;
// FTP logins that broke after the server took AUTH (*** is the server).
constexpr int kTextFtpPlainAfterAuth = 230;
constexpr int kTextFtpClosedAtPbsz = 231;
// A file that is no picture, refused by the TX pane before any upload.
constexpr int kTextNotAPictureRefused = 232;
// A sound device of the settings that is not there (*** is its number).
constexpr int kTextSoundInputMissing = 233;
constexpr int kTextSoundOutputMissing = 234;
// The information box's button.
constexpr int kTextOk = 235;
// A press of Tx, CQ/73, a text's Transmit or a menu's Digi-Sites publish
// that came while an upload still runs, refused.
constexpr int kTextUploadStillRunning = 236;
// The list of FTP servers that took TLS (*** is its path): a link or no
// regular file in its place, and a disk without room for it.
constexpr int kTextFtpTlsRecordNotAFile = 237;
constexpr int kTextFtpTlsRecordDiskFull = 238;
// An announced item beyond the download cap (*** is the cap in MB).
constexpr int kTextItemTooLarge = 239;
// An item's download that failed although the server answered: too slow
// for the low-speed guard, not there, refused (*** is the status), broken off,
// sent on in a loop of redirects.
constexpr int kTextItemTooSlow = 260;
constexpr int kTextItemNotFound = 261;
constexpr int kTextItemRefused = 262;
constexpr int kTextItemCut = 263;
constexpr int kTextItemRedirects = 276;
// The shared server's answers that are no list, and its FTP login refused:
// said as they are, never as a server that cannot be reached.
constexpr int kTextServerListNotFound = 273;
constexpr int kTextServerListRefused = 274;
constexpr int kTextServerLoginRefused = 275;
// Paste of a clipboard picture that the picture service refuses.
constexpr int kTextClipboardNotAPicture = 240;
// The same press, or a load, drop or hand-over of another item, that came
// while the new item is still being prepared (decoded, its video started)
// before its upload: refused, nothing is sent or replaced.
constexpr int kTextItemStillPreparing = 241;
// The count-down of a box that closes itself (*** is the seconds), and its
// last second.
constexpr int kTextClosingIn = 96;
constexpr int kTextClosingInOneSecond = 242;
// The same under the text of a timed message box, which writes two blanks
// after "in" in English.
constexpr int kTextTimedBoxClosingIn = 270;
constexpr int kTextTimedBoxClosingInOneSecond = 271;
// The timed boxes: station settings incomplete, no position for the maps,
// an upload that failed (text 95 on the line after it).
constexpr int kTextSettingsMissing = 243;
constexpr int kTextSettingsMissingSecondLine = 272;
constexpr int kTextPositionMissing = 244;
constexpr int kTextUploadFailed = 245;
constexpr int kTextCheckTxServer = 95;
// The log window's preview of an item moved to the trash.
constexpr int kTextImageDeleted = 246;
// The program's file dialogs: titles and the kinds of files they offer.
constexpr int kTextOpenFileTitle = 247;
constexpr int kTextSaveFileTitle = 248;
constexpr int kTextChooseFolderTitle = 249;
constexpr int kTextPictureFiles = 250;
constexpr int kTextVideoFiles = 251;
constexpr int kTextSoundFiles = 252;
// The viewer's picture that is not there (after "404 error").
constexpr int kTextImageNotFound = 253;
// The main window's modem mode label (the mode follows).
constexpr int kTextModeLabel = 254;
// Settings window captions, and its sound lists' first row.
constexpr int kTextGreetingOn = 255;
constexpr int kTextRepeaterTone = 256;
constexpr int kTextAddMugShot = 257;
constexpr int kTextDefaultDevice = 258;
// A picture the picture service refuses, each naming the picture (***) and
// why: too large (its width and height follow; or its size unknown), a JPEG
// that repeats its scans, damaged data, no picture kind; and the name of a
// received picture in them (*** is the sender's callsign).
constexpr int kTextPictureTooLarge = 264;
constexpr int kTextPictureTooLargeNoSize = 265;
constexpr int kTextPictureTooManyScans = 266;
constexpr int kTextPictureDamaged = 267;
constexpr int kTextReceivedPictureName = 268;
constexpr int kTextPictureUnknownKind = 269;
constexpr int kTextCallWaits = 277;
// The menus' log row (also the log window's title after the program's name)
// and the RX menu's archive folder row.
constexpr int kTextLog = 48;
constexpr int kTextOpenArchiveFolder = 56;
// The log window's button that opens the archive folder.
constexpr int kTextOpenLogFolder = 259;

// Text k of the loaded language with each "***" replaced in turn by the next
// of values (a file, a device, a server); the built-in English text where no
// language has been loaded.
QString LanguageText(const AppState &app, int k, const QStringList &values = {});

// The count-down line of a box that closes itself: text 96 with the
// seconds, or the one-second text for the last one.
QString CountDownText(const AppState &app, int secondsLeft);
// The count-down under the text of a timed message box.
QString TimedBoxCountDownText(const AppState &app, int secondsLeft);

// Lines of at most about `columns` (a wide character counts two), broken
// after a blank, after CJK punctuation or between wide characters.
QStringList WrapTextLines(const QString &text, int columns);

// The locale whose numbers the language writes (separators, decimal mark);
// English's for a name outside the eight languages.
QLocale LanguageLocale(const QString &languageName);

// A text shown while the language `before` was loaded, put into the language
// `now`: every whole text of `before` in it (its "***" standing for any
// value, which stays) becomes the same text of `now`; what is no text (a
// callsign, a path, the blanks around a text) stays as it is. A text that was
// wrapped over lines is wrapped again to the width it had.
QString TranslateShownText(const QString &shown, const QStringList &before, const QStringList &now);

// The English language file as it is installed, for the given version.
QByteArray EnglishLanguageFileBytes(const QString &version);

// File name for a LanguageName ("" for a name outside the eight languages).
QString LanguageFileName(const QString &languageName);

// Loads the texts of AppState::settings.LanguageName. An empty name (a new
// station's) becomes "English" and loads without a message. A wrong version is
// reported and the texts are loaded anyway; a missing or damaged file is
// reported and English is loaded instead (LanguageName becomes "English");
// when the English file fails too, the built-in English texts are used.
void LoadLanguage(AppState &app);

// The pieces of the loader, for tests and for the settings window.
// Lines of a language file's bytes (split at CR; the LF stays at the head of
// the next line, in the part that is not read).
QStringList LanguageFileLines(const QByteArray &bytes);
// True when line 0 carries the version after the last "Talvo" and one
// character.
bool CheckLanguageVersion(const QStringList &fileLines, const QString &version);
// The text of one line: between its first and second "=", blanks trimmed.
// False when the line holds no "=".
bool LanguageLineText(const QString &line, QString *text);
// Stores texts 1..kLanguageTexts into the tables; returns the number read
// from the file before the first bad or missing line (kLanguageTexts when all
// were good). Texts after kFixedLanguageTexts that the file lacks are English.
int StoreLanguageTexts(AppState &app, const QStringList &fileLines);
