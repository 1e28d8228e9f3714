#pragma once
// The one owner of the program-wide values. main() creates one and hands it to
// the windows; tests create their own. No other globals hold program state.

#include "settingsrecord.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The program version of the caption and the language files' header line.
inline constexpr char kProgramVersion[] = "2.44";

class UploadProgressView;
class LanguageView;

class AppState {
public:
    AppState();

    // Folders. DataFolder is writable per-user data; ProgramFolder holds the
    // installed, read-only assets (languages, help, maps, sounds, skins).
    QString DataFolder;
    QString ProgramFolder;
    // The version the caption shows and language files are made for; the
    // build's own version is only what --version prints.
    QString ProgramVersion = QString::fromLatin1(kProgramVersion);
    // Display date format of trailers and captions ("MM/dd/yyyy  h:nn am/pm").
    QString DateTimeFormat = QStringLiteral("MM/dd/yyyy  h:mm ap");

    // Path of an asset: the user's copy in the data folder wins over the
    // installed one. relPath uses "/" separators ("Sounds/ok.wav").
    QString assetPath(const QString &relPath) const;
    // Join a name onto the data folder.
    QString dataPath(const QString &relPath) const;

    // Shared server (from Server.txt; empty when that file is missing).
    QString ServerFtpHost;
    QString ServerFtpUser;
    QString ServerFtpPassword;
    QString ServerUrl;

    SettingsRecord settings;

    // Flags shared by uploads, transmit buttons and the receive path.
    bool UploadFailed = false;
    bool RxBusy = false;

    // Language texts: LangText[1..178] (index 0 unused), the popup menus'
    // item arrays (MenuItems[1..17]) and the three small text lists.
    QStringList LangText;
    QVector<QStringList> MenuItems;
    QStringList MainTexts;
    QStringList LogTexts;
    QStringList TextPageTexts;

    int CurrentTab = 1;
    QString SelectedFile;   // picture handed to the viewer
    QString ViewerTitle;
    int VideoWidth = 0;
    int VideoHeight = 0;
    QByteArray DownloadData;

    // Monitors known to the window helpers (pixels, virtual desktop).
    QVector<QRect> Monitors;
    int MonitorCount() const { return int(Monitors.size()); }

    // Where the program's information box is shown. The main window points this
    // at its timed box; until then (and in tests) messages go to the log.
    std::function<void(const QString &prompt)> showInfoBox;
    void info(const QString &prompt) const;

    // The program that speaks texts in a child process (this program itself;
    // empty in tests, which then speak nothing).
    QString SpeechProgram;

    // The main window's transmit progress bar and Tx button, reported to by
    // UploadCurrentItem; null until the main window sets it.
    UploadProgressView *TxProgress = nullptr;
    // True while UploadCurrentItem runs: one upload at a time.
    bool UploadRunning = false;
    // The main window's captions and tab strip, refreshed by LoadLanguage;
    // null until the main window sets it.
    LanguageView *LanguageCaptions = nullptr;
};
