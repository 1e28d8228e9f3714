#pragma once
// The one way a picture file becomes pixels. Every window's picture (a
// received item, the last RX picture, the Tx pane, the galleries, the log,
// the editors, the CQ/73 gallery, the clipboard, board tiles, the viewer)
// is decoded here, with the same limits, at the size it is shown: a
// picture fitted into a box is decoded scaled where its format allows it,
// never whole and then shrunk.
//
// DecodePicture runs where it is called: on the picture threads
// (picturework.h), or in a test. It may take a second on a large photo and
// must never run on the window's thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

// Why a picture was not decoded.
enum class PictureFault {
    None,
    Unreadable,    // the file cannot be opened or read
    NotAPicture,   // no format the program knows
    TooManyScans,  // a JPEG that repeats its scans beyond kJpegMaxScans
    TooLarge,      // beyond the size limits (pixels, file bytes, the decoder's memory)
    Broken,        // a known format whose data cannot be decoded
    Cancelled,     // its owner went or it was asked to stop
};

// A photo of any size a camera makes is shown: up to this many pixels.
constexpr qint64 kPictureMaxPixels = 250ll * 1000 * 1000;
// An animated picture of more frames shows its first frame as a still: a
// real one is a loop of seconds, up to a minute at 15 frames a second;
// longer is a clip.
constexpr int kPictureMaxFrames = 1000;
// Picture files larger than this are not read.
constexpr qint64 kPictureMaxFileBytes = 256ll * 1024 * 1024;

// Set by the owner of a decode to stop it; the decoder looks at it often.
using PictureCancel = std::shared_ptr<std::atomic_bool>;

struct PictureRequest {
    QString path;       // the file, or
    QByteArray bytes;   // its bytes, when already read (path then only names it)
    // The box the picture is shown in, in pixels: the result fits inside it
    // with its aspect kept and is never enlarged. An empty box asks for the
    // whole picture (a saved or uploaded copy, the overlay's source).
    QSize box;
    PictureCancel cancel;   // may be null
    // Quarter turns clockwise (a rotation written back whole): a JPEG is
    // turned as it is decoded, never held twice whole. The box fits the
    // picture before it is turned.
    int quarterTurns = 0;
};

struct DecodedPicture {
    QImage image;           // fitted into the box, or whole (and turned when asked)
    QSize fullSize;         // the picture's own size, as its file declares it
    QByteArray format;      // "jpeg", "png", "gif", "bmp", "jp2", ...
    int frames = 1;         // more than one for an animated picture
    // An animation within the limits (a GIF: gifdecode.h), which a picture
    // control plays; any other picture shows `image` as a still.
    bool plays = false;
    PictureFault fault = PictureFault::None;
    bool ok() const { return fault == PictureFault::None && !image.isNull(); }
};

DecodedPicture DecodePicture(const PictureRequest &request);

// The size a picture of `full` pixels takes fitted into `box` (aspect kept,
// never enlarged); `full` itself for an empty box.
QSize FittedSize(QSize full, QSize box);
