#pragma once
// The small received-picture window: while the Text page is open, a picture
// that arrives is shown here (always on top, at the main window's top-left
// corner, titled "de " + the sender's callsign) instead of switching pages.

#include <QWidget>
#include <functional>

class AniPicture;
class AppState;

namespace stationlink {

class RxSmallWindow : public QWidget {
    Q_OBJECT
public:
    explicit RxSmallWindow(QWidget *parent = nullptr);

    // Sizes the window for `guiScale`, shows the item and shows the window
    // with its frame at `topLeft` (below `keepClear` when it would cover
    // that; screen pixels). `shownPath` is the file shown (a video's still,
    // a PNG's, BMP's or JPEG 2000's conversion), played when `animated`, else
    // `still` (decoded already) is shown.
    void Start(const QString &shownPath, bool animated, const QImage &still, double guiScale,
               const QString &callsign, const QPoint &topLeft, const QRect &keepClear);

    AniPicture *picture() const { return m_picture; }

private:
    AniPicture *m_picture;
};

} // namespace stationlink
