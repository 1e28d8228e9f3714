#pragma once
// Publishing to the station's Digi-Sites folder: the last 30 pictures as
// image1 (newest) to image30 beside the change marker checknew.jpg, whose
// width tells readers whether the program runs (1) or has stopped (2).

#include "services/flow.h"
#include "services/net.h"

class AppState;
class QObject;

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

namespace stationlink {

// The folder with exactly one "/" at its end, absolute from the login folder.
QString DigiSitesFolderPath(const QString &folder);

// The change marker: a plain box 1 pixel wide while running, 2 after shut-down,
// `height` (1..80) pixels high.
QImage ChangeMarkerImage(bool running, int height);
int RandomMarkerHeight();
// JPEG of quality 100.
QByteArray ChangeMarkerJpeg(bool running, int height);

// Publishes `file` as the new image1 over an open session: creates the folder
// (an existing one is fine), sends the file under a part name and names it,
// once whole, by the pictures it will push up; shifts image1..image29 one
// number up (image30 goes), renames the new picture to image1 and replaces
// checknew.jpg with `markerJpeg` last, so a reader that reacts to the marker
// finds the new picture. A transfer that fails leaves the folder as it was;
// a publish that fails or is cut off after the transfer (the program killed,
// the line lost) stops at that step and is completed by the next one before
// it sends its own picture, so neither picture nor an older one is lost.
// `step` runs after each step on the server, `progress` gets the bytes
// written and the total. True when image1 is there whole and the rotation
// complete. Steps of a flow (flow.h).
flow::Task<bool> PublishPicture(net::FtpSession &ftp, QString folder, QString file, QByteArray markerJpeg,
                                std::function<void()> step = {}, std::function<void(qint64, qint64)> progress = {});

// Replaces only the change marker.
flow::Task<bool> PutChangeMarker(net::FtpSession &ftp, QString folder, QByteArray markerJpeg);

// ---- the operations over the program-wide values

// Publishing is on when a Digi-Sites address is set and DigiSitesUploadOn is not 0.
bool DigiSitesPublishingOn(const AppState &app);

// Publishes `fn` as the new image1 of the station's Digi-Site. Sets
// UploadFailed on any failure and never clears it. Another upload running
// refuses this one, with UploadFailed set.
flow::Task<void> UploadToDigiSites(AppState &app, QString fn, std::function<void(qint64, qint64)> progress = {});

// Replaces the change marker in its turn (UploadQueue): it runs when the
// slot is free and the uploads queued before it have run. Writes ckNew.jpg
// in the data folder; reports nothing.
void UploadChangeMarker(AppState &app, bool running);
// The same at once, the slot not asked for: the shut-down's marker, sent
// after the running transfers were cancelled.
flow::Task<void> SendChangeMarker(AppState &app, bool running);

// The status panel's notice while a picture is published: language text 88
// with two blanks on each side.
QString PublishingNotice(const AppState &app);

// The status panel of a publication: `show` puts up the notice, `progress`
// moves the bar (bytes sent of the total), `hide` takes the panel down.
struct PublishPanel {
    std::function<void(const QString &notice)> show;
    std::function<void(qint64, qint64)> progress;
    std::function<void()> hide;
};

// A publication asked for from a menu (the received picture, the galleries,
// the log), shown as the reception shows its own: the notice with its bar at
// 0 before anything is sent, the bar while sending, the panel hidden at the
// end. Nothing is shown and true is returned when publishing is off or `fn`
// is empty. A press while an upload runs is refused, told in the
// information box (kTextUploadStillRunning), and returns true. Otherwise
// true when it was published. UploadFailed is left as it was.
flow::Task<bool> PublishWithPanel(AppState &app, QString fn, PublishPanel panel);

// The reception's publication of a new picture, which waits for its turn
// (UploadQueue): it runs before this returns when no upload runs, else from
// the event loop once the uploads before it have ended; the caller never
// waits. `fn` is opened now, so the picture it names now is the one
// published, whatever the history does meanwhile. While it runs `panel`
// shows it (as PublishWithPanel), and `ended` gets whether it was published
// (true when publishing was turned off meanwhile; false at once when `fn`
// cannot be opened). UploadFailed is left as it was. Dropped, with nothing
// called, when `context` goes first or the program ends (UploadQueue::close).
void QueueReceivedPicture(AppState &app, QObject *context, const QString &fn, const PublishPanel &panel,
                          const std::function<void(bool published)> &ended);

} // namespace stationlink
