/*
 * Keeps the started flows in a table by id and runs their steps from the application's event loop.
 * Start registers a root and runs its first step; later a finished wait calls ResumeLater, whose
 * queued call looks the id up again before runStep resumes the frame. A root goes with its frame,
 * after the last step or once its owner has gone.
 */
#include "flow.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <unordered_map>

namespace flow {

struct Root {
    quint64 id = 0;
    std::coroutine_handle<> frame;
    QPointer<QObject> context;
    bool owned = false;   // it has an owner, which may go
    bool ended = false;
};

namespace {

// Touched on the window's thread only.
std::unordered_map<quint64, Root *> g_roots;
quint64 g_nextId = 1;
int g_stepDepth = 0;

void destroy(Root *root)
{
    g_roots.erase(root->id);
    if (root->frame)
        root->frame.destroy();
    delete root;
}

// One step of a started flow: from a resumption up to its next wait (or
// its end).
void runStep(Root *root, std::coroutine_handle<> h)
{
    ++g_stepDepth;
    h.resume();
    --g_stepDepth;
    // RootEnded runs inside the frame's final suspend and only sets the flag; the frame is
    // destroyed once resume has returned.
    if (root->ended)
        destroy(root);
}

} // namespace

namespace detail {

void RootEnded(Root *root)
{
    root->ended = true;
}

bool Dropped(const Root *root)
{
    return root->owned && !root->context;
}

void ResumeLater(Root *root, std::coroutine_handle<> h)
{
    // The queued call carries the id, since the root may be deleted before it runs.
    const quint64 id = root ? root->id : 0;
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app);
    QMetaObject::invokeMethod(
        app,
        [id, h] {
            const auto it = g_roots.find(id);
            if (it == g_roots.end())
                return;   // the flow went with the program's end
            Root *r = it->second;
            if (Dropped(r)) {
                destroy(r);
                return;
            }
            runStep(r, h);
        },
        Qt::QueuedConnection);
}

} // namespace detail

void Start(QObject *context, Task<void> task)
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    auto *root = new Root;
    root->id = g_nextId++;
    root->context = context;
    root->owned = context != nullptr;
    auto h = task.release();
    // Set before the first resume, because awaited Tasks and Waits copy the root from the parent's
    // promise.
    h.promise().root = root;
    root->frame = h;
    g_roots.emplace(root->id, root);
    runStep(root, h);
}

int RunningFlows()
{
    return int(g_roots.size());
}

bool InFlowStep()
{
    return g_stepDepth > 0;
}

Wait<void> Sleep(int ms)
{
    return Wait<void>([ms](Done<void> done) {
        QTimer::singleShot(ms, QCoreApplication::instance(), [done] { done(); });
    });
}

Wait<void> NextTurn()
{
    // done is called at once, but the resumption it posts queues behind earlier events.
    return Wait<void>([](Done<void> done) { done(); });
}

} // namespace flow
