#include "heap.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Two heaps: the window's thread and the workers (modem, pictures, video)
// share them; the locks they then take cost little next to their work.
constexpr int kHeaps = 2;
// Blocks of this size or more are mapped on their own and unmapped when
// freed (a 640 x 360 frame is 900 KB; a decoded 12 MP picture 48 MB).
constexpr int kOwnMappingBytes = 256 * 1024;
// Free memory at the top of a heap beyond this goes back at once.
constexpr int kTrimBytes = 4 * 1024 * 1024;
// Long enough for a closed video's threads to have ended.
constexpr int kReleaseDelayMs = 3000;

std::atomic_int releases{0};

void releaseNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++releases;
}

} // namespace

void BoundAllocatorHeaps()
{
#if defined(__GLIBC__)
    static bool done = false;
    if (done)
        return;
    done = true;
    mallopt(M_ARENA_MAX, kHeaps);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
#endif
}

void ReleaseFreeMemorySoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        if (!app)
            releaseNow();
        return;
    }
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(kReleaseDelayMs, app, [] {
        pending = false;
        releaseNow();
    });
}

int FreeMemoryReleases()
{
    return releases.load();
}
