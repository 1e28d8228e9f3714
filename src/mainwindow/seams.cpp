#include "seams.h"

// Empty until the subsystems that own these operations are built.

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

void MainWindowSeams::startVideo(const QString &, int) {}
void MainWindowSeams::closeVideoPlayer() {}

void MainWindowSeams::applyModemDefaults() {}
void MainWindowSeams::setModemTxLevel(int) {}
void MainWindowSeams::setModemMode(const QString &) {}
void MainWindowSeams::setModemPttPort(const QString &) {}
QString MainWindowSeams::modemPttPort(const QString &fallback) { return fallback; }
void MainWindowSeams::setModemSoundDevice(const QString &) {}
void MainWindowSeams::setViewDial(bool, qint64) {}
QWidget *MainWindowSeams::createModemView(QWidget *) { return nullptr; }
