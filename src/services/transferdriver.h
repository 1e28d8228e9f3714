#pragma once
// How the network layer (net.cpp) runs a libcurl transfer: one multi handle
// whose transfers move from the event loop's notifications. libcurl names
// the sockets it waits on and the time it next needs; a socket notifier and
// a timer call it back. So whatever loop runs on the thread meanwhile (the
// wait in run(), a box's own loop, a nested wait that pumps events) keeps a
// transfer moving, and none starves it into a time-out. On a thread without
// an event loop the multi interface is polled with short time-outs, pumping
// events between polls.

#include <curl/curl.h>

#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace net {

class MultiDriver {
public:
    MultiDriver();
    ~MultiDriver();
    MultiDriver(const MultiDriver &) = delete;
    MultiDriver &operator=(const MultiDriver &) = delete;

    // Runs one transfer to its end; the thread's events run meanwhile.
    CURLcode run(CURL *easy);

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read, write;
    };

    static int onSocket(CURL *, curl_socket_t s, int what, void *userp, void *);
    static int onTimer(CURLM *, long ms, void *userp);
    void retire(std::unique_ptr<QSocketNotifier> &n);
    void watch(curl_socket_t s, int what);
    // A socket that is ready, the time-out that is due (CURL_SOCKET_TIMEOUT)
    // or every transfer (CURL_SOCKET_BAD).
    void act(curl_socket_t s, int events);
    void collect();

    CURLM *m_multi;
    const bool m_evented;
    QTimer m_timer;
    QTimer m_kick;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    // Notifiers whose sockets libcurl gave up, deleted once the transfer has
    // ended (one of them may be the one whose signal is running).
    std::vector<std::unique_ptr<QSocketNotifier>> m_retired;
    CURL *m_easy = nullptr;
    bool m_done = false;
    bool m_acting = false;
    CURLcode m_result = CURLE_OK;
};

} // namespace net
