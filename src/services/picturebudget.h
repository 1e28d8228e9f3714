#pragma once
// The memory that the picture threads' work may hold at once. Every decode
// (and every animation frame) says before it starts what it will hold, as
// its file's header tells: its coefficients, its output and the copies it
// makes. The rule:
// - Work within the budget waits until its share is free, in the order it
//   asked among work of its priority, after waiting work of a higher
//   priority and before that of a lower one (PictureWorkPriority): two large
//   decodes never run side by side, whatever else waits, and a received
//   picture or what the operator opens never waits behind queued board
//   tiles.
// - Work that needs more than the whole budget runs alone, whether it is
//   fitted into a window (a large photo in a pane, a gallery, a board tile)
//   or asks for a whole picture (a saved or uploaded copy, an editor's
//   source, a rotation): it waits until nothing else holds memory, and
//   nothing else starts until it is done. So one such picture at a time is
//   decoded, and a board of thirty of them shows them one after another.
//   The budget orders work and never refuses it: the pictures' own size
//   limits (kPictureMaxPixels, the decoder's memory) bound what one holds.
// A job whose owner goes while it waits gives up its place.

#include "picturedecode.h"

#include <QtGlobal>

// What the picture threads may hold together. A fitted decode of a
// progressive JPEG keeps all of its coefficients (3 bytes a pixel in the
// usual 4:2:0), so one of more than about 60 megapixels runs alone; baseline
// photos are decoded at a reduced scale and need little whatever their size.
constexpr qint64 kPictureMemoryBudget = 192ll * 1024 * 1024;

class PictureMemoryShare {
public:
    // Waits for `bytes` of the budget (see above); not granted only when
    // `cancel` is raised while it waits.
    explicit PictureMemoryShare(qint64 bytes, const PictureCancel &cancel = nullptr);
    ~PictureMemoryShare();
    PictureMemoryShare(const PictureMemoryShare &) = delete;
    PictureMemoryShare &operator=(const PictureMemoryShare &) = delete;

    bool granted() const { return m_granted; }
    // Why it was not granted: Cancelled.
    PictureFault fault() const { return m_fault; }

private:
    qint64 m_bytes = 0;
    bool m_granted = false;
    PictureFault m_fault = PictureFault::None;
};

// The priority of the shares the calling thread asks for while this lives
// (0 when none is set): PictureWork sets its work's own for each piece it
// runs.
class PictureWorkPriority {
public:
    explicit PictureWorkPriority(int priority);
    ~PictureWorkPriority();
    PictureWorkPriority(const PictureWorkPriority &) = delete;
    PictureWorkPriority &operator=(const PictureWorkPriority &) = delete;
    static int current();

private:
    int m_before;
};

// The shares waiting now (for tests and benchmarks).
int PictureMemoryWaiting();

// What the granted shares hold now, and the most they held together since
// the last reset (for tests and benchmarks).
qint64 PictureMemoryInUse();
qint64 PictureMemoryPeak();
void ResetPictureMemoryPeak();
