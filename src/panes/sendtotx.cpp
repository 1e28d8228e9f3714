/*
 * Prepares a file to be shown as the TX item and uploads it, as two separate flows that the caller
 * runs and joins. Preparation gathers everything the pane shows into a TxItem and reports a
 * picture that fails inside it. The upload returns its result and can also report progress through
 * the notice. Both flows hold references to the application state across their suspensions, so it
 * must outlive them.
 */
#include "sendtotx.h"

#include "panetext.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/currentitem.h"
#include "services/filekind.h"
#include "services/language.h"
#include "services/currentitem.h"
#include "services/picturewaiting.h"

#include <QFileInfo>
#include <algorithm>

namespace panes {

namespace {
// The upload notices: the upload running, the item on the server.
constexpr int kTextUploadingImage = 90;
constexpr int kTextImageUploaded = 108;
} // namespace

QString KindByExtension(const QString &path)
{
    return path.right(3).toLower();
}

QString UploadFailureText(const AppState &app)
{
    return LanguageText(app, kTextUploadFailed) + QStringLiteral("\r\n") + LanguageText(app, kTextCheckTxServer);
}

// The path, kind and locale are taken by value so that they live in the flow itself while it is
// suspended.
flow::Task<TxItem> PrepareTxItemAsync(const AppState &app, QString path, QString kind, QLocale locale,
                                      QSize videoSize, QSize box)
{
    TxItem t;
    t.path = path;
    t.itemName = TxItemNameOf(path);
    t.kind = kind;
    t.displayPath = path;
    t.senderLine = SenderLine(app.settings.OwnCallsign);
    if (IsVideoKind(kind)) {
        // A default QSize is -1 x -1, so an unread video size is raised to 0 x 0 here.
        t.width = std::max(0, videoSize.width());
        t.height = std::max(0, videoSize.height());
    } else {
        if (kind == QLatin1String("png") || kind == QLatin1String("jp2")) {
            const QString temp = app.dataPath(QStringLiteral("Temp.jpg"));
            // When the conversion fails, the empty display path skips the decoding below, and the
            // refusal filled in here is kept.
            if (co_await ConvertPictureFileAsync(path, temp, 100, &t.refusal))
                t.displayPath = temp;
            else
                t.displayPath.clear();
        }
        DecodedPicture shown;
        if (!t.displayPath.isEmpty()) {
            shown = co_await DecodeFileAsync(t.displayPath, box);
            t.refusal = RefusalOf(shown);
        }
        if (!shown.ok()) {
            t.pictureFailed = true;
        } else {
            t.picture = shown.image;
            // The size comes from the full picture, not from the decoded image, which may have
            // been reduced to fit the box.
            t.width = shown.fullSize.width();
            t.height = shown.fullSize.height();
            t.fit = ::FitPicture(t.width, t.height, kPaneWidth, kPaneHeight);
        }
    }
    const QFileInfo fi(path);
    // The byte count is that of the file to upload, not of Temp.jpg; a file that does not exist
    // leaves the size text empty.
    t.caption = TxCaption(t.itemName, t.width, t.height, fi.exists() ? fileSize(fi.size(), locale) : QString());
    co_return t;
}

flow::Task<bool> UploadTxItemAsync(AppState &app, ServerItem &server, QString path, UploadNotice notice)
{
    if (notice)
        notice(LanguageText(app, kTextUploadingImage), false);
    app.setUploadFailed(false);
    const bool ok = co_await server.upload(app, path);
    // The result travels only in the return value, so whatever the upload left in the flag is
    // cleared on success and failure alike.
    app.setUploadFailed(false);
    // Whatever ended the upload, the notice says how it ended: a failure
    // never leaves "Uploading image..." standing over an item the server
    // does not hold.
    if (notice)
        notice(LanguageText(app, ok ? kTextImageUploaded : kTextUploadFailed), ok);
    co_return ok;
}

} // namespace panes
