#pragma once
// The main window: the program's first window and the owner of everything
// that lives for the whole run (the control column, the picture area with its
// tab strip and seven pages, the status panel, the hidden lists, the five
// timers). Controls carry the names other subsystems use to reach them.
// Start-up and shut-down are in startup.cpp, page switching in pages.cpp.

#include "mainlayout.h"
#include "panes.h"
#include "ports.h"
#include "services/language.h"
#include "services/upload.h"
#include "widgets/infobox.h"
#include "widgets/textviewer.h"
#include "widgets/tooltip.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class AppState;
class AniPicture;
class Modem;
class ModemView;
class QComboBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QFrame;
class PopupMenus;
class SecretStore;
class TabStrip;
class Tooltip;
class UniButton;
class UniLabel;
class UniMsgBox;

class MainWindow : public QWidget,
                   public UploadProgressView,
                   public LanguageView {
    Q_OBJECT
public:
    // modem: the station's modem, owned by the caller (null: none, as in
    // tests; every modem step is then skipped). ports: the subsystems plugged
    // in so far; more can be set through ports() before Form_Load. The window
    // does not run start-up by itself: main() (or a test) calls Form_Load.
    explicit MainWindow(AppState &state, Modem *modem = nullptr, const Ports &ports = {},
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    AppState &state() { return m_state; }
    // The subsystems' ports (never null; an unset one does nothing).
    Ports &ports() { return m_ports; }

    // ---- start-up and shut-down
    void Form_Load();
    void Form_Unload();
    void LoadSettings();
    // The greeting's main-text item by the hour: before noon, from 12 to 17,
    // later. The operator's first name: up to and including the first blank.
    static int greetingItem(int hour);
    static QString firstName(const QString &operatorName);
    void SaveSettings();
    // The timed boxes block for this long (ms), their count-down line going
    // one down every timedBoxTickMs (the last step shortened to fit).
    int timedBoxMs = 10000;
    int timedBoxTickMs = 1000;
    // The sign-off stays this long (ms) before the program ends.
    int signOffMs = 3000;
    // Texts of the timed boxes shown so far (for the record and tests).
    QStringList timedBoxesShown;
    // Speech for the greeting and farewell (tests and machines without a
    // speech engine turn it off).
    bool speechAllowed = true;
    // Shut-down ends the program's event loop (tests keep it).
    bool quitOnUnload = true;
    // Whether shut-down has run (closing runs it once).
    bool unloaded() const { return m_unloaded; }
    // Removes what saves cut off by a kill left among the program's files in
    // the data folder and its picture and history folders (start-up); returns
    // the names removed.
    static QStringList RemoveStartLeftovers(const QString &dataFolder);

    // ---- public operations
    static QString Decrypt(const QString &name, qint32 key);
    bool SetLBTabStops(QListWidget *lb, const QVector<int> &tabStops);
    void FormLayout();
    void MoveTabs(int ind) override;
    void lblTab_Click(int index);
    // A received item is being shown: the TX, CQ/73 and gallery pages hide.
    void hidePagesForReception();
    void cmdRight_Click();
    void cmdLeft_Click();
    bool MoveToRecycleBin(const QString &fileSpec, bool noConfirm);
    void cmdSettings_Click();
    const mainlayout::Layout &layout() const { return m_layout; }

    // The settings menu (menu 1), the window's own.
    void MnuSettingsClick(int index);
    // True while the received picture is the one shown.
    bool rxPictureVisible() const;

    // ---- services other windows use
    // A box with the text and a count-down line under it that closes itself
    // after timedBoxMs.
    // Boxes asked for while one is up follow it, one at a time; the caller
    // goes on at once.
    // `ms`: how long this box stays (timedBoxMs when not given).
    void showTimedBox(const QString &text, int ms = -1);
    // The same as a step of a flow, which goes on when the box has closed.
    flow::Task<void> showTimedBoxAndWait(QString text);
    // The start-up's and the shut-down's flows have ended.
    bool startingUp() const { return m_startingUp; }
    bool shutDownDone() const { return m_shutDown; }
    // The timed box's text when the station settings are incomplete.
    QString settingsMissingText() const;
    // The button skins (a replaced "Button image.bmp") and the colours of the
    // settings, applied again after the settings change.
    void applySkins();
    void applyColours();
    // While a window that must be finished first is open (the settings, an
    // editor), closing the main window is refused: the window sets this with
    // its reason shown to the operator, and clears it when it goes.
    void setCloseBlocked(bool blocked, const QString &reason = QString());
    bool closeBlocked() const { return m_closeBlocked; }

    // ---- UploadProgressView (the current-item upload reports here)
    void setUploadScale(qint64 totalBytes) override;
    void setUploadFilled(qint64 bytes) override;
    void enableTx() override;

    // ---- LanguageView (the language loader sets these captions)
    void setLanguageCaptions(const QString &settings, const QString &loadPicture, const QStringList &tabs,
                             const QString &imageFrom) override;

    // ---- program-wide services the window owns
    // The popup menus; subsystems register their menus' rows in tables().
    PopupMenus *popupMenus() const { return m_menus.get(); }
    Tooltip *tooltip() const { return m_tooltip; }
    UniMsgBox *infoBox() const { return m_infoBox; }
    QString helpFilePath() const;
    // Opens a file or address with the desktop (no shell); replaceable in
    // tests. False when the desktop has no program for it.
    std::function<bool(const QString &path)> openDocument;
    // The manual: with the desktop's program for text files, else in the
    // program's own read-only window (null until it was needed).
    void showHelp();
    TextViewer *helpViewer() const { return m_helpViewer; }

    // ---- the panes the window is composed of (each owns its controls)
    const Panes &panes() const { return m_panes; }

    // ---- the window's own controls
    UniButton *cmdLeft = nullptr, *cmdRight = nullptr;
    SkinButton settingsButton;          // picSettings (imgSettings + cmdSettings)
    QWidget *picPics = nullptr;
    QWidget *linCaption = nullptr;   // the grey line between "de" and the caption
    TabStrip *picTabstrip = nullptr;
    // the hosts of the pages other subsystems show (galleries, Digi-Sites)
    QWidget *picLastRx = nullptr, *picLastTx = nullptr, *picDS = nullptr;
    Modem *modem = nullptr;

    // ---- hidden lists and work labels
    QListWidget *lstOldRx = nullptr, *lstUpdate = nullptr, *lstTemp = nullptr, *lstViewList = nullptr;
    QLabel *img404 = nullptr, *imgMp4 = nullptr, *imgVideo = nullptr, *imgSize = nullptr;
    // work pictures (sized to their picture, never shown)
    QLabel *picRotate0 = nullptr, *picGetSize = nullptr, *picInv = nullptr, *picToInv = nullptr,
           *picFromInv = nullptr, *picCkNew = nullptr;
    QLabel *lblUrl = nullptr, *lblDragImage = nullptr, *lblLastCall = nullptr, *lblLastTime = nullptr,
           *lblLastSNR = nullptr;

    // ---- timers (the receive and RX-OK timers are the station link's, the
    // status panel's is its own)
    QTimer *Timer4 = nullptr;
    int timer4Ticks = 0;

    int LayoutWidth = 0, LayoutHeight = 0;

    // The status panel with a text, centred over the picture area at the top
    // of the receive pane (the closing notice and the sign-off use it).
    void showStatus(const QString &text, double points);

signals:
    void startUpEnded();
    void shutDownEnded();

protected:
    void closeEvent(QCloseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildControls();
    void registerMenus();
    void applyFrameFonts(double s);
    void showPage(int index);
    void Timer4_Timer();
    void fillFrequencies();
    void fillLists();
    flow::Task<void> speakAndWait(QString text);
    flow::Task<void> startUp();
    flow::Task<void> showTxClip(QString txItem);
    quint64 m_txClipSerial = 0;
    flow::Task<void> shutDown();
    flow::Task<void> timedBoxTurns();
    flow::Task<void> timedBox(QString text, int ms);
    struct TimedBoxTurn {
        QString text;
        std::function<void()> closed;
        int ms = -1;
    };
    std::deque<TimedBoxTurn> m_timedBoxes;
    bool m_timedBoxTurns = false;
    bool m_startingUp = false;
    bool m_shutDown = false;

    AppState &m_state;
    Ports m_ports;
    Panes m_panes;
    std::unique_ptr<VideoPort> m_ownVideo;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<PopupMenus> m_menus;
    QPointer<Tooltip> m_tooltip;
    QPointer<UniMsgBox> m_infoBox;
    QPointer<TextViewer> m_helpViewer;
    mainlayout::Layout m_layout;
    bool m_loaded = false;
    QString m_stopCaption; // line 11 of the language the transmit buttons show
    bool m_unloaded = false;
    bool m_closeBlocked = false;
    QString m_closeBlockedReason;
    qint64 m_uploadScale = 1;
};
