/*
 * Hands the one upload slot, a flag in AppState, to queued uploads in the order they came. enqueue
 * starts an upload directly when the slot is free and nothing waits; otherwise schedule posts a
 * single zero timer that leads to startNext. Two events bring control back to schedule: the flag
 * falling, and the end of a flow the queue started.
 */
#include "uploadqueue.h"

#include "appstate.h"

#include <QTimer>

UploadTurn::UploadTurn(AppState &app) : m_app(app), m_taken(!app.uploadRunning())
{
    if (m_taken)
        m_app.setUploadRunning(true);
}

UploadTurn::~UploadTurn()
{
    if (m_taken)
        m_app.setUploadRunning(false);
}

UploadQueue::UploadQueue(AppState &app) : m_app(app)
{
    connect(&app, &AppState::uploadRunningChanged, this, [this](bool running) {
        if (!running)
            schedule();
    });
}

UploadQueue::~UploadQueue() = default;

void UploadQueue::enqueue(QObject *context, std::function<flow::Task<void>()> upload)
{
    if (m_closed || !upload)
        return;
    // hasContext is kept apart because a QPointer reads null both when no context was given and
    // when the context has been destroyed; only the second drops the upload.
    Entry entry{context, context != nullptr, std::move(upload)};
    if (m_waiting.empty() && !m_running && !m_app.uploadRunning()) {
        run(std::move(entry));
        return;
    }
    m_waiting.push_back(std::move(entry));
    schedule();
}

void UploadQueue::close()
{
    m_closed = true;
    m_waiting.clear();
}

void UploadQueue::schedule()
{
    if (m_scheduled || m_waiting.empty() || m_running || m_app.uploadRunning())
        return;
    // Started from the event loop, never from inside the upload that just
    // gave the slot back.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        startNext();
    });
}

void UploadQueue::startNext()
{
    while (!m_closed && !m_running && !m_app.uploadRunning() && !m_waiting.empty()) {
        Entry entry = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (entry.hasContext && !entry.context)
            continue;   // its owner has gone
        run(std::move(entry));
    }
}

void UploadQueue::run(Entry entry)
{
    // Set before the start, so that a flow ending at once clears it afterwards and the queue isn't
    // left marked busy.
    m_running = true;
    flow::Start(entry.hasContext ? entry.context.data() : nullptr, runFlow(this, std::move(entry.upload)));
}

// The function is taken by value to live in the coroutine's frame: a lambda coroutine reads its
// captures from it until the upload ends.
flow::Task<void> UploadQueue::runFlow(QPointer<UploadQueue> queue, std::function<flow::Task<void>()> upload)
{
    // The turn ends with the flow, however it ends (its owner gone too).
    struct TurnEnd {
        QPointer<UploadQueue> queue;
        ~TurnEnd()
        {
            if (queue) {
                queue->m_running = false;
                queue->schedule();
            }
        }
    } end{queue};
    co_await upload();
}
