/*
 * Hands out shares of one byte budget through a queue guarded by a single mutex: the constructor
 * blocks until its ticket is at the front and its bytes fit, and the destructor gives them back
 * and wakes the waiters. A share queues with its thread's current priority, so a
 * PictureWorkPriority must be set on that thread before the share is built.
 */
#include "picturebudget.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

struct Budget {
    std::mutex lock;
    std::condition_variable changed;
    qint64 inUse = 0;
    qint64 peak = 0;
    bool alone = false;          // work beyond the budget runs
    struct Waiter {
        int priority;
        quint64 ticket;
    };
    // Waiting: the higher priority first, each priority in the order asked.
    std::deque<Waiter> queue;
    quint64 nextTicket = 0;
};

thread_local int workPriority = 0;

Budget &budget()
{
    static Budget *b = new Budget;   // lives as long as the picture threads
    return *b;
}

} // namespace

PictureMemoryShare::PictureMemoryShare(qint64 bytes, const PictureCancel &cancel)
    : m_bytes(qMax<qint64>(0, bytes))
{
    const bool beyond = m_bytes > kPictureMemoryBudget;
    Budget &b = budget();
    std::unique_lock hold(b.lock);
    const quint64 ticket = b.nextTicket++;
    const int priority = workPriority;
    // Goes in before the first waiter of strictly lower priority, so equals keep their order: with
    // 2, 1, 0 queued, a new 1 lands before the 0.
    const auto place = std::find_if(b.queue.begin(), b.queue.end(),
                                    [&](const Budget::Waiter &w) { return w.priority < priority; });
    b.queue.insert(place, Budget::Waiter{priority, ticket});
    const auto mine = [&](const Budget::Waiter &w) { return w.ticket == ticket; };
    // Only the front may start, so small requests cannot starve a large one: with 100 MiB in use
    // and 120 at the front, a 20 behind it waits too.
    auto fits = [&] {
        if (b.queue.front().ticket != ticket || b.alone)
            return false;
        return beyond ? b.inUse == 0 : b.inUse + m_bytes <= kPictureMemoryBudget;
    };
    while (!fits()) {
        if (cancel && cancel->load()) {
            // This may have been the front, so the others are woken to look again.
            std::erase_if(b.queue, mine);
            b.changed.notify_all();
            m_fault = PictureFault::Cancelled;
            return;
        }
        // The cancel flag is a plain flag: it is looked at now and then.
        b.changed.wait_for(hold, std::chrono::milliseconds(50));
    }
    b.queue.pop_front();
    b.inUse += m_bytes;
    b.alone = beyond;
    b.peak = qMax(b.peak, b.inUse);
    m_granted = true;
    b.changed.notify_all();   // the next in the queue may fit beside it
}

PictureMemoryShare::~PictureMemoryShare()
{
    // A cancelled share never added its bytes.
    if (!m_granted)
        return;
    Budget &b = budget();
    {
        std::lock_guard hold(b.lock);
        b.inUse -= m_bytes;
        if (m_bytes > kPictureMemoryBudget)
            b.alone = false;
    }
    b.changed.notify_all();
}

PictureWorkPriority::PictureWorkPriority(int priority) : m_before(workPriority)
{
    workPriority = priority;
}

PictureWorkPriority::~PictureWorkPriority()
{
    workPriority = m_before;
}

int PictureWorkPriority::current()
{
    return workPriority;
}

int PictureMemoryWaiting()
{
    std::lock_guard hold(budget().lock);
    return int(budget().queue.size());
}

qint64 PictureMemoryInUse()
{
    std::lock_guard hold(budget().lock);
    return budget().inUse;
}

qint64 PictureMemoryPeak()
{
    std::lock_guard hold(budget().lock);
    return budget().peak;
}

void ResetPictureMemoryPeak()
{
    std::lock_guard hold(budget().lock);
    // Shares still held count towards the new peak, so it restarts from them, not from zero.
    budget().peak = budget().inUse;
}
