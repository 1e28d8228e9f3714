#pragma once
// The main window's ports: one small interface per subsystem that plugs into
// the window. The window calls these operations by name and knows nothing
// else of the subsystems; every operation does nothing until a subsystem
// overrides it. main() creates each subsystem and sets its pointer in the
// window's Ports (one line each); tests set their own. A port never needs the
// main window's members: what a subsystem shows goes into the pane it is given
// or into its own window.

#include "services/flow.h"
#include "widgets/videoplayer.h"

#include <QRect>
#include <QString>

class QWidget;

// The station link: the on-air list, the marker of a running session, the
// last received item in the RX pane, and the small received-picture window.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual void ListOnAir() {}
    virtual void UploadChangeMarker(bool running) {}
    // The shut-down's marker, sent at once (the running transfers were
    // cancelled), with what a cut upload left on the web space removed: a
    // step of the shut-down's flow.
    virtual flow::Task<void> SendShutDownMarker() { co_return; }
    virtual void CheckNewVersion() {}
    virtual void ShowBlockList() {}
    virtual void loadLastRx() {}
    virtual void closeRxSmall() {}          // frmRxSmall, when it is open
};

// The picture panes' own windows and pictures: the drop target over the
// picture area (frmDropHere), the CQ/73 page's slots and the station picture.
class PanesPort {
public:
    virtual ~PanesPort() = default;
    virtual void showDropTarget() {}
    virtual void placeDropTarget(const QRect &inPicPics) {}
    virtual void hideDropTarget() {}
    // The CQ/73 page shows the CQ (0) or the 73's (1) slots.
    virtual void cmdCQs_Click(int index) {}
    // A step of the start-up's flow.
    virtual flow::Task<void> BuildStationIdPicture() { co_return; }
};

// The settings window and the credits.
class SettingsPort {
public:
    virtual ~SettingsPort() = default;
    virtual void showSetup() {}
    virtual void showCredits() {}
};

// Image preparation: the overlay editor (Form3) and the crop and colour
// editor (frmEdit), each opened on a picture file.
class ImagePrepPort {
public:
    virtual ~ImagePrepPort() = default;
    virtual void showOverlayEditor(const QString &picturePath) {}
    virtual void loadPic(const QString &picturePath) {}
};

// The galleries of the last 30 received and sent items (pages 5 and 6) and
// the log. The pages are shown in the pane the window gives them and closed
// whenever another page is chosen.
class GalleryPort {
public:
    virtual ~GalleryPort() = default;
    virtual void showRx30(QWidget *pane) {}
    virtual void closeRx30() {}
    virtual void showTx30(QWidget *pane) {}
    virtual void closeTx30() {}
    virtual void showLog() {}
    virtual void closeLog() {}
    // The received-items history or archive gained or lost an item.
    virtual void archiveChanged() {}
};

// The Digi-Sites boards (page 7).
class DigiSitesPort {
public:
    virtual ~DigiSitesPort() = default;
    virtual void showDS(QWidget *pane) {}
    virtual void closeDS() {}
};

// The map of the stations that confirmed a reception.
class MapPort {
public:
    virtual ~MapPort() = default;
    virtual void showMap(int kind) {}
    virtual void closeMap() {}
};

// The video player (built in the widgets): starts on a file and leaves
// VideoCapture.bmp in the data folder; closing stops only the program's own
// playback. The window's default plays through the widgets' player.
class VideoPort {
public:
    virtual ~VideoPort() = default;
    // Plays the clip; its size and still follow.
    virtual void startVideo(const QString &path, int source) {}
    // The same as a step of a flow, which goes on once the clip's size and
    // still are judged (VideoCapture.bmp written).
    virtual flow::Task<VideoStart> playVideo(QString path, int source) { co_return VideoStart{}; }
    virtual void closeVideoPlayer() {}
};

namespace ports {
// The do-nothing instance of a port.
template <class Port>
Port &none()
{
    static Port p;
    return p;
}
} // namespace ports

// Every port of the main window. A pointer is never null: an unset port is
// its do-nothing instance.
struct Ports {
    LinkPort *link = &ports::none<LinkPort>();
    PanesPort *panes = &ports::none<PanesPort>();
    SettingsPort *settings = &ports::none<SettingsPort>();
    ImagePrepPort *imagePrep = &ports::none<ImagePrepPort>();
    GalleryPort *gallery = &ports::none<GalleryPort>();
    DigiSitesPort *digiSites = &ports::none<DigiSitesPort>();
    MapPort *map = &ports::none<MapPort>();
    VideoPort *video = nullptr; // null: the widgets' video player
};
