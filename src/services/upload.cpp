#include "upload.h"

#include "appstate.h"
#include "filesave.h"
#include "heap.h"
#include "net.h"
#include "picturework.h"
#include "uploadqueue.h"
#include "waitcursor.h"

#include <QDebug>
#include <QFile>

namespace {

// The bar's end, after the slot went back: whatever happened, the bar ends
// empty and Tx enabled.
class BarReset {
public:
    explicit BarReset(AppState &app) : m_app(app) {}
    ~BarReset()
    {
        if (UploadProgressView *v = m_app.TxProgress) {
            v->setUploadFilled(0);
            v->enableTx();
        }
    }

private:
    AppState &m_app;
};

void fail(AppState &app, const QString &why)
{
    app.setUploadFailed(true);
    qWarning().noquote() << "Upload of the current item failed:" << why;
}

} // namespace

flow::Task<void> UploadCurrentItem(AppState &app, QString path)
{
    if (app.uploadRunning()) {
        fail(app, QStringLiteral("another upload is still running"));
        co_return;
    }
    const BarReset bar(app);
    const UploadTurn turn(app);
    WaitCursor wait;
    // The source is read before the working copy goes, so that the working
    // copy itself can be sent again. Either way the old copy goes: after a
    // failure it holds nothing that could be mistaken for the sent item.
    // A camera's photo is tens of megabytes: it is read and copied on a
    // picture thread while the window's events run.
    const QString temp = app.dataPath(QStringLiteral("imgTxTemp"));
    QByteArray data;
    bool readable = false, written = false;
    co_await RunPictureWork([&] {
        {
            QFile src(path);
            if (src.open(QIODevice::ReadOnly)) {
                data = src.readAll();
                readable = src.error() == QFileDevice::NoError;
            }
        }
        if (QFile::exists(temp))
            QFile::remove(temp);
        written = readable && WriteWholeFile(temp, data);
    });
    if (!readable) {
        fail(app, QStringLiteral("cannot read ") + path);
        co_return;
    }
    if (!written) {
        fail(app, QStringLiteral("cannot write ") + temp);
        co_return;
    }

    const SettingsRecord &s = app.settings;
    // No clock: an upload that progresses runs for as long as the line
    // needs; a stalled one is ended by the low-speed guard, a silent server
    // by the reply limit.
    net::Limits limits;
    net::FtpSession ftp({s.TxServerAddress, s.TxServerUser, s.TxServerPassword, app.ftpTls()}, QStringLiteral("Talvo"),
                      limits);
    if (!co_await ftp.connect()) {
        fail(app, QStringLiteral("cannot log in to the TX image server: ") + ftp.lastError());
        co_return;
    }
    co_await ftp.makeDir(QStringLiteral("Talvo"));   // fails harmlessly when it exists
    // Never upload into any other folder than Talvo.
    if (!co_await ftp.changeDir(QStringLiteral("/Talvo"))) {
        fail(app, QStringLiteral("no folder Talvo on the TX image server: ") + ftp.lastError());
        co_return;
    }

    UploadProgressView *view = app.TxProgress;
    const qint64 total = data.size();
    if (view)
        view->setUploadScale(total);
    // Receivers fetch image1 at any time: it is replaced only by a whole file.
    const bool ok = co_await ftp.putReplacing(QStringLiteral("image1"), data, [&app, total](qint64 sent, qint64) {
        // The main window may have gone or changed its view meanwhile.
        if (UploadProgressView *v = app.TxProgress) {
            v->setUploadScale(total);
            v->setUploadFilled(qMin(sent, total));
        }
    });
    if (!ok) {
        fail(app, QStringLiteral("cannot write Talvo/image1: ") + ftp.lastError());
        // A cancelled session sends nothing more: its part file is removed
        // by a session of its own (RemoveCutUpload).
        if (ftp.cancelled())
            app.setCutUploadLeft(true);
    }
    ftp.close();
    // The item was read, decoded and shown whole: its buffers are free now.
    ReleaseFreeMemorySoon();
}

flow::Task<void> RemoveCutUpload(AppState &app)
{
    if (!app.cutUploadLeft())
        co_return;
    const SettingsRecord &s = app.settings;
    net::FtpSession ftp({s.TxServerAddress, s.TxServerUser, s.TxServerPassword, app.ftpTls()}, QStringLiteral("Talvo"));
    if (!co_await ftp.connect())
        co_return;
    const bool removed = co_await ftp.remove(QStringLiteral("/Talvo/") + net::FtpSession::PartName(QStringLiteral("image1")));
    ftp.close();
    if (removed)
        app.setCutUploadLeft(false);
}
