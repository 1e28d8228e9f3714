#pragma once
// Operations of subsystems that are built after the main window: the station
// link, the picture and message panes, the settings window, the galleries and
// log, the Digi-Sites boards, the video player and the drop target. The main window calls them by these names; until their subsystems
// fill them in, the bodies in seams.cpp do nothing (or report "not there").
// A subsystem fills them by overriding them in a subclass handed to the
// main window, or by giving the bodies in seams.cpp.

#include <QRect>
#include <QString>

class MainWindow;
class QWidget;

class MainWindowSeams {
public:
    virtual ~MainWindowSeams() = default;
    MainWindow *window = nullptr; // set by the main window

    // Station link.
    virtual void ListOnAir();
    virtual void UploadChangeMarker(bool running);
    virtual void CheckNewVersion();
    virtual void ShowBlockList();
    virtual void mnuSortClick(int index);
    virtual void mnuMapsClick(int index);
    virtual void closeRxSmall();            // frmRxSmall, when it is open
    virtual void Timer1_Timer();            // end of the receive busy state
    virtual void Timer3_Timer();            // second look-up of a callsign
    virtual void Timer5_Timer();            // RX-OK report poll rounds

    // Picture and message panes.
    virtual void loadLastRx();
    virtual void BuildStationIdPicture();
    virtual void cmdCQs_Click(int index);
    virtual void MnuRxMenuClick(int index, const QString &caption);
    virtual void mnuTxOptionsClick(int index, const QString &caption);
    virtual void mnuRotateRx(int index);
    virtual void mnuRotateTx(int index);
    virtual void mnuSelToTXClick(int slot);
    virtual void mnuCreateNewCQClick(int index);
    virtual void mnuDeleteCQ73Click(int slot);
    // The drop target over the picture area (frmDropHere).
    virtual void showDropTarget();
    virtual void placeDropTarget(const QRect &inPicPics);
    virtual void hideDropTarget();

    // Settings window and credits.
    virtual void showSetup();
    virtual void showCredits();

    // History and log: the gallery windows fill their panes.
    virtual void showRx30(QWidget *pane);
    virtual void closeRx30();
    virtual void showTx30(QWidget *pane);
    virtual void closeTx30();
    virtual void showLog();

    // Digi-Sites board.
    virtual void showDS(QWidget *pane);
    virtual void closeDS();

    // Video player (built): starts on a file and leaves VideoCapture.bmp in
    // the data folder; closing stops only the program's own playback.
    virtual void startVideo(const QString &path, int source);
    virtual void closeVideoPlayer();
};
