#pragma once
// The station link inside the main window: the modem's events, the transmit
// buttons, the frequency list, the on-air and RX-OK lists, the reception with
// its status panel, the block-list panel, the small received-picture window
// and the picture panes' refresh and send to TX. The window-free work is done
// by Transmitter, Receiver and the list classes; this class is their window.
// main() creates it with the modem, plugs it into the main window's link port
// and calls attach(), which connects the controls and the modem.

#include "blocklist.h"
#include "services/currentitem.h"
#include "mainwindow/panes.h"
#include "mainwindow/ports.h"
#include "onairlist.h"
#include "receiver.h"
#include "rxoklist.h"
#include "rxsmall.h"
#include "transmitter.h"
#include "widgets/viewer.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class AppState;
class MainWindow;
class Modem;
class QTimer;
class QImage;
class QRectF;
class QLabel;

namespace stationlink {

class ModemPort;
class RxSmallWindow;

class StationLink : public QObject,
                    public LinkPort,
                    public TransmitView,
                    public ReceptionView {
    Q_OBJECT
public:
    // `modem` may be null (no modem: every modem step is skipped).
    StationLink(AppState &app, Modem *modem);
    ~StationLink() override;

    // Connects the window's controls and the modem, and registers the link's
    // menu rows. Call once, before the window's Form_Load.
    void attach(MainWindow &window);

    Transmitter &transmitter() { return *m_tx; }
    Receiver &receiver() { return *m_rx; }
    OnAirList &onAir() { return m_onAir; }
    RxOkList &rxOk() { return m_rxOk; }
    BlockList &blocks() { return m_blocks; }
    ServerItem &serverItem() { return m_server; }
    RxSmallWindow *smallWindow() const { return m_small; }

    // ---- send to TX (the three entry points)
    void cmdLoadPic_Click();
    void RxPictureToTx();
    void DragDrop(const QString &fnPath);
    // The Text page's send button, with the message font of the Text page.
    void cmdTxText_Click();

    // ---- the picture area: the drop zone's presses and the picture menus
    void pictureAreaPressed(Qt::MouseButton button, const QPoint &globalPos);
    void MnuRxMenuClick(int index);
    void mnuTxOptionsClick(int index);
    void mnuRotateRx(int index);   // 0, 1, 2: 90, 180, 270 degrees clockwise
    void mnuRotateTx(int index);
    void CopyRxPictureToClipboard();
    void SaveRxPictureAs();
    // The save dialog of a copy (proposed name, filter); replaceable in tests
    // (empty: cancelled).
    std::function<QString(const QString &name, const QString &filter)> saveCopyDialog;
    // What every opening of the picture viewer starts from (tests set the
    // pointer and keep it still).
    ViewerHooks viewerHooks;

    // ---- the on-air list under the pointer and the station preview
    void lstOnAir_MouseDown(Qt::MouseButton button, const QPoint &globalPos, int row);
    void lstOnAir_MouseMove(int row, const QPoint &inList);
    void PreviewStationPicture(const QString &folder);

    // ---- new version and the Digi-Sites list (last step of start-up)
    void CheckNewVersion() override;
    void UpdateDigiSitesList();

    // ---- block-list panel
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdClose_Click();

    // The load button's Open dialog; replaceable in tests (empty: cancelled).
    std::function<QString()> openPictureDialog;
    // The upload-failure box stays this long unless closed (ms).
    int failureBoxMs = 15000;
    // Texts of the failure boxes shown so far.
    QStringList failureBoxesShown;
    // Speech of received messages (tests turn it off).
    bool speechAllowed = true;

    // The rows the map of the confirming stations shows: the RX-OK list's,
    // or, while a poll has emptied the list to read it anew, the rows it
    // showed when the operator opened its menu (until rows are listed
    // again), so that the menu's map row never falls into an empty list.
    QStringList rxOkMapRows() const;

    // ---- LinkPort
    void ListOnAir() override;
    void UploadChangeMarker(bool running) override;
    flow::Task<void> SendShutDownMarker() override;
    void ShowBlockList() override;
    void closeRxSmall() override;
    void loadLastRx() override;

    // The on-air list's sort menu (8).
    void mnuSortClick(int index);
    // The receive busy state's end (Timer1, 10 s), the second look-up of a
    // callsign (Timer3, 6 s) and the RX-OK report poll rounds (Timer5, 4 s).
    void Timer1_Timer();
    void Timer3_Timer();
    void Timer5_Timer();
    QTimer *Timer1 = nullptr, *Timer3 = nullptr, *Timer5 = nullptr;

    // ---- TransmitView
    void setButtonCaption(Button b, const QString &caption) override;
    void setTransmitBusy(bool busy) override;
    void enableLoad() override;
    void setTxProgress(int scale, int width) override;
    void setUploadNotice(const QString &text, bool green) override;
    void setScaleLabel(const QString &text) override;
    void setDialScale(bool lowerSideband, qint32 rfFrequencyHz) override;
    void rxOkListChanged() override;
    void setRxOkLabel(const QString &text) override;
    void startRxOkPoll() override;
    flow::Task<void> listOnAir() override;
    void showPage(int page) override;
    void showUploadFailure() override;
    flow::Task<void> pause(int ms) override;

    // ---- ReceptionView
    void startBusyTimer() override;
    void startStatusTimer() override;
    void startLookupTimer() override;
    void advanceTxProgress() override;
    void idleTxProgress() override;
    void clearTxProgress() override;
    void setCallLabel(const QString &text, bool blocked) override;
    void showStatus(const QString &text, bool red) override;
    void hideStatus() override;
    void setStatusProgress(qint64 done, qint64 total) override;
    void playSound(const QString &fileName) override;
    void resetModem() override;
    void resetCarrier() override;
    void showTextMessage(const QString &callsign, const TextReception &text) override;
    flow::Task<void> speak(QString message) override;
    flow::Task<ShownItem> showItem(QString itemPath, QString kind) override;
    void showReceivedCaptions(const QString &senderLine, const QString &caption) override;
    bool moveToTrash(const QString &path) override;
    void archiveChanged() override;

private:
    OnAirList::Inputs onAirInputs() const;
    void showOnAirRows();
    void sendToTx(const QString &path, int entry);
    flow::Task<void> sendToTxFlow(QString path, int entry);
    flow::Task<void> showLastRx();
    void placePicture(QWidget *pane, QWidget *surface, const QRectF &fit);
    void syncBlocksFromList();
    void layoutBlockPanel();
    QString lang(int k) const;
    void startVideo(const QString &path, int source);
    flow::Task<VideoStart> playVideo(QString path, int source);
    void registerMenus();
    void registerPictureMenus();
    bool rxPaneShown() const;
    bool txPaneShown() const;
    void showDropTarget();
    void openViewer();
    void openItem(const QString &path);
    flow::Task<void> showAndUploadTxPicture(QImage picture, QSize fullSize, QString path, QString caption);
    flow::Task<void> openPicture(QString path);
    flow::Task<void> previewStation(QString folder);
    flow::Task<void> checkNewVersion();
    flow::Task<void> updateDigiSitesList();
    flow::Task<void> publishShown(QString file, PublishPanel panel);
    flow::Task<void> copyRxPicture();
    flow::Task<void> saveRxPicture();
    flow::Task<void> rotateRx(int index);
    flow::Task<void> rotateTx(int index, QString item);
    // The box the TX pane's picture is decoded into.
    QSize txPictureBox() const;
    flow::Task<void> pasteAsTxItem();
    flow::Task<void> restoreOriginal();

    AppState &m_app;
    // The window the link works in and the panes it shows things in (set by
    // attach). The link uses the panes' setters and signals and, of the
    // window, only its operations (page switch, popup menus, ports).
    MainWindow *m_window = nullptr;
    Panes m_panes;
    Modem *m_modem;
    std::unique_ptr<ModemPort> m_port;
    OnAirList m_onAir;
    RxOkList m_rxOk;
    RxOkPoll m_poll;
    ServerItem m_server;
    BlockList m_blocks;
    std::unique_ptr<Receiver> m_rx;
    std::unique_ptr<Transmitter> m_tx;
    QPointer<RxSmallWindow> m_small;
    int m_progressScale = 110;
    int m_progressWidth = 0;
    bool m_attached = false;
    quint64 m_shownSerial = 0;   // the received items shown so far
    bool m_previewing = false;
    QStringList m_rxOkChosen;   // the RX-OK rows when the list's menu was opened
};

} // namespace stationlink
