#pragma once
// Waiting forms of the picture and file steps, for the callers not
// yet written as flows. Each nests an event loop on the window's thread:
// none may stay.

#include "filesave.h"
#include "flowwait.h"
#include "picturewaiting.h"
#include "picturework.h"

inline DecodedPicture DecodePictureWaiting(const PictureRequest &request)
{
    return flow::WaitFor(DecodePictureAsync(request));
}
inline DecodedPicture DecodeFileWaiting(const QString &path, QSize box = QSize())
{
    return flow::WaitFor(DecodeFileAsync(path, box));
}
inline bool ConvertPictureFileWaiting(const QString &source, const QString &target, int jpegQuality = 100,
                                      PictureRefusal *refused = nullptr)
{
    return flow::WaitFor(ConvertPictureFileAsync(source, target, jpegQuality, refused));
}
inline bool SavePictureWaiting(const QImage &picture, const QString &file, int format, int jpegQuality)
{
    return flow::WaitFor(SavePictureAsync(picture, file, format, jpegQuality));
}
inline StoredPicture DecodeAndSaveWaiting(const PictureRequest &request, const QString &target, QSize box,
                                          int jpegQuality = 100)
{
    return flow::WaitFor(DecodeAndSaveAsync(request, target, box, jpegQuality));
}
inline void RunPictureWorkWaiting(const std::function<void()> &work)
{
    flow::WaitFor(RunPictureWork(work));
}
inline void RunFileWorkWaiting(const std::function<void()> &work)
{
    flow::WaitFor(RunFileWork(work));
}

// Any step of a flow, waited for.
template <class T>
T Waited(flow::Task<T> task)
{
    return flow::WaitFor(std::move(task));
}
