// The C library's heaps under the program's settings (BoundAllocatorHeaps in
// main, below), with the blocks the program allocates on one thread and frees
// on another all day: frames and transfer buffers of a megabyte, picture rows
// and lines of some ten kilobytes to a hundred. The C library would give much
// of that back on its own for a few very large blocks (a decoded photo of
// 96 MB is mapped and unmapped whatever the settings), so the blocks here are
// the sizes it keeps:
// - every thread that allocates may get a heap of its own: the heaps stay
//   two, however many threads allocate at once;
// - a freed megabyte block goes back at once, even after a larger block was
//   freed before (the library would otherwise raise its own mapping bound
//   and keep such blocks in its heaps);
// - freed blocks of a hundred kilobytes between blocks still in use go back
//   once the release after large work has run.
#include "services/heap.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kThreads = 4;
// One block in this many stays in use; the others are freed around it.
constexpr int kKeepEvery = 8;

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The number of heaps (arenas) the C library has made so far: malloc_info
// writes one <heap> element for each.
int heapCount()
{
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const int n = int(QByteArray(text, qsizetype(length)).count("<heap nr="));
    std::free(text);
    return n;
}

// Runs `work(i)` on `n` threads at once and waits for all of them.
void onThreads(int n, const std::function<void(int)> &work)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back(work, i);
    for (std::thread &t : threads)
        t.join();
}

// Blocks of `blockBytes` allocated and written on several threads; then each
// thread frees the blocks another thread allocated, all but one in
// kKeepEvery. Returns the blocks still in use.
std::vector<void *> allocateAndFreeMostAcrossThreads(qint64 blockBytes, int blocksPerThread)
{
    std::vector<std::vector<void *>> blocks(kThreads);
    std::latch allocated(kThreads);
    std::vector<void *> kept;
    std::mutex keptLock;
    onThreads(kThreads, [&](int i) {
        for (int b = 0; b < blocksPerThread; ++b) {
            void *p = std::malloc(size_t(blockBytes));
            if (p)
                std::memset(p, 0x5a, size_t(blockBytes));
            blocks[i].push_back(p);
        }
        allocated.arrive_and_wait();
        const std::vector<void *> &theirs = blocks[(i + 1) % kThreads];
        for (size_t b = 0; b < theirs.size(); ++b) {
            if (b % kKeepEvery == kKeepEvery - 1) {
                const std::lock_guard<std::mutex> hold(keptLock);
                kept.push_back(theirs[b]);
            } else {
                std::free(theirs[b]);
            }
        }
    });
    return kept;
}

void freeAll(const std::vector<void *> &blocks)
{
    for (void *p : blocks)
        std::free(p);
}

QString mib(qint64 bytes)
{
    return QString::number(double(bytes) / kMiB, 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

class TestMemory : public QObject {
    Q_OBJECT
    // Resident memory before any of the work below: what each case gives
    // back is judged against it, so memory an earlier case kept is seen too.
    qint64 m_start = 0;

private Q_SLOTS:
    void initTestCase()
    {
        m_start = residentBytes();
        QVERIFY(m_start > 0);
    }

    void heapsStayFewWhateverTheThreads()
    {
        // Eight threads allocate, all alive at once; a heap made for one of
        // them would keep that thread's high-water mark.
        constexpr int kMany = 8;
        std::latch allAllocated(kMany);
        onThreads(kMany, [&](int) {
            void *p = std::malloc(size_t(64 * kKiB));
            if (p)
                std::memset(p, 1, size_t(64 * kKiB));
            allAllocated.arrive_and_wait();
            std::free(p);
        });
        const int heaps = heapCount();
        QVERIFY2(heaps >= 1 && heaps <= 2,
                 qPrintable(QStringLiteral("%1 heaps after %2 threads allocated at once").arg(heaps).arg(kMany)));
    }

    void freedMegabyteBlocksGoBackAtOnce()
    {
        // A larger block freed before (a frame of a bigger clip): the library
        // alone would now keep blocks up to its size in its heaps.
        void *larger = std::malloc(size_t(4 * kMiB));
        QVERIFY(larger);
        std::memset(larger, 1, size_t(4 * kMiB));
        std::free(larger);

        const qint64 block = kMiB;
        const int perThread = 24;
        const std::vector<void *> kept = allocateAndFreeMostAcrossThreads(block, perThread);
        QCOMPARE(int(kept.size()), kThreads * perThread / kKeepEvery);
        const qint64 now = residentBytes();
        freeAll(kept);
        const qint64 keptBytes = qint64(kept.size()) * block;
        const qint64 freedBytes = kThreads * perThread * block - keptBytes;
        // No release was asked for: the freed blocks went back as they were freed.
        QVERIFY2(now - m_start - keptBytes < freedBytes / 4,
                 qPrintable(QStringLiteral("resident %1 at the start, %2 with %3 still in use and %4 freed")
                                .arg(mib(m_start), mib(now), mib(keptBytes), mib(freedBytes))));
    }

    void freedMidSizeBlocksGoBackAfterTheRelease()
    {
        // Below any mapping bound: these blocks live in the heaps, and the
        // ones still in use between them keep a heap from shrinking.
        const qint64 block = 96 * kKiB;
        const int perThread = 256;
        const std::vector<void *> kept = allocateAndFreeMostAcrossThreads(block, perThread);
        QCOMPARE(int(kept.size()), kThreads * perThread / kKeepEvery);
        const qint64 keptBytes = qint64(kept.size()) * block;
        const qint64 freedBytes = kThreads * perThread * block - keptBytes;
        const int releases = FreeMemoryReleases();
        ReleaseFreeMemorySoon();
        // The release comes seconds after the work, from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(FreeMemoryReleases() > releases, 30000);
        const qint64 now = residentBytes();
        freeAll(kept);
        QVERIFY2(now - m_start - keptBytes < freedBytes / 4,
                 qPrintable(QStringLiteral("resident %1 at the start, %2 after the release with %3 still in use and %4 "
                                           "freed")
                                .arg(mib(m_start), mib(now), mib(keptBytes), mib(freedBytes))));
    }
};

int main(int argc, char *argv[])
{
    BoundAllocatorHeaps();   // as the program's main() does, before any thread
    QCoreApplication app(argc, argv);
    TestMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_memory.moc"
