#include "lastrx.h"

#include "panetext.h"
#include "sendtotx.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"

#include <QFileInfo>

namespace panes {

LastRxPane LoadLastRx(const AppState &app, const std::function<QString(const QString &)> &playVideo,
                      const QLocale &locale)
{
    LastRxPane p;
    const QString image1 = app.dataPath(QStringLiteral("Last30Rx/image1"));
    p.itemPath = image1;
    p.kind = GetFileKind(image1);
    if (IsVideoKind(p.kind)) {
        p.video = true;
        p.itemPath = playVideo ? playVideo(image1) : QString();
    } else if (p.kind == QLatin1String("jp2") || p.kind == QLatin1String("png")) {
        if (ConvertToTempJpg(app, image1))
            p.itemPath = app.dataPath(QStringLiteral("Temp.jpg"));
    }
    p.animated = p.kind == QLatin1String("gif");
    if (!p.itemPath.isEmpty())
        p.picture = LoadPictureAnyFormat(p.itemPath);
    if (!p.picture.isNull()) {
        p.width = p.picture.width();
        p.height = p.picture.height();
        p.fit = ::FitPicture(p.width, p.height, kPaneWidth, kPaneHeight);
    }
    const TrailerFields t = SplitTrailer(ReadImageTrailer(image1));
    const QFileInfo fi(image1);
    p.caption = RxCaption(t.report, t.date, p.width, p.height, fi.exists() ? fileSize(fi.size(), locale) : QString(), 3);
    p.senderLine = SenderLine(t.callsign);
    return p;
}

} // namespace panes
