#include "picturework.h"

#include "picturebudget.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>

namespace {

QThreadPool *pictureThreads()
{
    // Made once, never destroyed: a decode still running when the program
    // ends is not waited for. The threads never expire: a thread made anew
    // for each picture takes whichever allocator heap was last freed, and
    // each heap keeps its high-water mark.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("picture"));
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

// Board tiles' work: two threads of their own, so that tiles waiting for
// the memory budget never take the threads that a received picture or what
// the operator opens needs.
QThreadPool *boardThreads()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

std::atomic_int jobsInFlight{0};

} // namespace

int PictureJobsInFlight()
{
    return jobsInFlight.load();
}

// The tie between the work on the picture threads and its owner here: the
// owner clears it when it goes, under the lock the worker posts under, and
// raises the cancel flag that a decode in progress watches.
struct PictureWork::Link {
    QMutex lock;
    PictureWork *owner = nullptr;
    PictureCancel cancel = std::make_shared<std::atomic_bool>(false);
};

PictureWork::PictureWork(QObject *parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->owner = this;
}

PictureWork::~PictureWork()
{
    cancelAll();
}

void PictureWork::cancelAll()
{
    {
        QMutexLocker hold(&m_link->lock);
        m_link->owner = nullptr;
        m_link->cancel->store(true);
    }
    m_link = std::make_shared<Link>();
    m_link->owner = this;
    m_pending = 0;
}

void PictureWork::start(std::function<void()> work, std::function<void()> done, int priority)
{
    ++m_pending;
    std::shared_ptr<Link> link = m_link;
    ++jobsInFlight;
    QThreadPool *threads = priority <= kBoardPicturePriority ? boardThreads() : pictureThreads();
    threads->start([link, priority, work = std::move(work), done = std::move(done)]() mutable {
        struct Count {
            ~Count() { --jobsInFlight; }
        } count;
        const PictureWorkPriority asked(priority);
        {
            QMutexLocker hold(&link->lock);
            if (!link->owner)
                return;
        }
        work();
        QMutexLocker hold(&link->lock);
        if (!link->owner)
            return;
        // Posted while the owner cannot go: it is delivered, or dropped with
        // the owner's other posted events when the owner is destroyed.
        QMetaObject::invokeMethod(
            link->owner,
            [owner = link->owner, link, done = std::move(done)] {
                if (owner->m_link != link)
                    return;   // cancelled after it was posted
                --owner->m_pending;
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    }, priority);
}

void PictureWork::decode(PictureRequest request, std::function<void(const DecodedPicture &)> done, int priority)
{
    request.cancel = m_link->cancel;
    auto result = std::make_shared<DecodedPicture>();
    start([request = std::move(request), result] { *result = DecodePicture(request); },
          [result, done = std::move(done)] {
              if (done)
                  done(*result);
          },
          priority);
}

flow::Task<void> RunPictureWork(std::function<void()> work)
{
    if (!QCoreApplication::instance()) {
        work();
        co_return;
    }
    PictureWork runner;
    co_await flow::Wait<void>([&](flow::Done<void> done) { runner.start(work, [done] { done(); }, kWaitedPicturePriority); });
}

flow::Task<DecodedPicture> DecodePictureAsync(PictureRequest request)
{
    DecodedPicture out;
    co_await RunPictureWork([&] { out = DecodePicture(request); });
    co_return out;
}
