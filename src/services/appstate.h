#pragma once
// The one owner of the program-wide values. main() creates one and hands it to
// the windows; tests create their own. No other globals hold program state.

#include "settingsrecord.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// The program version of the caption and the language files' header line.
inline constexpr char kProgramVersion[] = "2.44";

class QSettings;
class QTranslator;
class UploadProgressView;
class LanguageView;
class FtpTlsRecord;
class UploadQueue;
namespace net {
class FtpTlsMemory;
}

class AppState : public QObject {
    Q_OBJECT
public:
    AppState();
    ~AppState() override;

    // Folders. DataFolder is writable per-user data; ProgramFolder holds the
    // installed, read-only assets (languages, help, maps, sounds, skins).
    QString DataFolder;
    QString ProgramFolder;
    // True when the data folder was chosen (--data-dir, TALVO_DATA_DIR): two
    // stations may then run on one machine, and the windows' places are kept
    // in that folder (placeStore).
    bool DataFolderChosen = false;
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
    // Where the log and map windows keep their places: the program's
    // per-user settings, or Talvo.conf in a chosen data folder.
    std::unique_ptr<QSettings> placeStore() const;

    // Shared server (from Server.txt; empty when that file is missing).
    QString ServerFtpHost;
    QString ServerFtpUser;
    QString ServerFtpPassword;
    QString ServerUrl;

    SettingsRecord settings;

    // Flags shared by uploads, transmit buttons and the receive path.
    bool RxBusy = false;

    // ---- values that more than one subsystem reads or writes. Each has one
    // home here; a setter that changes it emits its signal, and windows that
    // show it follow the signal.

    // The last upload of the current item failed.
    bool uploadFailed() const { return m_uploadFailed; }
    // A cancelled upload left its part file on the web space.
    bool cutUploadLeft() const { return m_cutUploadLeft; }
    void setCutUploadLeft(bool left) { m_cutUploadLeft = left; }
    void setUploadFailed(bool failed);
    // True while an upload holds the program's one upload slot (the current
    // item's, a Digi-Sites publish): Tx, CQ/73 and a text's Transmit wait.
    // Uploads take it through UploadTurn (services/uploadqueue.h).
    bool uploadRunning() const { return m_uploadRunning; }
    void setUploadRunning(bool running);
    // The uploads the program starts by itself, waiting for the slot.
    UploadQueue &uploadQueue() const { return *m_uploadQueue; }
    // True while a new current item is being prepared (a load, a drop, a
    // hand-over, a paste or turn of the TX picture: from the start of its
    // decode or video start-up to the end of its upload) or an upload holds
    // the upload slot. Every press that would send or replace the current
    // item waits for its end, and the buttons that start one are disabled.
    bool itemBusy() const { return m_uploadRunning || m_itemPreparing > 0; }
    // Told the operator why, and true, while the item is busy: that an
    // upload still runs (kTextUploadStillRunning), or that the item is still
    // being prepared (kTextItemStillPreparing).
    bool refuseWhileItemBusy() const;
    // The modem's mode for the chosen frequency ("GMSK", "FSK-W"; empty until
    // a frequency is chosen).
    QString modemMode() const { return m_modemMode; }
    void setModemMode(const QString &mode);
    // The CQ/73 button sends CQ (true) or 73's; its caption follows.
    bool cqMode() const { return m_cqMode; }
    QString cqCaption() const { return m_cqMode ? QStringLiteral("CQ Talvo") : QStringLiteral("73's"); }
    void setCqMode(bool cq);
    // The tune tone runs (its CW identification follows when it ends).
    bool tuneActive() const { return m_tuneActive; }
    void setTuneActive(bool active);
    // The TX item's file name (the text after the last separator of its path).
    QString txItemName() const { return m_txItemName; }
    void setTxItemName(const QString &name);
    // The item shown in the RX pane and the item loaded to send (their paths).
    QString rxItemPath() const { return m_rxItemPath; }
    void setRxItemPath(const QString &path);
    QString txItemPath() const { return m_txItemPath; }
    void setTxItemPath(const QString &path);
    // The signal report of the receiver ("S/N=12dB"), as the status strip
    // shows it; "snr" before the modem's first report.
    QString signalReport() const { return m_signalReport; }
    void setSignalReport(const QString &report);
    // The Digi-Sites rows (DigiSites.lst, one row per site), the boxes
    // (DigiSitesBoxes.lst) and the users on air (TalvoUsers.lst).
    QStringList digiSitesRows() const { return m_digiSitesRows; }
    void setDigiSitesRows(const QStringList &rows);
    QStringList digiSitesBoxes() const { return m_digiSitesBoxes; }
    void setDigiSitesBoxes(const QStringList &rows);
    QStringList users() const { return m_users; }
    void setUsers(const QStringList &rows);

    // Language texts: LangText[1..kLanguageTexts] (index 0 unused), the popup menus'
    // item arrays (MenuItems[1..17]) and the three small text lists.
    QStringList LangText;
    QVector<QStringList> MenuItems;
    QStringList MainTexts;
    QStringList LogTexts;
    QStringList TextPageTexts;

    int CurrentTab = 1;
    // The picture editor's mode (true crop, false colour adjustment), set by
    // the TX picture menu before it opens the editor.
    bool EditCropMode = true;
    // The language column of the overlay editor's saved-text list.
    int TextLanguageIndex = 0;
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
    // Where a notice of the network layer goes (a login in clear text, a
    // refused one): the main window points this at its status panel; until
    // then (and in tests) notices go to the log.
    std::function<void(const QString &text, bool red)> showStatusNotice;
    void statusNotice(const QString &text, bool red) const;

    // What the FTP logins know of the servers' TLS; every login of the
    // program passes it (net::FtpLogin::tls).
    net::FtpTlsMemory *ftpTls() const;

    // The program that speaks texts in a child process (this program itself;
    // empty in tests, which then speak nothing).
    QString SpeechProgram;

    // The main window's transmit progress bar and Tx button, reported to by
    // UploadCurrentItem; null until the main window sets it.
    UploadProgressView *TxProgress = nullptr;
    // The main window's captions and tab strip, refreshed by LoadLanguage;
    // null until the main window sets it.
    LanguageView *LanguageCaptions = nullptr;
    // Qt's own texts (the standard buttons' Yes, No, Ok, Cancel) in the
    // chosen language, installed by LoadLanguage; null in English.
    std::unique_ptr<QTranslator> QtTexts;

signals:
    void uploadFailedChanged(bool failed);
    void uploadRunningChanged(bool running);
    void itemBusyChanged(bool busy);
    void modemModeChanged(const QString &mode);
    void cqModeChanged(bool cq);
    void tuneActiveChanged(bool active);
    void txItemNameChanged(const QString &name);
    void rxItemPathChanged(const QString &path);
    void txItemPathChanged(const QString &path);
    void signalReportChanged(const QString &report);
    void digiSitesRowsChanged(const QStringList &rows);
    void digiSitesBoxesChanged(const QStringList &rows);
    void usersChanged(const QStringList &rows);
    // LoadLanguage has stored the texts of a language: captions put
    // together from a text and a value are made anew.
    void languageLoaded();

private:
    std::unique_ptr<FtpTlsRecord> m_ftpTls;
    std::unique_ptr<UploadQueue> m_uploadQueue;
    bool m_uploadFailed = false;
    bool m_cutUploadLeft = false;
    bool m_uploadRunning = false;
    int m_itemPreparing = 0;   // preparations under way (flows may end in any order)
    friend class PreparingItem;
    QString m_modemMode;
    bool m_cqMode = true;
    bool m_tuneActive = false;
    QString m_txItemName;
    QString m_rxItemPath;
    QString m_txItemPath;
    QString m_signalReport = QStringLiteral("snr");
    QStringList m_digiSitesRows;
    QStringList m_digiSitesBoxes;
    QStringList m_users;
};

// Marks the current item as being prepared for as long as it lives. Made
// after the press was checked with refuseWhileItemBusy(), so one preparation
// runs at a time.
class PreparingItem {
public:
    explicit PreparingItem(AppState &app);
    ~PreparingItem();
    PreparingItem(const PreparingItem &) = delete;
    PreparingItem &operator=(const PreparingItem &) = delete;

private:
    AppState &m_app;
};
