/*
 * Supplies default bodies for the operations the main window calls on its subsystems, so a call
 * has no effect until a subclass overrides it. The two video operations differ: they pass straight
 * to VideoPlayer, and starting a clip needs the window pointer to be set first.
 */
#include "seams.h"

#include "mainwindow.h"
#include "widgets/videoplayer.h"

// Empty until the subsystems that own these operations are built (the video
// player, which exists, apart).

void MainWindowSeams::ListOnAir() {}
void MainWindowSeams::UploadChangeMarker(bool) {}
void MainWindowSeams::CheckNewVersion() {}
void MainWindowSeams::ShowBlockList() {}
void MainWindowSeams::mnuSortClick(int) {}
void MainWindowSeams::mnuMapsClick(int) {}
void MainWindowSeams::closeRxSmall() {}
void MainWindowSeams::Timer1_Timer() {}
void MainWindowSeams::Timer3_Timer() {}
void MainWindowSeams::Timer5_Timer() {}

void MainWindowSeams::loadLastRx() {}
void MainWindowSeams::BuildStationIdPicture() {}
void MainWindowSeams::cmdCQs_Click(int) {}
void MainWindowSeams::MnuRxMenuClick(int, const QString &) {}
void MainWindowSeams::mnuTxOptionsClick(int, const QString &) {}
void MainWindowSeams::mnuRotateRx(int) {}
void MainWindowSeams::mnuRotateTx(int) {}
void MainWindowSeams::mnuSelToTXClick(int) {}
void MainWindowSeams::mnuCreateNewCQClick(int) {}
void MainWindowSeams::mnuDeleteCQ73Click(int) {}
void MainWindowSeams::showDropTarget() {}
void MainWindowSeams::placeDropTarget(const QRect &) {}
void MainWindowSeams::hideDropTarget() {}

void MainWindowSeams::showSetup() {}
void MainWindowSeams::showCredits() {}

void MainWindowSeams::showRx30(QWidget *) {}
void MainWindowSeams::closeRx30() {}
void MainWindowSeams::showTx30(QWidget *) {}
void MainWindowSeams::closeTx30() {}
void MainWindowSeams::showLog() {}

void MainWindowSeams::showDS(QWidget *) {}
void MainWindowSeams::closeDS() {}

// The video player is there already: the panes and pages use it as it is.
void MainWindowSeams::startVideo(const QString &path, int source)
{
    // The player is given the window's state, so without a window nothing can be started and the
    // call returns quietly.
    if (!window)
        return;
    PlayerHooks hooks;
    hooks.mainWindow = window;
    VideoPlayer::startup(window->state(), path, source, hooks);
}
// Needs no window, unlike startVideo(), and so can be called before the pointer is set.
void MainWindowSeams::closeVideoPlayer() { VideoPlayer::closePlayer(); }

