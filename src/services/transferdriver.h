#pragma once
// How the network layer (net.cpp) runs its libcurl transfers.
//
// HTTP reads run on one network thread, which no FTP session uses. It is
// started by the first read and ended with the application object (or by
// EndNetworkThread). It sets each handle up, drives the reads through a
// multi handle moved by its own event loop (libcurl names the sockets it
// waits on and the time it next needs; socket notifiers and a timer call it
// back), reads the results and cleans the handles up.
//
// Each FTP session has a thread of its own (SessionThread): some of
// libcurl's FTP steps block (after an upload's last byte it waits for the
// server's "226", at the end for the reply to QUIT), and such a step may
// hold only its own session, never a read or another session. Every reply
// wait is bounded (Limits::replyTimeoutSec), and a cancel reaches a blocked
// step within about a second through the transfer's progress callback.
//
// The asking thread never calls libcurl. It hands the work to the network
// thread and learns what happens through closures the network thread posts
// back to it (CallerQueue): progress, then the end, in order, run on the
// asking thread from its event loop (from its wait when it runs none).
// Cancelling is a message to the network thread too.
//
// Without an application object there is no network thread: the work then
// runs on the asking thread, its multi handle polled with short time-outs.

#include "flow.h"

#include <curl/curl.h>

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class QObject;
class QSocketNotifier;
class QTimer;

namespace net {

// Closures posted from any thread, run on the thread that made the queue,
// in the order they were posted. Nothing runs once the queue is closed.
class CallerQueue : public std::enable_shared_from_this<CallerQueue> {
public:
    // On the thread that is to run the closures.
    static std::shared_ptr<CallerQueue> make();
    CallerQueue(const CallerQueue &) = delete;
    CallerQueue &operator=(const CallerQueue &) = delete;

    // Any thread.
    void post(std::function<void()> fn);
    // The queue's thread: runs what has been posted so far.
    void runPosted();
    // The queue's thread, in a flow: the flow goes on, from the event loop,
    // once `flag` holds (a closure posted here sets it). A thread without an
    // event loop (a tool's) waits here for it instead.
    flow::Wait<void> until(const bool *flag);
    // The queue's thread: drops what is posted from now on.
    void close();

private:
    CallerQueue() = default;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
    QObject *m_receiver = nullptr;   // the thread's receiver of posted runs; null: none
    bool m_wakePending = false;
    bool m_closed = false;
    // The flow waiting for a flag (until), on the queue's thread.
    const bool *m_untilFlag = nullptr;
    std::function<void()> m_untilDone;
    void waitForMore(const bool *flag);
};

// Progress figures reported on the network thread, handed to the caller's
// thread: only the latest pair counts, and at most one hand-over is on its
// way at a time, so a fast transfer never floods the caller's event loop.
class ProgressRelay {
public:
    ProgressRelay(std::shared_ptr<CallerQueue> queue, std::function<void(qint64, qint64)> fn);
    // The network thread.
    void report(qint64 a, qint64 b);

private:
    struct State;
    std::shared_ptr<CallerQueue> m_queue;
    std::shared_ptr<State> m_state;
};

// One libcurl multi handle and the transfers it runs, on the thread that
// made it (the network thread; without an application, the asking thread,
// which polls it). Ending it ends its transfers, the handle it holds for a
// connection of its own (an FTP session's), and the connections it kept.
class MultiDriver {
public:
    MultiDriver();
    ~MultiDriver();
    MultiDriver(const MultiDriver &) = delete;
    MultiDriver &operator=(const MultiDriver &) = delete;

    // Starts a transfer; `ended` runs on this driver's thread with its result.
    void add(CURL *easy, std::function<void(CURLcode)> ended);
    // Stops a running transfer at once: its `ended` runs with
    // CURLE_ABORTED_BY_CALLBACK.
    void remove(CURL *easy);
    // The easy handle kept for this driver's own connection (made at the
    // first call, cleaned up with the driver).
    CURL *handle();
    // Moves a polled driver's transfers, waiting up to `ms` for its sockets.
    void poll(int ms);
    // False once the driver has ended (the network thread ended with it).
    bool alive() const { return m_multi != nullptr; }
    // Moved by the network thread's event loop (else polled).
    bool evented() const { return m_evented; }
    // Ends every running transfer as cancelled (as remove() does).
    void removeAll();
    // Ends every transfer (as remove() does), the own handle and the multi
    // handle with its connections.
    void shutdown();

private:
    struct Watch {
        QSocketNotifier *read = nullptr, *write = nullptr;
    };

    static int onSocket(CURL *, curl_socket_t s, int what, void *userp, void *);
    static int onTimer(CURLM *, long ms, void *userp);
    void watch(curl_socket_t s, int what);
    // A socket that is ready, the time-out that is due (CURL_SOCKET_TIMEOUT)
    // or every transfer (CURL_SOCKET_BAD).
    void act(curl_socket_t s, int events);
    void collect();

    CURLM *m_multi;
    const bool m_evented;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<QTimer> m_kick;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    std::unordered_map<CURL *, std::function<void(CURLcode)>> m_running;
    CURL *m_own = nullptr;
    bool m_acting = false;
};

struct Transfer;

// The thread of one FTP session: its transfers run there one after another,
// each on the session's own multi handle, polled. Closing the session hands
// the handle's end (its QUIT and the bounded wait for the reply) to the
// thread and returns at once; the thread ends after it by itself.
class SessionThread : public std::enable_shared_from_this<SessionThread> {
public:
    static std::shared_ptr<SessionThread> start();
    ~SessionThread();
    SessionThread(const SessionThread &) = delete;
    SessionThread &operator=(const SessionThread &) = delete;

    // Runs the transfer there; the flow goes on once it ended (or was
    // cancelled). Closures posted to `queue` meanwhile run on the caller's
    // thread from its event loop. `t.driver` is not used: the session's own
    // driver runs it. `t` lives until then.
    flow::Task<void> run(const Transfer &t, std::shared_ptr<CallerQueue> queue);
    // Any thread: ends the transfer that runs (a blocked reply wait within
    // about a second) and refuses every later one. The flag is read by the
    // session's thread.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    const std::atomic<bool> *cancelFlag() const { return &m_cancelled; }
    // The caller's side: the connection ends on the session's thread, which
    // then ends; nothing waits for it.
    void close();
    // On the session's thread: the easy handle of the session's connection.
    CURL *handle();

private:
    SessionThread() = default;
    void loop();
    void post(std::function<void()> job);
    friend void EndSessionThreads(int waitMs);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_closing = false;
    bool m_stopped = false;   // the loop has ended: jobs go unrun
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_ended{false};
    std::unique_ptr<MultiDriver> m_driver;   // on the session's thread only
    std::thread m_thread;
};

// Cancels every session thread that still runs and waits up to `waitMs` for
// them to end; one that has not ended by then is left to end by itself.
void EndSessionThreads(int waitMs);

// Runs `job` on the network thread, after every job posted before it, and
// returns at once; the thread starts when none runs, unless `start` is
// false. False, with the job not run, when there is no network thread (no
// application object, or it is ending).
bool PostToNetworkThread(std::function<void()> job, bool start = true);
// The same, but a job that finds no network thread runs here and now.
void RunOnNetworkThread(std::function<void()> job);
// On the network thread: the driver that HTTP transfers share.
MultiDriver &HttpDriver();
// Ends the network thread: every HTTP read still running ends (as
// cancelled), every handle is cleaned up, and the thread is joined. The
// next read starts a new one. Runs by itself when the application object
// goes, and so does EndSessionThreads (FTP sessions are not its own).
void EndNetworkThread();
// Whether the calling thread is the network thread.
bool OnNetworkThread();
// libcurl's global set-up, once for the program.
void EnsureCurl();

// One transfer as the network thread runs it. `driver` (null: the shared
// HTTP driver) and `start` run there first; `start` sets up and returns the
// handle (null: nothing to run, and `end` does not run); `end` reads the
// results there once the transfer ended.
struct Transfer {
    std::function<MultiDriver *()> driver;
    std::function<CURL *()> start;
    std::function<void(CURL *, CURLcode)> end;
};
// Runs the transfer; the flow goes on once it ended. Closures posted to
// `queue` meanwhile run on the caller's thread from its event loop. Without
// an application object it runs here and now.
flow::Task<void> RunTransfer(const Transfer &t, std::shared_ptr<CallerQueue> queue);

} // namespace net
