#pragma once
// The interface texts of the chosen language: kLanguageTexts texts taken by position
// from "Languages/Talvo_<Language>.Language" (UTF-16LE with byte-order mark,
// a header line with the program version, then one "key=text" line each).

#include <QByteArray>
#include <QString>
#include <QStringList>

class AppState;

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
constexpr int kLanguageTexts = 184;
// Texts of the item histories' writers: a received item (or a text message's
// copy), its archive copy, a sent item that could not be written (a full disk).
constexpr int kTextReceivedNotStored = 182;
constexpr int kTextArchiveNotStored = 183;
constexpr int kTextSentNotStored = 184;
extern const LanguageLine kEnglishLines[kLanguageTexts];

// The English language file as it is installed, for the given version.
QByteArray EnglishLanguageFileBytes(const QString &version);

// File name for a LanguageName ("" for a name outside the eight languages).
QString LanguageFileName(const QString &languageName);

// Loads the texts of AppState::settings.LanguageName. A wrong version is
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
