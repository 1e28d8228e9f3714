#include "sendtotx.h"

#include "panetext.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/currentitem.h"
#include "services/filekind.h"
#include "services/language.h"
#include "services/waitingcalls.h"

#include <QFileInfo>
#include <algorithm>

namespace panes {

QString KindByExtension(const QString &path)
{
    return path.right(3).toLower();
}

QString UploadFailureText(const AppState &app)
{
    return LanguageText(app, kTextUploadFailed) + QStringLiteral("\r\n") + LanguageText(app, kTextCheckTxServer);
}

TxItem PrepareTxItem(const AppState &app, const QString &path, const QString &kind, const QLocale &locale,
                     QSize videoSize, QSize box)
{
    TxItem t;
    t.path = path;
    t.itemName = TxItemNameOf(path);
    t.kind = kind;
    t.displayPath = path;
    t.senderLine = SenderLine(app.settings.OwnCallsign);
    if (IsVideoKind(kind)) {
        t.width = std::max(0, videoSize.width());
        t.height = std::max(0, videoSize.height());
    } else {
        if (kind == QLatin1String("png") || kind == QLatin1String("jp2")) {
            if (ConvertPictureFileWaiting(path, app.dataPath(QStringLiteral("Temp.jpg")), 100, &t.refusal))
                t.displayPath = app.dataPath(QStringLiteral("Temp.jpg"));
            else
                t.displayPath.clear();
        }
        DecodedPicture shown;
        if (!t.displayPath.isEmpty()) {
            shown = DecodeFileWaiting(t.displayPath, box);
            t.refusal = RefusalOf(shown);
        }
        if (!shown.ok()) {
            t.pictureFailed = true;
        } else {
            t.picture = shown.image;
            t.width = shown.fullSize.width();
            t.height = shown.fullSize.height();
            t.fit = ::FitPicture(t.width, t.height, kPaneWidth, kPaneHeight);
        }
    }
    const QFileInfo fi(path);
    t.caption = TxCaption(t.itemName, t.width, t.height, fi.exists() ? fileSize(fi.size(), locale) : QString());
    return t;
}

bool UploadTxItem(AppState &app, ServerItem &server, const QString &path)
{
    app.setUploadFailed(false);
    const bool ok = Waited(server.upload(app, path));
    app.setUploadFailed(false);
    return ok;
}

} // namespace panes
