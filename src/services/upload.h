#pragma once
// The upload of the current item to the station's own web space.
#include "flow.h"

#include <QString>
#include <QtGlobal>

class AppState;

// What the upload shows on the main window: the transmit progress bar (its
// track counts bytes) and the transmit button. The main window implements it
// and sets AppState::TxProgress; without one the upload shows nothing.
class UploadProgressView {
public:
    virtual ~UploadProgressView() = default;
    // The track's scale: the file's size in bytes.
    virtual void setUploadScale(qint64 totalBytes) = 0;
    // The filled part, in bytes of the scale (0 empties the bar).
    virtual void setUploadFilled(qint64 bytes) = 0;
    // Enables the transmit button (cmdTx).
    virtual void enableTx() = 0;
};

// Copies the file to imgTxTemp in the data folder and uploads that copy by FTP
// to the TX image server as Talvo/image1 (below the login's start folder),
// replacing the old one only once the new one is there whole. Sets AppState::UploadFailed on any
// failure (never clears it); callers clear it before and test it after. Only
// one upload runs at a time: a call made while one is running is refused
// with UploadFailed set. A step of a flow (flow.h).
flow::Task<void> UploadCurrentItem(AppState &app, QString path);

// An upload that a cancel cut (the program closing) leaves its part file on
// the web space: this removes it, with a session of its own.
flow::Task<void> RemoveCutUpload(AppState &app);
