/*
 * Builds the received pane's contents from one file, Last30Rx/image1, in a single flow. The file
 * kind decides whether the file itself or the still from playVideo is decoded; the trailer then
 * supplies report, date and callsign. The decode comes before the caption, which needs the
 * picture's width and height.
 */
#include "lastrx.h"

#include "panetext.h"
#include "sendtotx.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/picturework.h"

#include <QFileInfo>

namespace panes {

// The flow keeps a reference to app across the wait, so app must outlive it; the other arguments
// are its own copies.
flow::Task<LastRxPane> LoadLastRxAsync(const AppState &app, std::function<QString(const QString &)> playVideo,
                                       QLocale locale, QSize box)
{
    LastRxPane p;
    const QString image1 = app.dataPath(QStringLiteral("Last30Rx/image1"));
    p.itemPath = image1;
    p.kind = GetFileKind(image1);
    if (IsVideoKind(p.kind)) {
        p.video = true;
        p.itemPath = playVideo ? playVideo(image1) : QString();
    }
    // A PNG or JPEG 2000 is decoded as it is: the picture service reads
    // every format the pane shows, so no Temp.jpg is made for the display.
    p.animated = p.kind == QLatin1String("gif");
    if (!p.itemPath.isEmpty()) {
        PictureRequest request;
        request.path = p.itemPath;
        request.box = box;
        const DecodedPicture decoded = co_await DecodePictureAsync(request);
        if (decoded.ok()) {
            p.picture = decoded.image;
            p.width = decoded.fullSize.width();
            p.height = decoded.fullSize.height();
            p.fit = ::FitPicture(p.width, p.height, kPaneWidth, kPaneHeight);
        } else if (!p.video) {
            // A video whose still fails to decode gets no refusal and so keeps its caption.
            p.refusalText = RefusedItemText(app, image1, RefusalOf(decoded));
        }
    }
    // Read from image1 even for a video, where itemPath names the still.
    const TrailerFields t = SplitTrailer(ReadImageTrailer(image1));
    const QFileInfo fi(image1);
    if (p.refusalText.isEmpty())
        p.caption = RxCaption(t.report, t.date, p.width, p.height, fi.exists() ? fileSize(fi.size(), locale) : QString(), 3);
    p.senderLine = SenderLine(t.callsign);
    co_return p;
}

QString RefusedItemText(const AppState &app, const QString &path, const PictureRefusal &refusal)
{
    const QString callsign = SplitTrailer(ReadImageTrailer(path)).callsign;
    return PictureRefusalText(app, callsign.isEmpty() ? QFileInfo(path).fileName() : ReceivedPictureName(app, callsign),
                              refusal);
}

} // namespace panes
