#include "picturebudget.h"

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
    std::deque<quint64> queue;   // waiting, in the order they asked
    quint64 nextTicket = 0;
};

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
    b.queue.push_back(ticket);
    auto fits = [&] {
        if (b.queue.front() != ticket || b.alone)
            return false;
        return beyond ? b.inUse == 0 : b.inUse + m_bytes <= kPictureMemoryBudget;
    };
    while (!fits()) {
        if (cancel && cancel->load()) {
            std::erase(b.queue, ticket);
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
    budget().peak = budget().inUse;
}
