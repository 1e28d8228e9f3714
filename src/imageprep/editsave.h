#pragma once
// Saving the crop and colour editor's result over its file: the first
// unedited copy kept in "[Originals]" beside the file, history and archive
// items edited through a copy in the data folder, the picture encoded in the
// file's own format and written atomically.

#include <QByteArray>
#include <QImage>
#include <QString>

class AppState;

namespace imageprep {

// "jpg", "png", "bmp" and "jp2": the kinds the editor writes.
bool IsEditablePictureKind(const QString &kind);

// The picture in the kind's own format (JPEG at quality 100, 24 bits per
// pixel); false and no bytes for any other kind or a failed encoding.
bool EncodeInKind(const QImage &picture, const QString &kind, QByteArray *out);

// True for a file inside the data folder's Last30Rx, Last30Tx, Last30Msg, DS30
// or Last30DS, or inside the archive folder: those files are never rewritten.
bool IsKeptFile(const AppState &app, const QString &path);

// The "[Originals]" folder beside a file, the copy's path and the path of the
// fingerprint of the last result written over the file.
QString OriginalsFolder(const QString &file);
QString OriginalCopyPath(const QString &file);
QString OriginalHashPath(const QString &file);

// Makes sure "[Originals]" holds the unedited state of `file` before it is
// rewritten. The copy stays when the file is what the editor last wrote, or
// when it equals the copy; otherwise (a new picture under an old name) the old
// copy goes to the trash and the file is copied afresh. False with a message
// when the folder, the copy or the trash fails.
bool KeepOriginal(const AppState &app, const QString &file, QString *message);

struct EditSave {
    bool ok = false;
    QString path;      // the file written (the item itself, or Edited.<kind>)
    QString message;   // why nothing was written
};

// Writes `edited` over `file` (or over Edited.<kind> in the data folder for a
// kept file) in the file's own kind, keeping the first copy and recording the
// fingerprint of what it wrote. On failure the file is unchanged.
EditSave SaveEditedPicture(const AppState &app, const QString &file, const QImage &edited);

} // namespace imageprep
