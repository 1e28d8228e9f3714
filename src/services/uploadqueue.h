#pragma once
// The program's one upload slot (AppState::uploadRunning) and the uploads
// that wait for it. One upload runs at a time. A press of the operator that
// would upload while the slot is held is refused and told
// (AppState::refuseWhileItemBusy). An upload the program starts by itself (a
// received picture's Digi-Sites publication, the start-up's change marker)
// waits for its turn instead: its caller goes on at once, and the upload is
// started from the event loop once the slot is free and the uploads queued
// before it have run. Nothing waits for a turn in a loop of its own: each
// upload is a flow (flow.h), started from the event loop's top level.

#include "flow.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>

class AppState;

// Holds the upload slot for as long as it lives, when the slot was free.
class UploadTurn {
public:
    explicit UploadTurn(AppState &app);
    ~UploadTurn();
    UploadTurn(const UploadTurn &) = delete;
    UploadTurn &operator=(const UploadTurn &) = delete;
    bool taken() const { return m_taken; }

private:
    AppState &m_app;
    bool m_taken;
};

class UploadQueue : public QObject {
    Q_OBJECT
public:
    explicit UploadQueue(AppState &app);
    ~UploadQueue() override;

    // Starts the flow that `upload` makes in its turn: at once when the slot
    // is free and nothing waits before it, else from the event loop once
    // the slot is free and the uploads queued before it have run. The flow
    // takes the slot itself (UploadTurn) before its first wait: the queue
    // starts it only while the slot is free. A queued upload is dropped,
    // never run, when `context` (when given) is destroyed first or the queue
    // is closed; a running one ends with its owner.
    void enqueue(QObject *context, std::function<flow::Task<void>()> upload);
    // Uploads queued and not yet started.
    int waiting() const { return int(m_waiting.size()); }
    // The program ends: the waiting uploads are dropped, and so is every
    // one queued from now on.
    void close();
    bool closed() const { return m_closed; }

private:
    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<flow::Task<void>()> upload;
    };
    void schedule();
    void startNext();
    void run(Entry entry);
    static flow::Task<void> runFlow(QPointer<UploadQueue> queue, std::function<flow::Task<void>()> upload);

    AppState &m_app;
    std::deque<Entry> m_waiting;
    bool m_running = false;    // a queued upload runs now
    bool m_scheduled = false;  // a start is posted
    bool m_closed = false;
};
