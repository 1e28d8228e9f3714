#pragma once
// Waiting in the history tests for what the pages do on the event loop: a
// gallery's fill, the log's listing and preview, a hand-over's end.

#include "history/gallerywindow.h"
#include "history/logwindow.h"
#include "services/appstate.h"
#include "services/flow.h"

#include <QPointer>
#include <QTest>

namespace pagewaits {

constexpr int kTimeout = 30000;

// True once the page has every slot loaded (false when it never does).
inline bool filled(history::GalleryWindow *page)
{
    QPointer<history::GalleryWindow> p(page);
    return p && QTest::qWaitFor([&p] { return !p || p->isFilled(); }, kTimeout) && p;
}

// True once the log's listing and preview have ended.
inline bool settled(history::LogWindow *log)
{
    QPointer<history::LogWindow> w(log);
    return w && QTest::qWaitFor([&w] { return !w || (!w->isListing() && !w->isPreviewing()); }, kTimeout) && w;
}

// True once no item is being prepared or uploaded any more.
inline bool itemFree(const AppState &app)
{
    return QTest::qWaitFor([&app] { return !app.itemBusy(); }, kTimeout);
}

// True once every flow started has ended (tests without a program, where
// nothing else runs).
inline bool flowsEnded()
{
    return QTest::qWaitFor([] { return flow::RunningFlows() == 0; }, kTimeout);
}

} // namespace pagewaits
