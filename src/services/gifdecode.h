#pragma once
// GIF through giflib, for the picture service. A GIF's frames are drawn on
// its logical screen, which may be far larger than any frame: the screen is
// what the decoder produces, so every limit is judged on it, and frames are
// composed straight onto a canvas of the size they are shown at (the screen
// fitted into the box), never on the whole screen first. A frame's pixels
// are averaged into the canvas pixels they fall on as its rows are read, so
// a frame costs its own rows and the canvas, whatever the screen claims.

#include "picturedecode.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// The frames of one loop of an animation, all together, may declare this
// many pixels (each frame's rectangle, on the screen or not): what one loop
// costs the decoder. About 130 frames of 4096 x 4096, or a minute of 640 x 480 at 15
// frames a second ten times over. A longer one shows its first frame.
constexpr qint64 kAnimationMaxLoopPixels = 2048ll * 1024 * 1024;
// A frame of an animation that plays may declare this many pixels at most
// (the decoder reads them all, whether they lie on the screen or not).
constexpr qint64 kAnimationMaxFramePixels = 8192ll * 8192;

// What a GIF declares, read without decoding its pixels: its logical screen,
// its frames (counting stops one past `frameLimit`) and the pixels they
// declare: all together, the largest and the first. `gif` is false when the
// bytes do not start a GIF.
struct GifFacts {
    bool gif = false;
    QSize screen;
    int frames = 0;
    qint64 framePixels = 0;
    qint64 largestFrame = 0;
    qint64 firstFramePixels = 0;
};
GifFacts ReadGifFacts(const QByteArray &bytes, int frameLimit = kPictureMaxFrames);
// Whether an animation of these facts is played: more than one frame, within
// kPictureMaxFrames, kAnimationMaxLoopPixels and kAnimationMaxFramePixels.
// Otherwise its first frame is shown as a still (a first frame that declares
// more than kPictureMaxPixels is refused).
bool GifPlays(const GifFacts &facts);
// What composing a frame on a canvas of `shown` pixels holds meanwhile: the
// canvas, what a frame covered, the frame handed out, and the sums a scaled
// frame is averaged in.
qint64 GifComposeBytes(QSize screen, QSize shown);

// The frames composed so far in this process, and how many of them on the
// application's own thread (the window's): frames are composed on the
// picture threads only, and the window paints them ready. For tests and
// benches, which read it before and after the work they look at.
struct GifComposeTally {
    qint64 frames = 0;
    qint64 onWindowThread = 0;
};
GifComposeTally GifFramesComposed();

// The first frame of the GIF `bytes`, composed fitted into `box` (on the
// whole screen for an empty box), with the screen as its full size.
DecodedPicture DecodeGif(const QByteArray &bytes, QSize box, const PictureCancel &cancel);

// An animated GIF's frames, composed one at a time on a canvas of `shown`
// pixels, from the file (read as it goes, never held whole). Used from one
// thread at a time: a picture thread, one frame a job. The player draws the
// frames its own reading of the file finds and counts, the reading that
// gives ReadGifFacts, and judges them by the same limits (GifPlays): a frame
// whose data breaks off never lets the rest of its data be read as frames.
//
// A loop is composed once and then replayed from its kept frames, without
// decoding, when all of its frames at the shown size fit
// kAnimationKeptBytes (counted in GifAnimationBytes), or fit
// kAnimationMaxKeptBytes and the pool that all players share has room for
// them (asked for when the animation starts, given back when it ends). A
// larger loop is decoded anew each time.
constexpr qint64 kAnimationKeptBytes = 1024 * 1024;
constexpr qint64 kAnimationMaxKeptBytes = 64ll * 1024 * 1024;
constexpr qint64 kAnimationKeptPoolBytes = 128ll * 1024 * 1024;
// What a playing animation shown at `shown` keeps at most, with its player,
// on its own account (frames from the shared pool aside).
qint64 GifAnimationBytes(QSize shown);
// What the pool of kept frames holds now (for tests and benchmarks; the
// frames composed are counted by GifFramesComposed).
qint64 GifKeptPoolInUse();
class GifAnimation {
public:
    GifAnimation(const QString &path, QSize shown);
    ~GifAnimation();
    GifAnimation(const GifAnimation &) = delete;
    GifAnimation &operator=(const GifAnimation &) = delete;

    // Composes the next frame (the first again after the last); false when
    // there is none: the file cannot be read, holds no frame, or `stop` was
    // called.
    bool next();
    // The frame last composed, and how long it stands, in milliseconds.
    QImage frame() const;
    int delayMs() const;
    // Its place in the loop, from 0.
    int index() const;
    QSize shown() const;
    // Asks a frame in progress to end; from any thread.
    void stop();

private:
    // Reads the file's frames and judges them, and decides whether the loop
    // is kept; false when it does not play.
    bool open();

    struct State;
    std::unique_ptr<State> d;
};
