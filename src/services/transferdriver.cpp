#include "transferdriver.h"

#include "net.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>

namespace net {

namespace {

// Some steps libcurl takes without naming a socket or a time for the next
// (an FTP data connection opened right after a quick EPSV answer): while a
// transfer runs, every transfer is driven this often as well.
constexpr int kKickMs = 50;

// Runs the transfers of a multi handle to their end, pumping events between
// polls.
void pollTransfer(CURLM *multi)
{
    int running = 1;
    for (;;) {
        curl_multi_perform(multi, &running);
        if (!running)
            break;
        curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        pumpEvents();
    }
}

} // namespace

MultiDriver::MultiDriver()
    : m_multi(curl_multi_init()), m_evented(QCoreApplication::instance() && QThread::currentThread()->eventDispatcher())
{
    if (!m_evented)
        return;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_kick.setInterval(kKickMs);
    QObject::connect(&m_kick, &QTimer::timeout, [this] { act(CURL_SOCKET_BAD, 0); });
}

MultiDriver::~MultiDriver()
{
    curl_multi_cleanup(m_multi);   // may still report sockets gone
    m_timer.stop();
}

CURLcode MultiDriver::run(CURL *easy)
{
    m_easy = easy;
    m_done = false;
    m_result = CURLE_OK;
    curl_multi_add_handle(m_multi, easy);
    if (m_evented) {
        m_kick.start();
        while (!m_done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_kick.stop();
    } else {
        pollTransfer(m_multi);
        collect();
    }
    curl_multi_remove_handle(m_multi, easy);
    m_easy = nullptr;
    m_retired.clear();
    return m_result;
}

int MultiDriver::onSocket(CURL *, curl_socket_t s, int what, void *userp, void *)
{
    static_cast<MultiDriver *>(userp)->watch(s, what);
    return 0;
}

int MultiDriver::onTimer(CURLM *, long ms, void *userp)
{
    auto *d = static_cast<MultiDriver *>(userp);
    if (ms < 0)
        d->m_timer.stop();
    else
        d->m_timer.start(int(std::min<long>(ms, 24L * 3600 * 1000)));
    return 0;
}

void MultiDriver::retire(std::unique_ptr<QSocketNotifier> &n)
{
    if (!n)
        return;
    n->setEnabled(false);
    m_retired.push_back(std::move(n));
}

void MultiDriver::watch(curl_socket_t s, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto it = m_watches.find(s);
        if (it != m_watches.end()) {
            retire(it->second.read);
            retire(it->second.write);
            m_watches.erase(it);
        }
        return;
    }
    Watch &w = m_watches[s];
    const bool reading = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool writing = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    auto arm = [this, s](std::unique_ptr<QSocketNotifier> &n, QSocketNotifier::Type type, int event, bool on) {
        if (!n && on) {
            n = std::make_unique<QSocketNotifier>(qintptr(s), type);
            QObject::connect(n.get(), &QSocketNotifier::activated, [this, s, event] { act(s, event); });
        }
        if (n)
            n->setEnabled(on);
    };
    arm(w.read, QSocketNotifier::Read, CURL_CSELECT_IN, reading);
    arm(w.write, QSocketNotifier::Write, CURL_CSELECT_OUT, writing);
}

void MultiDriver::act(curl_socket_t s, int events)
{
    if (m_acting) {
        // libcurl is running below us (one of its callbacks pumped events):
        // a socket that is still ready reports again, a time-out is tried
        // again shortly.
        if (s == CURL_SOCKET_TIMEOUT)
            m_timer.start(5);
        return;
    }
    m_acting = true;
    int running = 0;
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
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && m_easy && msg->easy_handle == m_easy) {
            m_result = msg->data.result;
            m_done = true;
        }
    }
}

} // namespace net
