#include "picturework.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

namespace {

QThreadPool *pictureThread()
{
    // Made once, never destroyed: a decode still running when the program
    // ends is not waited for.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}

} // namespace

// The tie between the work on the picture thread and its owner here: the
// owner clears it when it goes, under the lock the worker posts under.
struct PictureWork::Link {
    QMutex lock;
    PictureWork *owner = nullptr;
};

PictureWork::PictureWork(QObject *parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->owner = this;
}

PictureWork::~PictureWork()
{
    QMutexLocker hold(&m_link->lock);
    m_link->owner = nullptr;
}

void PictureWork::start(std::function<void()> work, std::function<void()> done, int priority)
{
    ++m_pending;
    std::shared_ptr<Link> link = m_link;
    pictureThread()->start([link, work = std::move(work), done = std::move(done)]() mutable {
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
            [owner = link->owner, done = std::move(done)] {
                --owner->m_pending;
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    }, priority);
}

void RunPictureWork(const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QEventLoop loop;
    PictureWork runner;
    bool finished = false;
    runner.start(
        work,
        [&] {
            finished = true;
            loop.quit();
        },
        1);
    if (!finished)
        loop.exec();
}
