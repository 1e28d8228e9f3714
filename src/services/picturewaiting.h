#pragma once
// The picture service's waiting calls for the windows that go on only with
// the picture in hand (a hand-over, a conversion that is uploaded, an
// editor's source). The work runs on a picture thread while the window's
// events run (picturework.h): a caller that can go meanwhile guards itself
// with QPointer across the call.

#include "picturedecode.h"

#include <QImage>
#include <QSize>
#include <QString>

// The file decoded and fitted into `box`; an empty box decodes it whole.
DecodedPicture DecodeFileWaiting(const QString &path, QSize box = QSize());
// ConvertPictureFile (pictures.h) on a picture thread; a refused source's
// fault and size in `refused` when it is given.
struct PictureRefusal;
bool ConvertPictureFileWaiting(const QString &source, const QString &target, int jpegQuality = 100,
                               PictureRefusal *refused = nullptr);
// PicSave::SavePicture on a picture thread: encoding a large picture takes
// as long as decoding it.
bool SavePictureWaiting(const QImage &picture, const QString &file, int format, int jpegQuality);
// A picture decoded whole on a picture thread (turned as the request asks),
// written as a JPEG of `jpegQuality` into `target`, and handed back fitted
// into `box` (whole for an empty box) with its whole size.
struct StoredPicture {
    QImage fitted;
    QSize size;
    bool saved = false;
    bool decoded() const { return !fitted.isNull(); }
};
StoredPicture DecodeAndSaveWaiting(const PictureRequest &request, const QString &target, QSize box,
                                   int jpegQuality = 100);
// The size a picture file declares, read from its header alone (a JPEG
// 2000's from its SIZ marker); invalid when it is no picture.
QSize ReadPictureFileSize(const QString &path);
// A decoded picture fitted into `box` (aspect kept, never enlarged); the
// picture itself when it fits. Runs where it is called.
QImage FittedImage(const QImage &picture, QSize box);
// The picture made `factor` times smaller each way, every pixel the mean of
// its block (the last width % factor columns and height % factor rows are
// dropped); RGB32, or premultiplied ARGB32 when the picture has alpha.
QImage ShrinkByWholeFactor(const QImage &picture, int factor);
