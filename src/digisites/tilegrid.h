#pragma once
// The 30 tiles that both Digi-Sites boards show: frame, still picture,
// animated picture and caption of each, laid out in board units over the
// board's pixels, and what arrives for a tile (a picture, an animation, a
// placeholder) shown in it.

#include <QByteArray>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class AniPicture;
class AppState;
class KeyedDownloader;
class PictureWork;
class QLabel;
class QSaveFile;

namespace digisites {

// A still picture stretched over its rectangle; reports presses.
class TileImage : public QWidget {
    Q_OBJECT
public:
    explicit TileImage(QWidget *parent);
    void setPicture(const QPixmap &p);
    void clearPicture();
    bool hasPicture() const { return !m_pic.isNull(); }
    const QPixmap &picture() const { return m_pic; }

signals:
    void pressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QPixmap m_pic;
};

struct Tile {
    QWidget *frame = nullptr;
    TileImage *image = nullptr;
    AniPicture *ani = nullptr;
    QLabel *caption = nullptr;
    QString frameTag;  // "404", "video" or empty
    QString file;      // the tile file once something arrived
    QString summary;   // the trailer summary (the tooltip's text)
};

class TileGrid : public QObject {
    Q_OBJECT
public:
    // `top` is the first row's top; unitsHeight the board's height in units.
    TileGrid(QWidget *board, double unitsHeight, double top);

    Tile &tile(int k) { return m_tiles[k - 1]; }
    const Tile &tile(int k) const { return m_tiles[k - 1]; }

    // Pixels of a rectangle in board units.
    QRect toPixels(const QRectF &units) const;
    void place(QWidget *w, const QRectF &units) const;
    // Places frames, captions and pictures.
    void layout();
    // Frame and caption shown, pictures hidden and empty, file and tooltip
    // cleared; the frame mark too when `clearMark`.
    void reset(int k, bool clearMark);
    // An empty tile: the still picture shown without a picture.
    void showEmpty(int k);
    // The not-found placeholder over the whole frame.
    void showNotFound(int k);
    // What arrived for tile k at `path`: the tile file itself, or `arrived`,
    // a read not yet in its place, which is committed there first. On the
    // picture thread the file is committed and read (summary, kind, picture
    // scaled to the tile); then the tile takes its file, tooltip and display
    // by kind: the placeholders, an animation or a fitted picture. An error
    // page shows the not-found picture over the placeholder's rectangle
    // with its file named, or, with `errorPageAsNoImage`, as noImage does. A
    // tile beyond the caps of a tile, or an animation that would take the
    // board's animated tiles past theirs, shows the not-found picture and
    // keeps the file an earlier opening stored (none when there was none).
    void showArrived(int k, const QString &path, std::unique_ptr<QSaveFile> arrived = nullptr,
                     bool errorPageAsNoImage = false);
    // What the animated tiles keep while they play, together.
    qint64 animationBytes() const;
    // Pictures handed to the picture thread and not yet shown.
    int decodesPending() const;

signals:
    void imagePressed(int k, Qt::MouseButton button);
    void aniPressed(int k, Qt::MouseButton button);

private:
    void setSummary(int k, const QString &summary);
    void showRead(int k, const QString &path, bool errorPageAsNoImage, const struct TileRead &read);

    QWidget *m_board;
    double m_unitsHeight;
    double m_top;
    QVector<Tile> m_tiles;
    QPixmap m_notFound, m_video;  // the placeholders, made once a board
    QVector<qint64> m_animation;  // what each tile's animation keeps
    QVector<quint64> m_arrival;   // counts each tile's arrivals and resets
    PictureWork *m_work;
};

// A board's downloader under the cap of one tile file, each tile's read going
// to its tile file in `folder` ("image" and the key), kBoardReadsAtOnce
// reads at a time in the order the board asks for them (a read slower than
// kBoardSlowReadSeconds leaves its place to the next).
void capBoardReads(KeyedDownloader &dl, const QString &folder);

// What a board's downloader brought under `key` (its PictureReady), shown in
// its tile: the read taken into tile file "image" key in `folder`. A read of
// at most `ignoredUpTo` bytes leaves the tile as it is; `errorPageAsNoImage`
// as for showArrived.
void takeArrivedTile(AppState &state, KeyedDownloader &dl, TileGrid &grid, const QString &key,
                     const QString &folder, qint64 ignoredUpTo, bool errorPageAsNoImage);

} // namespace digisites
