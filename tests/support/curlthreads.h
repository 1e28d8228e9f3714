#pragma once
// Which threads call libcurl. The test program defines libcurl's calls that
// make and move transfers itself: the program's libraries are static, so
// their calls land here, are counted by the calling thread, and go on to the
// library's own functions (the next definition, dlsym RTLD_NEXT). A test
// marks its window's thread and reads how many calls came on it and how many
// elsewhere, and the names of the threads they came on elsewhere.
//
// Defines functions: include it in one source file of a test program only.

#include <curl/curl.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace curlthreads {

inline std::atomic<std::thread::id> windowThread{std::this_thread::get_id()};
inline std::atomic<int> onWindowThread{0};
inline std::atomic<int> elsewhere{0};

inline std::mutex namesLock;
inline std::set<std::string> namesElsewhere;

// From now on, calls on this thread count as the window's.
inline void markWindowThread()
{
    windowThread = std::this_thread::get_id();
    onWindowThread = 0;
    elsewhere = 0;
    std::lock_guard hold(namesLock);
    namesElsewhere.clear();
}

// The names of the threads other than the window's that called libcurl
// since it was marked.
inline std::set<std::string> threadNamesElsewhere()
{
    std::lock_guard hold(namesLock);
    return namesElsewhere;
}

inline void note()
{
    if (std::this_thread::get_id() == windowThread.load()) {
        ++onWindowThread;
        return;
    }
    ++elsewhere;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard hold(namesLock);
    namesElsewhere.insert(name);
}

template <typename F>
F library(const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "curlthreads.h: libcurl has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

} // namespace curlthreads

extern "C" {

CURL *curl_easy_init()
{
    curlthreads::note();
    static const auto f = curlthreads::library<CURL *(*)()>("curl_easy_init");
    return f();
}

CURLcode curl_easy_perform(CURL *easy)
{
    curlthreads::note();
    static const auto f = curlthreads::library<CURLcode (*)(CURL *)>("curl_easy_perform");
    return f(easy);
}

CURLM *curl_multi_init()
{
    curlthreads::note();
    static const auto f = curlthreads::library<CURLM *(*)()>("curl_multi_init");
    return f();
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *easy)
{
    curlthreads::note();
    static const auto f = curlthreads::library<CURLMcode (*)(CURLM *, CURL *)>("curl_multi_add_handle");
    return f(multi, easy);
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    curlthreads::note();
    static const auto f = curlthreads::library<CURLMcode (*)(CURLM *, int *)>("curl_multi_perform");
    return f(multi, running);
}

CURLMcode curl_multi_poll(CURLM *multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int *ret)
{
    curlthreads::note();
    static const auto f =
        curlthreads::library<CURLMcode (*)(CURLM *, curl_waitfd *, unsigned int, int, int *)>("curl_multi_poll");
    return f(multi, extra, extraCount, timeoutMs, ret);
}

CURLMcode curl_multi_wait(CURLM *multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int *ret)
{
    curlthreads::note();
    static const auto f =
        curlthreads::library<CURLMcode (*)(CURLM *, curl_waitfd *, unsigned int, int, int *)>("curl_multi_wait");
    return f(multi, extra, extraCount, timeoutMs, ret);
}

CURLMcode curl_multi_socket_action(CURLM *multi, curl_socket_t s, int events, int *running)
{
    curlthreads::note();
    static const auto f =
        curlthreads::library<CURLMcode (*)(CURLM *, curl_socket_t, int, int *)>("curl_multi_socket_action");
    return f(multi, s, events, running);
}

CURLMcode curl_multi_socket_all(CURLM *multi, int *running)
{
    curlthreads::note();
    static const auto f = curlthreads::library<CURLMcode (*)(CURLM *, int *)>("curl_multi_socket_all");
    return f(multi, running);
}

} // extern "C"
