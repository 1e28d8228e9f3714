#pragma once
// Flows: the program's operations of several steps (a Transmit, a
// reception, a poll, a publish) written in their order of steps, without the
// window's thread ever waiting for one of them.
//
// A flow is a coroutine that returns a flow::Task. Where a step needs a
// result that takes time (a transfer, a decode, a file write, a speech, a
// pause), it `co_await`s it: the work is handed away and the window's thread
// goes back to its event loop at once. When the result arrives, the flow
// goes on from the event loop, at the top level, never from inside another
// flow's step. So flows run side by side and none holds another's end.
//
//     flow::Task<bool> upload(...)              // a step of some flow
//     {
//         if (!co_await ftp.connect())
//             co_return false;
//         co_return co_await ftp.putReplacing(name, bytes);
//     }
//     flow::Start(this, receive(address));      // a handler starts a flow
//
// A Task does nothing until it is awaited by another flow or started with
// Start; its coroutine frame holds the flow's state (the locals) for as long
// as it runs. Start runs the flow up to its first wait before it returns.
// Each started flow has an owner (`context`): when the owner is destroyed,
// the flow is not resumed again; its frame goes at the next step it would
// have taken (the work it waits for still ends, so nothing it handed away
// is left pointing into a freed frame).
//
// Rules for writing a flow:
// - parameters by value (a reference may not outlive the first wait), and
//   `this` only in a member of an object that outlives the flow's owner;
// - `co_await` a Task where it is made, never keep one for later;
// - only the window's thread runs flows;
// - no lambda that copies an object with a destructor (a QString, a
//   shared_ptr) into its captures inside a `co_await` expression: the
//   compiler frees such a closure twice. Capture by reference there (the
//   frame outlives the step), or make the std::function a named local first;
// - no `co_await` inside `&&` or `||`: split the condition; and where the
//   awaited call takes a copy of a struct of functions (a panel, hooks),
//   await it into a named local first and test that (the compiler has left
//   such a flow suspended for good inside an `if`).

#include <QObject>
#include <QPointer>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace flow {

struct Root;

// What every flow's promise holds: the flow that awaits it and the started
// flow it belongs to.
struct PromiseBase {
    std::coroutine_handle<> continuation;
    Root *root = nullptr;
    void unhandled_exception() noexcept { std::terminate(); }
};

namespace detail {
// A started flow's frame ended: it is destroyed (here, when its step is over).
void RootEnded(Root *root);

struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
    {
        PromiseBase &p = h.promise();
        if (p.continuation)
            return p.continuation;
        RootEnded(p.root);
        return std::noop_coroutine();
    }
    void await_resume() noexcept {}
};

template <class T>
struct ValuePromise : PromiseBase {
    std::optional<T> value;
    void return_value(T v) { value.emplace(std::move(v)); }
    T take() { return std::move(*value); }
};
struct VoidPromise : PromiseBase {
    void return_void() noexcept {}
    void take() noexcept {}
};
} // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : std::conditional_t<std::is_void_v<T>, detail::VoidPromise, detail::ValuePromise<T>> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        detail::FinalAwaiter final_suspend() noexcept { return {}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task &&o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    Task &operator=(Task &&o) noexcept
    {
        if (this != &o) {
            if (m_h)
                m_h.destroy();
            m_h = std::exchange(o.m_h, {});
        }
        return *this;
    }
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;
    ~Task()
    {
        if (m_h)
            m_h.destroy();
    }

    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept
    {
        m_h.promise().continuation = parent;
        m_h.promise().root = static_cast<PromiseBase &>(parent.promise()).root;
        return m_h;
    }
    T await_resume() { return m_h.promise().take(); }

    // For Start: the frame, handed over.
    Handle release() { return std::exchange(m_h, {}); }

private:
    explicit Task(Handle h) : m_h(h) {}
    Handle m_h;
};

// Starts `task` as a flow of its own, owned by `context` (null: owned by
// the program), and runs it up to its first wait.
void Start(QObject *context, Task<void> task);
namespace detail {
template <class T>
Task<void> discardResult(Task<T> task)
{
    co_await task;
}
} // namespace detail
// The same for a flow whose result nobody reads.
template <class T>
void Start(QObject *context, Task<T> task)
{
    Start(context, detail::discardResult(std::move(task)));
}

// Flows started and not yet ended.
int RunningFlows();
// True while a step of a flow runs (the thread is inside a flow, between
// two waits): an event loop entered now would be nested in it.
bool InFlowStep();

namespace detail {
// Resumes `h` from the event loop, unless its flow's owner has gone (then
// the flow's frame goes). Any thread may call it.
void ResumeLater(Root *root, std::coroutine_handle<> h);
// A started flow whose owner has gone.
bool Dropped(const Root *root);
} // namespace detail

// The result of work handed away: `Done<T>` is given to the work, which
// calls it once with the result, from any thread. The flow goes on from the
// event loop. A call after the flow has gone does nothing.
template <class T>
class Done;

namespace detail {
template <class T>
struct WaitState {
    std::coroutine_handle<> handle;
    Root *root = nullptr;
    std::optional<T> value;
    std::atomic<bool> called{false};
};
struct Nothing {};
} // namespace detail

template <class T>
class Done {
public:
    explicit Done(std::shared_ptr<detail::WaitState<T>> s) : m_state(std::move(s)) {}
    void operator()(T value) const
    {
        if (m_state->called.exchange(true))
            return;
        m_state->value.emplace(std::move(value));
        detail::ResumeLater(m_state->root, m_state->handle);
    }

private:
    std::shared_ptr<detail::WaitState<T>> m_state;
};

template <>
class Done<void> {
public:
    explicit Done(std::shared_ptr<detail::WaitState<detail::Nothing>> s) : m_state(std::move(s)) {}
    void operator()() const
    {
        if (m_state->called.exchange(true))
            return;
        m_state->value.emplace();
        detail::ResumeLater(m_state->root, m_state->handle);
    }

private:
    std::shared_ptr<detail::WaitState<detail::Nothing>> m_state;
};

// `co_await flow::Wait<T>(start)`: `start(done)` hands the work away and
// returns; the flow goes on with the value given to `done`.
template <class T>
class Wait {
    using Value = std::conditional_t<std::is_void_v<T>, detail::Nothing, T>;

public:
    explicit Wait(std::function<void(Done<T>)> start)
        : m_start(std::move(start)), m_state(std::make_shared<detail::WaitState<Value>>())
    {
    }
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h)
    {
        m_state->handle = h;
        m_state->root = static_cast<PromiseBase &>(h.promise()).root;
        m_start(Done<T>(m_state));
    }
    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_state->value);
    }

private:
    std::function<void(Done<T>)> m_start;
    std::shared_ptr<detail::WaitState<Value>> m_state;
};

// A pause of `ms` milliseconds; the window's events run meanwhile.
Wait<void> Sleep(int ms);
// The flow goes on after the events already posted have run (what the
// window has been told to paint is painted first).
Wait<void> NextTurn();

} // namespace flow
