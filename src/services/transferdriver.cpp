/*
 * Runs libcurl transfers and brings their progress and end back to the caller's thread.
 * RunTransfer() posts a job to one network thread, whose MultiDriver objects are driven by its
 * event loop; a SessionThread runs its jobs one after another and polls its driver. Results return
 * through a CallerQueue, run by the caller's event loop or, without one, by a blocking wait. A
 * transfer is over when the last reference to its Finish goes, so a failed start ends the wait
 * too.
 */
#include "transferdriver.h"

#include "net.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <pthread.h>

namespace net {

namespace {

// Some steps libcurl takes without naming a socket or a time for the next
// (an FTP data connection opened right after a quick EPSV answer): while a
// transfer runs, every transfer is driven this often as well.
constexpr int kKickMs = 50;

// The network thread's drivers that are alive (null on every other thread).
thread_local std::vector<MultiDriver *> *tl_drivers = nullptr;

// The thread object itself belongs to its creator's thread, so `m_context` is moved over: functors
// queued to it run inside exec(). `tl_drivers` points at a list on run()'s stack.
class NetworkThread : public QThread {
public:
    NetworkThread()
    {
        setObjectName(QStringLiteral("network"));
        m_context->moveToThread(this);
    }
    // Jobs are posted to it; it lives on the network thread.
    QObject *context() const { return m_context; }
    MultiDriver &http()
    {
        if (!m_http)
            m_http = std::make_unique<MultiDriver>();
        return *m_http;
    }

protected:
    void run() override
    {
        std::vector<MultiDriver *> drivers;
        tl_drivers = &drivers;
        exec();
        // Every transfer still running ends as cancelled, and every handle
        // with it, here on the thread that owns them.
        m_http.reset();
        // A copy, because shutdown() erases the driver from `drivers` while the loop runs.
        const std::vector<MultiDriver *> left = drivers;
        for (MultiDriver *d : left)
            d->shutdown();
        delete m_context;
        m_context = nullptr;
        tl_drivers = nullptr;
    }

private:
    QObject *m_context = new QObject;
    std::unique_ptr<MultiDriver> m_http;
};

std::mutex g_threadMutex;
NetworkThread *g_thread = nullptr;
// The application object whose end ended the network thread: no new one
// starts while it is going.
QCoreApplication *g_endedWith = nullptr;

// Registered as a post routine, so it runs while the application object is being destroyed. The
// lock is dropped first because EndNetworkThread() takes the same non-recursive mutex.
void endWithApplication()
{
    {
        std::lock_guard lock(g_threadMutex);
        g_endedWith = QCoreApplication::instance();
    }
    EndNetworkThread();
}

// Tells the caller that a transfer is over once the last closure that holds
// it goes: after its `end` ran, or when it never started.
struct Finish {
    std::shared_ptr<CallerQueue> queue;
    bool *done;
    Finish(std::shared_ptr<CallerQueue> q, bool *d) : queue(std::move(q)), done(d) {}
    ~Finish()
    {
        // Posted rather than set here: `done` lies in the caller's frame and is read there without
        // a lock.
        queue->post([d = done] { *d = true; });
    }
};

// The session threads that may still run.
std::mutex g_sessionMutex;
std::condition_variable g_sessionEnded;
std::vector<std::weak_ptr<SessionThread>> g_sessions;
QCoreApplication *g_sessionsWatchedBy = nullptr;   // the application whose end ends them

void endSessionsWithApplication()
{
    EndSessionThreads(1500);
    std::lock_guard lock(g_sessionMutex);
    g_sessionsWatchedBy = nullptr;
}

// The receiver of posted runs on the calling thread, living as long as it.
QObject *threadReceiver()
{
    thread_local std::unique_ptr<QObject> receiver;
    if (!receiver)
        receiver = std::make_unique<QObject>();
    return receiver.get();
}

} // namespace

void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---------------------------------------------------------------- the caller's side

std::shared_ptr<CallerQueue> CallerQueue::make()
{
    std::shared_ptr<CallerQueue> q(new CallerQueue);
    // A null `m_receiver` marks a thread without an event loop to wake; until() then blocks on
    // `m_posted` instead of suspending.
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher())
        q->m_receiver = threadReceiver();
    return q;
}

// After close() the function is dropped unrun. `m_wakePending` lets one queued wake serve many
// posts: three posts before the event loop turns give one runPosted(), which runs all three in
// order.
void CallerQueue::post(std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_queue.push_back(std::move(fn));
    if (m_receiver && !m_wakePending) {
        m_wakePending = true;
        QMetaObject::invokeMethod(
            m_receiver, [self = shared_from_this()] { self->runPosted(); }, Qt::QueuedConnection);
    }
    m_posted.notify_all();
}

// Runs on the caller's thread. The lock is held only to take one function out, so that function
// may itself call post() or close().
void CallerQueue::runPosted()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            m_wakePending = false;
            if (m_closed || m_queue.empty())
                return;
            fn = std::move(m_queue.front());
            m_queue.pop_front();
        }
        fn();
        // Flag and callback are cleared before the call, because it lets the waiting flow go on,
        // which may start another until() or end the frame holding the flag.
        if (m_untilFlag && *m_untilFlag) {
            m_untilFlag = nullptr;
            std::exchange(m_untilDone, nullptr)();
        }
    }
}

void CallerQueue::waitForMore(const bool *flag)
{
    for (;;) {
        runPosted();
        if (*flag)
            return;
        std::unique_lock lock(m_mutex);
        m_posted.wait(lock, [this] { return !m_queue.empty() || m_closed; });
        if (m_closed)
            return;
    }
}

// One wait at a time: a second would overwrite `m_untilFlag` and `m_untilDone`. `flag` must stay
// valid until runPosted() has seen it true.
flow::Wait<void> CallerQueue::until(const bool *flag)
{
    return flow::Wait<void>([self = shared_from_this(), flag](flow::Done<void> done) {
        if (!self->m_receiver)
            self->waitForMore(flag);
        if (*flag || !self->m_receiver) {
            done();
            return;
        }
        self->m_untilFlag = flag;
        self->m_untilDone = [done] { done(); };
    });
}

void CallerQueue::close()
{
    // Declared before the lock, so destroyed after its release: a dropped function may hold the
    // last Finish, whose destructor calls post() and locks this mutex again.
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_queue);
}

// Shared with the posted closure, which may run after the relay is gone. `pending` means a queued
// closure has not yet read the values.
struct ProgressRelay::State {
    std::mutex mutex;
    qint64 a = 0, b = 0;
    bool reported = false;
    bool pending = false;
    std::function<void(qint64, qint64)> fn;
};

ProgressRelay::ProgressRelay(std::shared_ptr<CallerQueue> queue, std::function<void(qint64, qint64)> fn)
    : m_queue(std::move(queue)), m_state(std::make_shared<State>())
{
    m_state->fn = std::move(fn);
}

// Merges reports: 10, 20 and 30 of 100 made before the queue runs give one call with 30 and 100.
// An unchanged pair is skipped, but a first 0, 0 passes because `reported` is still false.
void ProgressRelay::report(qint64 a, qint64 b)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->fn || (m_state->reported && m_state->a == a && m_state->b == b))
            return;
        m_state->a = a;
        m_state->b = b;
        m_state->reported = true;
        if (m_state->pending)
            return;
        m_state->pending = true;
    }
    m_queue->post([s = m_state] {
        qint64 a, b;
        {
            // `pending` is cleared under the lock that reads the values, so a later report queues
            // a new closure. The callback runs unlocked.
            std::lock_guard lock(s->mutex);
            s->pending = false;
            a = s->a;
            b = s->b;
        }
        s->fn(a, b);
    });
}

// ---------------------------------------------------------------- the network thread

bool PostToNetworkThread(std::function<void()> job, bool start)
{
    // Held while posting too: EndNetworkThread() takes `g_thread` away under this mutex, so no job
    // is queued to a thread behind its quit. False means the job was not taken.
    std::lock_guard lock(g_threadMutex);
    if (!g_thread) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!start || !app || app == g_endedWith || QCoreApplication::closingDown())
            return false;
        g_thread = new NetworkThread;
        g_thread->start();
        qAddPostRoutine(endWithApplication);
    }
    QMetaObject::invokeMethod(g_thread->context(), std::move(job), Qt::QueuedConnection);
    return true;
}

void RunOnNetworkThread(std::function<void()> job)
{
    // A copy stays here for the case that no thread takes it.
    auto shared = std::make_shared<std::function<void()>>(std::move(job));
    if (!PostToNetworkThread([shared] { (*shared)(); }))
        (*shared)();
}

// Call only on the network thread: the cast is unchecked.
MultiDriver &HttpDriver()
{
    return static_cast<NetworkThread *>(QThread::currentThread())->http();
}

bool OnNetworkThread()
{
    return tl_drivers != nullptr;
}

// Must be called from another thread, since it waits for the network thread to finish.
void EndNetworkThread()
{
    NetworkThread *t = nullptr;
    {
        std::lock_guard lock(g_threadMutex);
        t = std::exchange(g_thread, nullptr);
    }
    if (!t)
        return;
    qRemovePostRoutine(endWithApplication);
    // After every job posted before this one.
    QMetaObject::invokeMethod(t->context(), [t] { t->quit(); }, Qt::QueuedConnection);
    t->wait();
    delete t;
}

// `t` is held by reference and must live until the task ends. The job's references to locals hold
// because the frame is kept until `done` is set.
flow::Task<void> RunTransfer(const Transfer &t, std::shared_ptr<CallerQueue> queue)
{
    bool done = false;
    auto finish = std::make_shared<Finish>(queue, &done);
    MultiDriver *used = nullptr;
    std::unique_ptr<MultiDriver> local;   // without a network thread, for HTTP
    std::function<void()> job = [&t, &used, &local, finish]() {
        EnsureCurl();
        MultiDriver *d = t.driver ? t.driver() : OnNetworkThread() ? &HttpDriver() : nullptr;
        if (!d) {
            local = std::make_unique<MultiDriver>();
            d = local.get();
        }
        used = d;
        CURL *e = t.start();
        if (!e)
            return;
        d->add(e, [&t, e, finish](CURLcode rc) { t.end(e, rc); });
    };
    if (PostToNetworkThread(job)) {
        // Both shares held here must go: with either kept, Finish would not be destroyed and the
        // await below would never end.
        job = nullptr;
        finish.reset();
        co_await queue->until(&done);
        co_return;
    }
    // No network thread: the transfer runs here.
    job();
    job = nullptr;
    finish.reset();
    // Blocks the calling thread. `done` turns true inside runPosted(), since Finish only queues
    // the change, so the queue must be run between polls.
    while (!done) {
        if (used)
            used->poll(20);
        queue->runPosted();
    }
}

// ---------------------------------------------------------------- FTP sessions

std::shared_ptr<SessionThread> SessionThread::start()
{
    std::shared_ptr<SessionThread> s(new SessionThread);
    {
        std::lock_guard lock(g_sessionMutex);
        std::erase_if(g_sessions, [](const std::weak_ptr<SessionThread> &w) { return w.expired(); });
        g_sessions.push_back(s);
        QCoreApplication *app = QCoreApplication::instance();
        if (app && g_sessionsWatchedBy != app) {
            g_sessionsWatchedBy = app;
            qAddPostRoutine(endSessionsWithApplication);
        }
    }
    // The thread holds its session until it ends; nothing joins it, so that
    // no caller (and no closing program) waits for a server's last reply.
    s->m_thread = std::thread([self = s] { self->loop(); });
    s->m_thread.detach();
    return s;
}

SessionThread::~SessionThread() = default;

// Jobs are accepted even after close() until loop() finds the queue empty. It sets `m_stopped`
// under the same mutex, so no job is queued that nobody will run.
void SessionThread::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopped) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_all();
            return;
        }
    }
    // The thread has ended: the job goes unrun, and its caller learns so.
    job = nullptr;
}

void SessionThread::loop()
{
    pthread_setname_np(pthread_self(), "ftp-session");
    EnsureCurl();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_closing; });
            // close() alone does not end the thread: jobs already queued run first.
            if (m_jobs.empty()) {
                m_stopped = true;
                break;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
    // The connection ends here: its QUIT, the reply waited for no longer
    // than the session's reply limit.
    m_driver.reset();
    {
        // Set under the mutex EndSessionThreads() waits with, so the change cannot fall between
        // its check and its sleep and the wake be missed.
        std::lock_guard lock(g_sessionMutex);
        m_ended = true;
    }
    g_sessionEnded.notify_all();
}

// Keeps one driver and handle across jobs, with a new driver after a shutdown. run() uses
// `m_driver` right after `t.start()`, so a driver must have been made here by then.
CURL *SessionThread::handle()
{
    if (!m_driver || !m_driver->alive())
        m_driver = std::make_unique<MultiDriver>();
    return m_driver->handle();
}

flow::Task<void> SessionThread::run(const Transfer &t, std::shared_ptr<CallerQueue> queue)
{
    bool done = false;
    auto finish = std::make_shared<Finish>(queue, &done);
    post([this, &t, finish] {
        CURL *e = t.start();
        if (!e)
            return;
        if (m_cancelled) {
            t.end(e, CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        bool ended = false;
        m_driver->add(e, [&t, e, &ended](CURLcode rc) {
            ended = true;
            t.end(e, rc);
        });
        // A blocking step inside poll() ends within about a second of a
        // cancel: the transfer's progress callback reads the flag.
        while (!ended) {
            if (m_cancelled) {
                m_driver->remove(e);
                break;
            }
            m_driver->poll(50);
        }
    });
    finish.reset();
    co_await queue->until(&done);
}

void SessionThread::close()
{
    std::lock_guard lock(m_mutex);
    m_closing = true;
    m_wake.notify_all();
}

void CancelRunningTransfers()
{
    {
        std::lock_guard lock(g_sessionMutex);
        for (const std::weak_ptr<SessionThread> &w : g_sessions)
            if (std::shared_ptr<SessionThread> s = w.lock())
                s->cancel();
    }
    PostToNetworkThread([] { HttpDriver().removeAll(); }, false);
}

void EndSessionThreads(int waitMs)
{
    std::unique_lock lock(g_sessionMutex);
    std::vector<std::shared_ptr<SessionThread>> live;
    for (const std::weak_ptr<SessionThread> &w : g_sessions)
        if (std::shared_ptr<SessionThread> s = w.lock())
            live.push_back(s);
    for (const auto &s : live) {
        s->cancel();
        s->close();
    }
    // `waitMs` limits the wait for all sessions together. Waiting releases the mutex, which loop()
    // needs to set `m_ended`; a session still running afterwards is left to itself.
    g_sessionEnded.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        return std::all_of(live.begin(), live.end(), [](const auto &s) { return s->m_ended.load(); });
    });
    // `live` is destroyed before `lock` and may hold a session's last reference, so the mutex is
    // released first.
    lock.unlock();
}

// ---------------------------------------------------------------- the driver

MultiDriver::MultiDriver() : m_multi((EnsureCurl(), curl_multi_init())), m_evented(OnNetworkThread())
{
    // Elsewhere the owner calls poll(); on the network thread libcurl names its sockets and
    // time-outs through the callbacks, and the event loop calls act().
    if (!m_evented)
        return;
    tl_drivers->push_back(this);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_kick = std::make_unique<QTimer>();
    m_kick->setInterval(kKickMs);
    QObject::connect(m_kick.get(), &QTimer::timeout, [this] { act(CURL_SOCKET_BAD, 0); });
}

MultiDriver::~MultiDriver()
{
    shutdown();
}

// May be called repeatedly. Running transfers get their aborted result while the multi handle
// still exists; afterwards the null `m_multi` makes add() refuse and poll() do nothing.
void MultiDriver::shutdown()
{
    if (!m_multi)
        return;
    removeAll();
    if (m_own) {
        curl_easy_cleanup(m_own);
        m_own = nullptr;
    }
    curl_multi_cleanup(m_multi);   // may still report sockets gone
    m_multi = nullptr;
    // Deleted from the event loop: one of them may be the one whose signal runs.
    for (auto &[s, w] : m_watches) {
        for (QSocketNotifier *n : {w.read, w.write}) {
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
        }
    }
    m_watches.clear();
    for (std::unique_ptr<QTimer> *t : {&m_timer, &m_kick}) {
        if (*t) {
            (*t)->stop();
            t->release()->deleteLater();
        }
    }
    if (m_evented && tl_drivers)
        std::erase(*tl_drivers, this);
}

CURL *MultiDriver::handle()
{
    if (!m_own && m_multi)
        m_own = curl_easy_init();
    return m_own;
}

// After shutdown(), `ended` runs inside this call, so the caller must be ready for it before add()
// returns.
void MultiDriver::add(CURL *easy, std::function<void(CURLcode)> ended)
{
    if (!m_multi) {
        ended(CURLE_ABORTED_BY_CALLBACK);
        return;
    }
    m_running[easy] = std::move(ended);
    curl_multi_add_handle(m_multi, easy);
    if (m_kick && !m_kick->isActive())
        m_kick->start();
}

// The entry leaves the map and libcurl lets go of the handle before `ended` runs, so the callback
// may add the handle again. An unknown handle is ignored.
void MultiDriver::remove(CURL *easy)
{
    auto it = m_running.find(easy);
    if (it == m_running.end())
        return;
    std::function<void(CURLcode)> ended = std::move(it->second);
    m_running.erase(it);
    curl_multi_remove_handle(m_multi, easy);
    if (m_running.empty() && m_kick)
        m_kick->stop();
    ended(CURLE_ABORTED_BY_CALLBACK);
}

void MultiDriver::removeAll()
{
    // Starts from the front each time, because a callback may itself add or remove transfers and
    // invalidate an iterator.
    while (!m_running.empty())
        remove(m_running.begin()->first);
}

void MultiDriver::poll(int ms)
{
    if (!m_multi)
        return;
    int running = 0;
    curl_multi_perform(m_multi, &running);
    collect();
    if (m_running.empty())
        return;
    curl_multi_poll(m_multi, nullptr, 0, ms, nullptr);
    curl_multi_perform(m_multi, &running);
    collect();
}

int MultiDriver::onSocket(CURL *, curl_socket_t s, int what, void *userp, void *)
{
    static_cast<MultiDriver *>(userp)->watch(s, what);
    return 0;
}

int MultiDriver::onTimer(CURLM *, long ms, void *userp)
{
    auto *d = static_cast<MultiDriver *>(userp);
    if (!d->m_timer)
        return 0;
    // A negative time asks for the timer to be stopped. Longer times are cut to a day, 86,400,000
    // ms, which fits an int; 30 days, 2,592,000,000 ms, would not.
    if (ms < 0)
        d->m_timer->stop();
    else
        d->m_timer->start(int(std::min<long>(ms, 24L * 3600 * 1000)));
    return 0;
}

void MultiDriver::watch(curl_socket_t s, int what)
{
    // May run inside a notifier's own signal, through act(), so notifiers are disabled at once but
    // deleted later.
    auto retire = [](QSocketNotifier *&n) {
        if (!n)
            return;
        n->setEnabled(false);
        n->deleteLater();
        n = nullptr;
    };
    if (what == CURL_POLL_REMOVE) {
        auto it = m_watches.find(s);
        if (it != m_watches.end()) {
            retire(it->second.read);
            retire(it->second.write);
            m_watches.erase(it);
        }
        return;
    }
    if (!m_evented)
        return;
    Watch &w = m_watches[s];
    // A change from CURL_POLL_IN to CURL_POLL_OUT disables the read notifier but keeps it for
    // reuse, and creates the write notifier if needed.
    const bool reading = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool writing = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    auto arm = [this, s](QSocketNotifier *&n, QSocketNotifier::Type type, int event, bool on) {
        if (!n && on) {
            n = new QSocketNotifier(qintptr(s), type);
            QObject::connect(n, &QSocketNotifier::activated, [this, s, event] { act(s, event); });
        }
        if (n)
            n->setEnabled(on);
    };
    arm(w.read, QSocketNotifier::Read, CURL_CSELECT_IN, reading);
    arm(w.write, QSocketNotifier::Write, CURL_CSELECT_OUT, writing);
}

void MultiDriver::act(curl_socket_t s, int events)
{
    if (m_acting || !m_multi) {
        // libcurl is running below us: a socket that is still ready reports
        // again, a time-out is tried again shortly.
        if (s == CURL_SOCKET_TIMEOUT && m_timer)
            m_timer->start(5);
        return;
    }
    m_acting = true;
    int running = 0;
    // libcurl defines CURL_SOCKET_TIMEOUT as CURL_SOCKET_BAD, so both the time-out timer and the
    // kick come through here; only real sockets reach the other branch.
    if (s == CURL_SOCKET_BAD) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        curl_multi_socket_all(m_multi, &running);
#pragma GCC diagnostic pop
    } else {
        curl_multi_socket_action(m_multi, s, events, &running);
    }
    m_acting = false;
    collect();
}

void MultiDriver::collect()
{
    int queued = 0;
    // Tested on each round, as an `ended` callback may shut the driver down.
    while (m_multi) {
        CURLMsg *msg = curl_multi_info_read(m_multi, &queued);
        if (!msg)
            break;
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL *easy = msg->easy_handle;
        // Copied now: the message is no longer valid once the handle is removed.
        const CURLcode rc = msg->data.result;
        auto it = m_running.find(easy);
        if (it == m_running.end())
            continue;
        std::function<void(CURLcode)> ended = std::move(it->second);
        m_running.erase(it);
        curl_multi_remove_handle(m_multi, easy);
        if (m_running.empty() && m_kick)
            m_kick->stop();
        ended(rc);
    }
}

} // namespace net
