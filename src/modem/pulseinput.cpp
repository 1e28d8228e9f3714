/*
 * Records mono 16-bit sound from a PulseAudio server through a libpulse main loop that runs only
 * while the caller is inside open or readAll. Opening builds loop, context and stream in that
 * order, running rounds until each connection has settled; reading runs rounds until nothing more
 * is ready and then empties the stream's buffer. The loop gives libpulse a table of functions to
 * create, change and free events, and each round calls the events that are due. An event freed
 * during a round is only marked dead and is deleted at the round's end, so a callback may free its
 * own event or another one.
 */
#include "pulseinput.h"

#include <QElapsedTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/stream.h>

#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

// libpulse's own main loop wakes itself through a pipe whenever an event is
// switched on or a timer moved while it dispatches, which it does for every
// message from the server: with a piece every 2 ms that is thousands of
// calls a second. This loop is run by one thread only, between its own
// rounds, so it needs no wake-up at all; one poll covers every socket and
// everything ready is dispatched in that round.
struct pa_io_event {
    // libpulse hands over just the event when it changes or frees one, so the event itself has to
    // lead back to its loop.
    PulseLoop *loop;
    int fd;
    pa_io_event_flags_t events;
    pa_io_event_cb_t cb;
    void *userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    // Set by kill: from then on the rounds pass the event over, and reap deletes it.
    bool dead = false;
};

// A timer that fires once: the round disarms it before the callback, and it rests until libpulse
// restarts it.
struct pa_time_event {
    PulseLoop *loop;
    bool armed;
    int64_t dueUs; // on the monotonic clock
    pa_time_event_cb_t cb;
    void *userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

// Work that runs in every round for as long as it is enabled; running it does not switch it off.
struct pa_defer_event {
    PulseLoop *loop;
    bool enabled;
    pa_defer_event_cb_t cb;
    void *userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

namespace {

int64_t monotonicUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// libpulse marks times on the monotonic clock with this bit of tv_usec;
// others are wall-clock times.
constexpr long MonotonicMark = 1L << 30;

int64_t dueOf(const timeval *tv)
{
    // The value does not matter here, as both callers leave a timer without a time disarmed.
    if (!tv)
        return 0;
    // Microseconds below a million need 20 bits, so the mark is free to sit above them. Left in,
    // it would put the time about 1,074 seconds too late.
    const int64_t us = int64_t(tv->tv_sec) * 1000000 + (tv->tv_usec & ~MonotonicMark);
    if (tv->tv_usec & MonotonicMark)
        return us;
    timeval wall;
    gettimeofday(&wall, nullptr);
    const int64_t wallUs = int64_t(wall.tv_sec) * 1000000 + wall.tv_usec;
    // Carries the distance from now over to the monotonic clock: a wall time 250 ms ahead becomes
    // the monotonic now plus 250,000. A later change of the wall clock no longer moves it.
    return monotonicUs() + (us - wallUs);
}

} // namespace

class PulseLoop {
public:
    PulseLoop()
    {
        // The functions below capture nothing, since libpulse takes plain C function pointers.
        // Those that create an event find the loop through this pointer.
        api_.userdata = this;
        api_.io_new = [](pa_mainloop_api *a, int fd, pa_io_event_flags_t ev, pa_io_event_cb_t cb,
                         void *ud) -> pa_io_event * {
            auto *l = static_cast<PulseLoop *>(a->userdata);
            auto *e = new pa_io_event{l, fd, ev, cb, ud};
            l->ios_.push_back(e);
            return e;
        };
        api_.io_enable = [](pa_io_event *e, pa_io_event_flags_t ev) { e->events = ev; };
        api_.io_free = [](pa_io_event *e) { e->loop->kill(e); };
        api_.io_set_destroy = [](pa_io_event *e, pa_io_event_destroy_cb_t cb) { e->destroy = cb; };
        api_.time_new = [](pa_mainloop_api *a, const timeval *tv, pa_time_event_cb_t cb,
                           void *ud) -> pa_time_event * {
            auto *l = static_cast<PulseLoop *>(a->userdata);
            auto *e = new pa_time_event{l, tv != nullptr, dueOf(tv), cb, ud};
            l->times_.push_back(e);
            return e;
        };
        api_.time_restart = [](pa_time_event *e, const timeval *tv) {
            e->armed = tv != nullptr;
            e->dueUs = dueOf(tv);
        };
        api_.time_free = [](pa_time_event *e) { e->loop->kill(e); };
        api_.time_set_destroy = [](pa_time_event *e, pa_time_event_destroy_cb_t cb) { e->destroy = cb; };
        api_.defer_new = [](pa_mainloop_api *a, pa_defer_event_cb_t cb, void *ud) -> pa_defer_event * {
            auto *l = static_cast<PulseLoop *>(a->userdata);
            auto *e = new pa_defer_event{l, true, cb, ud};
            l->defers_.push_back(e);
            return e;
        };
        api_.defer_enable = [](pa_defer_event *e, int b) { e->enabled = b != 0; };
        api_.defer_free = [](pa_defer_event *e) { e->loop->kill(e); };
        api_.defer_set_destroy = [](pa_defer_event *e, pa_defer_event_destroy_cb_t cb) { e->destroy = cb; };
        // Nothing to stop: the loop ends when its owner calls no further round.
        api_.quit = [](pa_mainloop_api *, int) {};
    }

    ~PulseLoop()
    {
        // Events that libpulse has not freed still get their destroy callback before reap deletes
        // them.
        for (auto *e : ios_)
            kill(e);
        for (auto *e : times_)
            kill(e);
        for (auto *e : defers_)
            kill(e);
        reap();
    }

    pa_mainloop_api *api() { return &api_; }

    // One round: due deferred work and timers, then one poll (waiting up to
    // `waitMs`, less when a timer is due sooner) and every ready socket.
    // How many events ran, or -1 when the poll failed.
    int round(int waitMs)
    {
        // Deferred work goes first because it may switch on sockets or move timers, which the wait
        // and the poll list below must already take into account.
        int ran = runDefers();
        const int64_t now = monotonicUs();
        int64_t waitUs = int64_t(waitMs) * 1000;
        for (auto *e : times_)
            if (!e->dead && e->armed)
                waitUs = std::min(waitUs, std::max<int64_t>(0, e->dueUs - now));
        // Deferred work still enabled is due again at once, so the poll must not sleep.
        for (auto *e : defers_)
            if (!e->dead && e->enabled)
                waitUs = 0;
        fds_.clear();
        polled_.clear();
        for (auto *e : ios_) {
            if (e->dead)
                continue;
            short want = 0;
            if (e->events & PA_IO_EVENT_INPUT)
                want |= POLLIN;
            if (e->events & PA_IO_EVENT_OUTPUT)
                want |= POLLOUT;
            // A socket without wanted events is listed too, since poll reports errors and hang-ups
            // regardless.
            fds_.push_back(pollfd{e->fd, want, 0});
            polled_.push_back(e);
        }
        // Rounded up to whole milliseconds: 1,500 us waits 2 ms. Rounded down, the last fraction
        // before a timer would become a run of polls that do not wait.
        const int n = poll(fds_.data(), nfds_t(fds_.size()), int((waitUs + 999) / 1000));
        // An interruption by a signal is no failure; the round goes on to its timers with no
        // socket ready.
        if (n < 0 && errno != EINTR)
            return -1;
        for (size_t i = 0; n > 0 && i < fds_.size(); ++i) {
            pa_io_event *e = polled_[i];
            const short r = fds_[i].revents;
            // A callback earlier in this pass may have freed this event. The pointer is still
            // good, as nothing is deleted before reap.
            if (!r || e->dead)
                continue;
            const int f = ((r & POLLIN) ? PA_IO_EVENT_INPUT : 0) | ((r & POLLOUT) ? PA_IO_EVENT_OUTPUT : 0)
                | ((r & POLLHUP) ? PA_IO_EVENT_HANGUP : 0) | ((r & (POLLERR | POLLNVAL)) ? PA_IO_EVENT_ERROR : 0);
            e->cb(&api_, e, e->fd, pa_io_event_flags_t(f), e->userdata);
            ++ran;
        }
        // Read again because the poll may have slept until a timer fell due.
        const int64_t after = monotonicUs();
        // Goes by index because a callback may create timers, and the growing vector would make
        // iterators invalid.
        for (size_t i = 0; i < times_.size(); ++i) {
            pa_time_event *e = times_[i];
            if (e->dead || !e->armed || e->dueUs > after)
                continue;
            // Disarmed before the call, so that a restart made inside the callback stays in force.
            e->armed = false;
            const int64_t us = e->dueUs; // reported as the monotonic time it was due
            timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000)};
            e->cb(&api_, e, &tv, e->userdata);
            ++ran;
        }
        // Work that the callbacks have just enabled runs in this round, not the next. It counts as
        // run, which keeps readAll going.
        ran += runDefers();
        reap();
        return ran;
    }

private:
    int runDefers()
    {
        int ran = 0;
        for (size_t i = 0; i < defers_.size(); ++i) {
            pa_defer_event *e = defers_[i];
            if (!e->dead && e->enabled) {
                e->cb(&api_, e, e->userdata);
                ++ran;
            }
        }
        return ran;
    }

    // Takes an event out of use without deleting it. A second call for the same event does
    // nothing, so its destroy callback runs once.
    template<typename E> void kill(E *e)
    {
        if (e->dead)
            return;
        e->dead = true;
        if (e->destroy)
            e->destroy(&api_, e, e->userdata);
        dirty_ = true;
    }

    template<typename E> static void reapList(std::vector<E *> &list)
    {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](E *e) {
                                      if (!e->dead)
                                          return false;
                                      delete e;
                                      return true;
                                  }),
                   list.end());
    }

    // Deletes the dead events. It must run only when no callback is active and polled_ is no
    // longer read, hence at the end of a round or in the destructor.
    void reap()
    {
        if (!dirty_)
            return;
        dirty_ = false;
        reapList(ios_);
        reapList(times_);
        reapList(defers_);
    }

    pa_mainloop_api api_{};
    std::vector<pa_io_event *> ios_;
    std::vector<pa_time_event *> times_;
    std::vector<pa_defer_event *> defers_;
    std::vector<pollfd> fds_;
    // Entry i belongs to fds_[i]; both are filled together in each round.
    std::vector<pa_io_event *> polled_;
    bool dirty_ = false;
};

PulseInput::~PulseInput()
{
    close();
}

template<typename Done> bool PulseInput::runUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Each round gets just the time that is left, so many short rounds together still end
        // after about ms.
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return false;
        if (loop_->round(int(left)) < 0)
            return false;
    }
    return true;
}

bool PulseInput::open(const QByteArray &source, int rate, int keepMs)
{
    // Lets an open input be opened again. Every failure below closes as well, so a false result
    // leaves nothing half open.
    close();
    loop_ = new PulseLoop;
    context_ = pa_context_new(loop_->api(), "Talvo");
    // The flag keeps libpulse from starting a server of its own when none is running.
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        close();
        return false;
    }
    const auto contextSettled = [this] {
        const pa_context_state_t s = pa_context_get_state(context_);
        // A failed or ended connection counts as settled too, so that the wait stops at once
        // instead of running its 3 seconds. That is why the state is checked once more after the
        // wait.
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    if (!runUntil(contextSettled, 3000) || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        close();
        return false;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate), 1};
    stream_ = pa_stream_new(context_, "Talvo modem input", &spec, nullptr);
    if (!stream_) {
        close();
        return false;
    }
    // Pieces of a tenth of a second when the source is ours alone; the
    // server keeps `keepMs` for a reader held up by a busy machine.
    const uint32_t bytesPerMs = uint32_t(rate) * 2 / 1000;
    pa_buffer_attr attr;
    // At 8,000 samples a second a millisecond is 16 bytes: a keepMs of 2,000 gives 32,000 bytes
    // here and 1,600 for a piece.
    attr.maxlength = uint32_t(keepMs) * bytesPerMs;
    attr.fragsize = 100 * bytesPerMs;
    // The largest value leaves a field to the server; these three matter for playback only.
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    if (pa_stream_connect_record(stream_, source.isEmpty() ? nullptr : source.constData(), &attr,
                                 PA_STREAM_ADJUST_LATENCY) < 0) {
        close();
        return false;
    }
    const auto streamSettled = [this] {
        const pa_stream_state_t s = pa_stream_get_state(stream_);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    };
    if (!runUntil(streamSettled, 3000) || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        close();
        return false;
    }
    return true;
}

bool PulseInput::readAll(QByteArray &out)
{
    if (!stream_)
        return false;
    // Everything the socket holds, without waiting for more.
    int ran = 1;
    // Stops after the first round in which nothing ran. The limit ends the loop even if events
    // keep coming without a break.
    for (int rounds = 0; ran > 0 && rounds < 10000; ++rounds)
        ran = loop_->round(0);
    if (ran < 0 || pa_context_get_state(context_) != PA_CONTEXT_READY
        || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return false;
    // One piece per peek (as the server sent it, every 2 ms when another
    // program records the source at a short latency); an empty peek ends.
    for (;;) {
        const void *data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(stream_, &data, &length) < 0)
            return false;
        // An empty buffer has no piece to drop, so this leaves before the drop below.
        if (length == 0)
            break;
        // A length without data is a gap in the recording. Zeros of the same length keep the
        // samples after it at their right time.
        if (data)
            out.append(static_cast<const char *>(data), qsizetype(length));
        else
            out.append(qsizetype(length), '\0');
        // Without the drop the next peek would return the same piece again.
        pa_stream_drop(stream_);
    }
    return true;
}

// Works on a partly opened input and may be called repeatedly. The loop goes last, because the
// stream and the context free their events through it.
void PulseInput::close()
{
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        delete loop_;
        loop_ = nullptr;
    }
}
