#pragma once
// Picture work away from the window's thread. Decoding a picture that came
// from outside may take seconds however well its header was checked, so it
// runs on the picture thread (one thread: one large decode at a time keeps
// the memory of the decodes bounded) while the window's event loop turns.
//
// PictureWork hands work to that thread and runs its `done` on its own
// thread from the event loop; once the PictureWork object is gone, work
// not yet started is skipped and no `done` runs. RunPictureWork waits for
// one piece of work while letting the window's events run, for callers
// that the windows treat as synchronous.

#include <QObject>
#include <functional>
#include <memory>

class PictureWork : public QObject {
    Q_OBJECT
public:
    explicit PictureWork(QObject *parent = nullptr);
    ~PictureWork() override;

    // `work` runs on the picture thread, then `done` here; work of a higher
    // priority is taken before queued work of a lower one.
    void start(std::function<void()> work, std::function<void()> done, int priority = 0);
    // Pieces of work started and not yet done.
    int pending() const { return m_pending; }

private:
    struct Link;
    std::shared_ptr<Link> m_link;
    int m_pending = 0;
};

// Runs `work` on the picture thread, ahead of queued board work, and returns
// when it is done; the window's events run meanwhile.
void RunPictureWork(const std::function<void()> &work);
