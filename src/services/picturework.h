#pragma once
// Picture work away from the window's thread. Decoding a picture that came
// from outside may take a second however well its header was checked, so it
// runs on the picture threads (two, living as long as the program: a slow
// picture leaves the other free, and the threads' memory is reused rather
// than taken anew for every picture) while the window's event loop turns.
//
// PictureWork hands work to those threads and runs its `done` on its own
// thread from the event loop; once the PictureWork object is gone (or
// cancelAll is called), work not yet started is skipped, a decode in
// progress stops, and no `done` runs. DecodePictureAsync and
// RunPictureWork are the same as steps of a flow (flow.h).

#include "flow.h"
#include "picturedecode.h"

#include <QObject>
#include <functional>
#include <memory>

// The priorities of picture work: what the operator waits for
// (RunPictureWork, DecodePictureWaiting) above the panes' own work (0), and
// board tiles below both. Board work runs on picture threads of its own, so
// that queued tiles never hold a thread that other work needs; the memory
// budget grants waiting work by the same priorities (picturebudget.h).
constexpr int kWaitedPicturePriority = 1;
constexpr int kBoardPicturePriority = -1;

class PictureWork : public QObject {
    Q_OBJECT
public:
    explicit PictureWork(QObject *parent = nullptr);
    ~PictureWork() override;

    // `work` runs on a picture thread, then `done` here; work of a higher
    // priority is taken before queued work of a lower one, by the threads
    // and by the memory budget.
    void start(std::function<void()> work, std::function<void()> done, int priority = 0);
    // Decodes on a picture thread and hands the result to `done` here. The
    // request's own cancel flag is replaced by this object's.
    void decode(PictureRequest request, std::function<void(const DecodedPicture &)> done, int priority = 0);
    // Stops everything started here so far: no `done` of it runs.
    void cancelAll();
    // Pieces of work started and not yet done.
    int pending() const { return m_pending; }

private:
    struct Link;
    std::shared_ptr<Link> m_link;
    int m_pending = 0;
};

// Runs `work` on a picture thread, ahead of queued board work; the flow
// goes on when it is done (flow.h).
flow::Task<void> RunPictureWork(std::function<void()> work);
// Pieces of work handed to the picture threads and not yet finished there,
// of every owner (the benchmarks wait for a refused picture with it).
int PictureJobsInFlight();
// The same for one decode.
flow::Task<DecodedPicture> DecodePictureAsync(PictureRequest request);
