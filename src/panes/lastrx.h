#pragma once
// The received-picture pane's refresh without the window: what to show for
// the newest received item, where, and with which captions.

#include "panetext.h"
#include "services/picturerefusal.h"
#include "services/flow.h"

#include <QImage>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

class AppState;

namespace panes {

struct LastRxPane {
    QString kind;          // file kind of Last30Rx/image1
    QString itemPath;      // the file shown: image1, Temp.jpg or the video still
    bool animated = false; // a GIF: played by the animated-picture control
    bool video = false;
    QImage picture;        // the still (first frame of a GIF), fitted into the box asked for
    int width = 0;         // the picture's own size, whatever size it was decoded at
    int height = 0;
    QRectF fit;            // in the pane's 685 x 514 units; empty when no picture
    QString caption;       // "  S/N=..dB    date   W x H pixels    size"; empty when refused
    QString senderLine;    // "de " + callsign from the trailer
    // Why a picture item is not shown, naming its sender (RefusedItemText);
    // empty when it is shown.
    QString refusalText;
};

// The refusal of the received item `path` (a history file): the picture
// named by its sender, as its trailer gives it (by the file's name when it
// has none), and why; empty for a refusal not told.
QString RefusedItemText(const AppState &app, const QString &path, const PictureRefusal &refusal);

// `playVideo` plays a video item and returns the still it leaves
// (VideoCapture.bmp); without it a video shows no still. The picture is
// decoded by the picture service, fitted into `box`, on a picture thread: a
// step of a flow (flow.h).
flow::Task<LastRxPane> LoadLastRxAsync(const AppState &app, std::function<QString(const QString &)> playVideo = {},
                                       QLocale locale = QLocale(), QSize box = kPanePictureBox);


} // namespace panes
