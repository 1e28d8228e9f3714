#pragma once
// Publishing to the station's Digi-Sites folder: the last 30 pictures as
// image1 (newest) to image30 beside the change marker checknew.jpg, whose
// width tells readers whether the program runs (1) or has stopped (2).

#include "services/net.h"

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
// (an existing one is fine), shifts image1..image29 one number up (image30 goes),
// replaces checknew.jpg with `markerJpeg` and writes the file. `pump` runs after
// each rename; `progress` gets the bytes written and the total. True when
// image1 was written whole; the steps before it are not looked at.
bool PublishPicture(net::FtpSession &ftp, const QString &folder, const QString &file,
                    const QByteArray &markerJpeg,
                    const std::function<void()> &pump = {},
                    const std::function<void(qint64, qint64)> &progress = {});

// Replaces only the change marker.
bool PutChangeMarker(net::FtpSession &ftp, const QString &folder, const QByteArray &markerJpeg);

// One upload at a time over the program's FTP handles: a second upload that
// starts while events are pumped inside the first is refused.
class UploadSlot {
public:
    explicit UploadSlot(bool &busyFlag) : m_flag(busyFlag), m_taken(!busyFlag) { if (m_taken) m_flag = true; }
    ~UploadSlot() { if (m_taken) m_flag = false; }
    UploadSlot(const UploadSlot &) = delete;
    UploadSlot &operator=(const UploadSlot &) = delete;
    bool taken() const { return m_taken; }
private:
    bool &m_flag;
    bool m_taken;
};

} // namespace stationlink
