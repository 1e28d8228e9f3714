#pragma once
// What the station's web space holds as its current item (Talvo/image1), as
// far as this program knows, and the transmit-side uploads that change it.

#include <QByteArray>
#include <QString>

class AppState;

class ServerItem {
public:
    // Uploads `path` as the current item (UploadCurrentItem) and records it
    // when the upload succeeded. UploadFailed is left as the upload set it.
    bool upload(AppState &app, const QString &path);
    // True when the last recorded upload put exactly the bytes of `path` on
    // the server and no other upload has replaced the data folder's copy since.
    bool holds(const AppState &app, const QString &path) const;
    // Before an announcement: uploads `path` again unless the server holds it.
    // False when that upload failed.
    bool ensure(AppState &app, const QString &path);
    void forget() { m_hash.clear(); }

private:
    QByteArray m_hash;
};
