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

    // Sizes the window for `guiScale`, loads the item and shows the window
    // with its frame at `topLeft` (below `keepClear` when it would cover
    // that; screen pixels). A video is played by `playVideo` and its still shown; a PNG, BMP or
    // JPEG 2000 item is shown from its conversion. A still comes from
    // `loadStill(path, convert)`, which may replace the path by the
    // conversion. `itemPath` is replaced by the file actually shown.
    void Start(QString *itemPath, double guiScale, const QString &callsign, const QPoint &topLeft,
               const QRect &keepClear, const std::function<QString(const QString &)> &playVideo,
               const std::function<QImage(QString *path, bool convert)> &loadStill);

    AniPicture *picture() const { return m_picture; }

private:
    AniPicture *m_picture;
};

} // namespace stationlink
