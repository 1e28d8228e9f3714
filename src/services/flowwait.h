#pragma once
// For tools, benchmarks and tests without windows only: runs a flow to its
// end and returns its result, the calling thread's event loop turning
// meanwhile. Nothing of the program's windows may call it (a nested loop on
// the window's thread would hold every flow started inside it).

#include "flow.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace flow {

namespace detail {
template <class T>
Task<void> storeResult(Task<T> task, std::optional<T> *out, bool *done)
{
    out->emplace(co_await task);
    *done = true;
}
inline Task<void> storeVoid(Task<void> task, bool *done)
{
    co_await task;
    *done = true;
}
} // namespace detail

template <class T>
T WaitFor(Task<T> task)
{
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        Start(nullptr, detail::storeVoid(std::move(task), &done));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        std::optional<T> out;
        Start(nullptr, detail::storeResult(std::move(task), &out, &done));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return std::move(*out);
    }
}

} // namespace flow
