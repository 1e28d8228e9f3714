#include "handover.h"

#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <memory>

namespace history {

namespace {
QString lang(const AppState &app, int k)
{
    return app.LangText.value(k);
}

// A JPEG of the picture for the upload, in a file of its own in the data
// folder, so that nothing else converting meanwhile can change it. The file
// goes with this object (the flow's end, or its frame when its owner went).
class UploadCopy {
public:
    explicit UploadCopy(const AppState &app)
    {
        QTemporaryFile t(QDir(app.DataFolder).filePath(QStringLiteral("handover-XXXXXX.jpg")));
        if (!t.open())
            return;
        m_path = t.fileName();
        t.close();
        t.setAutoRemove(false);
    }
    ~UploadCopy()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    UploadCopy(const UploadCopy &) = delete;
    UploadCopy &operator=(const UploadCopy &) = delete;
    QString path() const { return m_path; }

private:
    QString m_path;
};

// The outcome: the failure box, or the done text on green.
HandOverResult report(AppState &app, TxHandOverTarget &tx, bool ok)
{
    if (!ok) {
        tx.showUploadFailure();
        app.setUploadFailed(false);
        return HandOverResult::UploadFailed;
    }
    tx.setUploadStatus(lang(app, 108), true);
    return HandOverResult::Done;
}
} // namespace

flow::Task<HandOverResult> HandOverFlow(AppState &app, TxHandOverTarget &tx, QString path, HandOverOptions options,
                                        QLocale locale)
{
    if (path.isEmpty())
        co_return HandOverResult::NoFile;
    // From the decode or the video's start-up to the end of the upload the
    // item is being prepared: Transmit, CQ/73 and every other hand-over wait.
    // The frame holds it, so it ends with the flow however the flow ends.
    if (app.refuseWhileItemBusy())
        co_return HandOverResult::Refused;
    const PreparingItem preparing(app);
    const HandOverResult result = co_await HandOverPrepared(app, tx, path, options, locale);
    co_return result;
}

flow::Task<HandOverResult> HandOverPrepared(AppState &app, TxHandOverTarget &tx, QString path,
                                            HandOverOptions options, QLocale locale)
{
    if (path.isEmpty())
        co_return HandOverResult::NoFile;
    const QString kind = GetFileKind(path);
    const bool video = IsVideoKind(kind);
    const bool converted = kind == QLatin1String("png") || kind == QLatin1String("jp2");

    // The file is tested before anything changes: an item that cannot be
    // shown is never uploaded and the pane keeps the previous one.
    DecodedPicture picture;
    std::unique_ptr<UploadCopy> copy;
    QString uploadPath = path;
    if (!video) {
        if (converted) {
            copy = std::make_unique<UploadCopy>(app);
            const QString target = copy->path();
            // Whole, as it is uploaded, on a picture thread.
            bool made = false;
            if (!target.isEmpty())
                made = co_await ConvertPictureFileAsync(path, target, 100);
            uploadPath = made ? target : QString();
        }
        // Fitted into the pane, on a picture thread.
        if (!uploadPath.isEmpty())
            picture = co_await DecodeFileAsync(uploadPath, panes::kPanePictureBox);
        if (!picture.ok()) {
            tx.showUploadFailure();
            app.setUploadFailed(false);
            co_return HandOverResult::NoPicture;
        }
    }

    tx.setUploadStatus(QString(), false);
    app.setUploadFailed(false);
    tx.clearTxPicture();
    const QString itemName = panes::TxItemNameOf(path);
    tx.setTxItem(path, itemName);

    int w = 0, h = 0;
    if (video) {
        const QSize size = tx.playTxVideo(path);
        w = size.width();
        h = size.height();
    } else {
        w = picture.fullSize.width();
        h = picture.fullSize.height();
        const QRectF fit = FitPicture(w, h, panes::kPaneWidth, panes::kPaneHeight);
        if (kind == QLatin1String("gif"))
            tx.showTxAnimation(path, fit);
        else
            tx.showTxStill(picture.image, fit);
    }
    const qint64 uploadSize = QFileInfo(uploadPath).size();

    tx.setUploadStatus(lang(app, 90), false);
    tx.showTxPage();
    const bool ok = co_await tx.uploadCurrentItem(uploadPath, path);
    copy.reset();
    const HandOverResult result = report(app, tx, ok);
    if (ok && options.focusTx)
        tx.focusTxButton();
    const QString size = options.withFileSize ? panes::fileSize(uploadSize, locale) : QString();
    tx.setTxCaptions(options.senderLine ? &*options.senderLine : nullptr, panes::TxCaption(itemName, w, h, size));
    co_return result;
}

void HandOverToTx(AppState &app, TxHandOverTarget &tx, const QString &path, const HandOverOptions &options,
                  const QLocale &locale)
{
    flow::Start(tx.handOverOwner(), [](AppState &app, TxHandOverTarget &tx, QString path, HandOverOptions options,
                                       QLocale locale) -> flow::Task<void> {
        co_await HandOverFlow(app, tx, path, options, locale);
    }(app, tx, path, options, locale));
}

flow::Task<HandOverResult> PasteFlow(AppState &app, TxHandOverTarget &tx, QImage capture)
{
    if (app.refuseWhileItemBusy())
        co_return HandOverResult::Refused;
    const PreparingItem preparing(app);
    const QString path = app.dataPath(QStringLiteral("Paste.jpg"));
    bool saved = false;
    if (!capture.isNull())
        saved = co_await SavePictureAsync(capture, path, PicSave::Jpeg, 100);
    if (!saved) {
        tx.showUploadFailure();
        app.setUploadFailed(false);
        co_return HandOverResult::NoPicture;
    }
    const QString itemName = QStringLiteral("Paste.jpg");
    tx.clearTxPicture();
    tx.setTxItem(path, itemName);
    const int w = capture.width();
    const int h = capture.height();
    tx.showTxStill(FittedImage(capture, panes::kPanePictureBox), FitPicture(w, h, panes::kPaneWidth, panes::kPaneHeight));
    tx.setTxCaptions(nullptr, u' ' + panes::TxCaption(itemName, w, h, QString()));
    tx.setUploadStatus(lang(app, 90), false);
    app.setUploadFailed(false);
    const bool ok = co_await tx.uploadCurrentItem(path, path);
    const HandOverResult result = report(app, tx, ok);
    tx.showTxPage();
    co_return result;
}

void PasteToTx(AppState &app, TxHandOverTarget &tx, const QImage &capture)
{
    flow::Start(tx.handOverOwner(), [](AppState &app, TxHandOverTarget &tx, QImage capture) -> flow::Task<void> {
        co_await PasteFlow(app, tx, capture);
    }(app, tx, capture));
}

} // namespace history
