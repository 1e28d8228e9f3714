#pragma once
// The picture service's calls for the flows that go on only with the
// picture in hand (a hand-over, a conversion that is uploaded, an editor's
// source). The work runs on a picture thread (picturework.h) and the flow
// goes on when it is done (flow.h).

#include "flow.h"
#include "picturedecode.h"

#include <QImage>
#include <QSize>
#include <QString>

// The file decoded and fitted into `box`; an empty box decodes it whole.
flow::Task<DecodedPicture> DecodeFileAsync(QString path, QSize box = QSize());
// ConvertPictureFile (pictures.h) on a picture thread; a refused source's
// fault and size in `refused` when it is given.
struct PictureRefusal;
flow::Task<bool> ConvertPictureFileAsync(QString source, QString target, int jpegQuality = 100,
                                        PictureRefusal *refused = nullptr);
// PicSave::SavePicture on a picture thread: encoding a large picture takes
// as long as decoding it.
flow::Task<bool> SavePictureAsync(QImage picture, QString file, int format, int jpegQuality);
// A picture decoded whole on a picture thread (turned as the request asks),
// written as a JPEG of `jpegQuality` into `target`, and handed back fitted
// into `box` (whole for an empty box) with its whole size.
struct StoredPicture {
    QImage fitted;
    QSize size;
    bool saved = false;
    bool decoded() const { return !fitted.isNull(); }
};
flow::Task<StoredPicture> DecodeAndSaveAsync(PictureRequest request, QString target, QSize box,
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
