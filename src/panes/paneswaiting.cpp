// The waiting forms of the panes' steps, for the callers not yet written as
// flows. Each nests an event loop on the window's thread: none may stay.
#include "lastrx.h"
#include "sendtotx.h"
#include "services/flowwait.h"

namespace panes {


TxItem PrepareTxItem(const AppState &app, const QString &path, const QString &kind, const QLocale &locale,
                     QSize videoSize, QSize box)
{
    return flow::WaitFor(PrepareTxItemAsync(app, path, kind, locale, videoSize, box));
}

bool UploadTxItem(AppState &app, ServerItem &server, const QString &path)
{
    return flow::WaitFor(UploadTxItemAsync(app, server, path));
}

LastRxPane LoadLastRx(const AppState &app, const std::function<QString(const QString &)> &playVideo,
                      const QLocale &locale, QSize box)
{
    return flow::WaitFor(LoadLastRxAsync(app, playVideo, locale, box));
}

} // namespace panes
