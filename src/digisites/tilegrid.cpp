/*
 * Fills a board's numbered tiles with pictures, animations and placeholders from downloaded files.
 * capBoardReads directs each tile's read to a file, takeArrivedTile hands the result to
 * showArrived, and that commits and decodes it on the picture thread through readTile before
 * showRead displays it. Tile numbers start at 1, the vectors behind them at 0. A TileRead carries
 * the result between the threads, and a counter for each tile voids results that a reset or a
 * newer arrival has overtaken.
 */
#include "tilegrid.h"

#include "boardlogic.h"
#include "mainwindow/skins.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "widgets/anipicture.h"
#include "widgets/downloader.h"
#include "widgets/unicontrols.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <memory>

namespace digisites {

void capBoardReads(KeyedDownloader &dl, const QString &folder)
{
    net::Limits limits = dl.limits();
    limits.maxBytes = kTileMaxBytes;
    dl.setLimits(limits);
    dl.setMaxRunning(kBoardReadsAtOnce);
    dl.setSlowAfter(kBoardSlowReadSeconds * 1000);
    // The folder is captured by value because the downloader keeps this function after the call. A
    // key that names no tile gets an empty path, and takeArrivedTile drops what came for it.
    dl.setFiles([folder](const QString &key) {
        return tileOfKey(key) ? QDir(folder).filePath(QStringLiteral("image") + key) : QString();
    });
}

void takeArrivedTile(AppState &state, KeyedDownloader &dl, TileGrid &grid, const QString &key,
                     const QString &folder, qint64 ignoredUpTo, bool errorPageAsNoImage)
{
    const int n = tileOfKey(key);
    if (n == 0) {
        state.DownloadData.clear();
        return;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("image") + key);
    if (dl.hasReadyFile(key)) {
        // The read went to a file beside the tile file, which takes the tile
        // file's place on the picture thread. One that cannot be written
        // leaves the older file, which the tile then shows, as it shows no
        // file at all.
        if (dl.readyBytes(key) <= ignoredUpTo)
            return;
        grid.showArrived(n, path, dl.takeReadyFile(key), errorPageAsNoImage);
        return;
    }
    // Without a ready file the bytes lie in the shared download buffer. A read of exactly
    // ignoredUpTo bytes is ignored too, and then the buffer keeps its contents.
    if (state.DownloadData.size() <= ignoredUpTo)
        return;
    // Taken before anything can pump events: nested completions reuse the buffer.
    const QByteArray bytes = std::exchange(state.DownloadData, QByteArray());
    QDir().mkpath(folder);
    WriteWholeFile(path, bytes);
    grid.showArrived(n, path, nullptr, errorPageAsNoImage);
}

TileImage::TileImage(QWidget *parent) : QWidget(parent) {}

void TileImage::setPicture(const QPixmap &p)
{
    m_pic = p;
    update();
}

void TileImage::clearPicture()
{
    m_pic = QPixmap();
    update();
}

void TileImage::paintEvent(QPaintEvent *)
{
    if (m_pic.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_pic);
}

void TileImage::mousePressEvent(QMouseEvent *e)
{
    emit pressed(e->button());
}

TileGrid::TileGrid(QWidget *board, double unitsHeight, double top)
    : QObject(board), m_board(board), m_unitsHeight(unitsHeight), m_top(top), m_tiles(kTiles),
      m_notFound(notFoundPicture()), m_video(filmStripIcon()), m_animation(kTiles, 0), m_arrival(kTiles, 0),
      m_work(new PictureWork(this))
{
    for (int k = 1; k <= kTiles; ++k) {
        Tile &t = tile(k);
        t.ani = new AniPicture(board);
        t.ani->setBackColor(QColor(32, 32, 32));
        t.ani->hide();
        t.image = new TileImage(board);
        t.image->hide();
        t.frame = new QWidget(board);
        t.frame->setAutoFillBackground(true);
        QPalette pal = t.frame->palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        t.frame->setPalette(pal);
        t.frame->lower();
        t.caption = new QLabel(board);
        t.caption->setTextFormat(Qt::PlainText);
        t.caption->setAlignment(Qt::AlignCenter);
        QPalette cp = t.caption->palette();
        cp.setColor(QPalette::WindowText, Qt::white);
        t.caption->setPalette(cp);
        connect(t.image, &TileImage::pressed, this, [this, k](Qt::MouseButton b) { emit imagePressed(k, b); });
        connect(t.ani, &AniPicture::MouseDown, this,
                [this, k](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF) { emit aniPressed(k, b); });
    }
}

QRect TileGrid::toPixels(const QRectF &u) const
{
    // The edges are rounded, not the width, so rectangles that touch in units also touch in
    // pixels. At 1.5 pixels a unit, 1..2 becomes 2..3 and 2..3 becomes 3..5: one and two pixels
    // wide, with no gap between them.
    const double sx = m_board->width() / kBoardWidth;
    const double sy = m_board->height() / m_unitsHeight;
    const int l = int(std::lround(u.left() * sx)), t = int(std::lround(u.top() * sy));
    const int r = int(std::lround(u.right() * sx)), b = int(std::lround(u.bottom() * sy));
    return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

void TileGrid::place(QWidget *w, const QRectF &units) const
{
    w->setGeometry(toPixels(units));
}

void TileGrid::layout()
{
    for (int k = 1; k <= kTiles; ++k) {
        Tile &t = tile(k);
        place(t.frame, frameRect(k, m_top));
        place(t.caption, captionRect(k, m_top));
        place(t.image, frameRect(k, m_top));
        t.frame->show();
        t.caption->show();
    }
}

void TileGrid::setSummary(int k, const QString &summary)
{
    Tile &t = tile(k);
    t.summary = summary;
    const QString tip = summary.isEmpty() ? QString() : plainToolTip(summary);
    t.image->setToolTip(tip);
    t.ani->setToolTip(tip);
}

// Puts the still picture back on the whole frame, since showRead may have shrunk it to a
// placeholder or fitted rectangle. Without clearMark the frame tag stays, and so do the summary
// and its tooltip.
void TileGrid::reset(int k, bool clearMark)
{
    Tile &t = tile(k);
    ++m_arrival[k - 1];  // a picture still being read for the tile is not shown
    t.ani->hide();
    t.ani->LoadFile(QString());
    m_animation[k - 1] = 0;
    t.image->hide();
    t.image->clearPicture();
    place(t.image, frameRect(k, m_top));
    t.file.clear();
    if (clearMark) {
        t.frameTag.clear();
        setSummary(k, QString());
    }
}

qint64 TileGrid::animationBytes() const
{
    qint64 total = 0;
    for (qint64 bytes : m_animation)
        total += bytes;
    return total;
}

void TileGrid::showEmpty(int k)
{
    Tile &t = tile(k);
    t.image->clearPicture();
    t.image->show();
}

// Leaves the picture's rectangle and the tile's file alone: the placeholder covers the whole frame
// only if the picture was placed there before, as reset does.
void TileGrid::showNotFound(int k)
{
    Tile &t = tile(k);
    t.image->show();
    t.frameTag = QStringLiteral("404");
    t.image->setPicture(m_notFound);
}

int TileGrid::decodesPending() const
{
    return m_work->pending();
}

// A tile file as the picture thread read it.
struct TileRead {
    bool written = true;   // the arrived read took its place (or there was none)
    QString summary;
    QString kind;
    TilePicture picture;
    QString earlier;   // the file an earlier opening stored, still set aside
};

namespace {

TileRead readTile(const QString &path, QSaveFile *arrived, QSize box)
{
    TileRead r;
    // The file an earlier opening stored is set aside while the new one is
    // judged: a tile beyond a cap keeps it.
    const QString earlier = path + QStringLiteral(".earlier");
    bool setAside = false;
    if (arrived) {
        // QFile::rename does not replace an existing file, so a leftover of this name would stop
        // the older file from being set aside.
        QFile::remove(earlier);
        setAside = QFile::exists(path) && QFile::rename(path, earlier);
        r.written = CommitWholeFile(*arrived);
        // A failed commit puts the older file back, and the rest of the function then reads that
        // one.
        if (!r.written && setAside) {
            QFile::rename(earlier, path);
            setAside = false;
        }
    }
    QByteArray head, tail;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(100);
        // Head and tail are the first and last 100 bytes. A 250-byte file gives 0..99 and
        // 150..249; in a 150-byte file the two overlap. At 100 bytes or fewer the head has taken
        // everything and the tail stays empty.
        if (file.size() > 100)
            file.seek(file.size() - 100);
        tail = file.read(100);
    }
    // Closed before the renames and removals below, which Windows refuses while the file is open.
    file.close();
    r.summary = trailerSummaryOfBytes(tail).summary;
    r.kind = FileKindOfBytes(head);
    if (r.kind != QLatin1String("404") && !IsVideoKind(r.kind))
        r.picture = readTilePicture(path, box);
    if (!r.picture.withinCaps) {
        QFile::remove(path);
        if (setAside)
            QFile::rename(earlier, path);
    } else if (setAside && r.picture.animationBytes > 0) {
        // Whether an animation fits depends on what the other tiles are playing, which showRead
        // checks later. Until then both files stay on disk, and settleEarlier removes one of them.
        r.earlier = earlier;   // the board's animations judge it
    } else if (setAside) {
        QFile::remove(earlier);
    }
    return r;
}

// An animation's earlier file, once the board has judged the animation.
void settleEarlier(const TileRead &r, const QString &path, bool keepNew)
{
    // Empty unless an animation took the place of an older file, so calling this for other reads
    // does nothing.
    if (r.earlier.isEmpty())
        return;
    if (keepNew) {
        QFile::remove(r.earlier);
    } else {
        QFile::remove(path);
        QFile::rename(r.earlier, path);
    }
}

} // namespace

void TileGrid::showArrived(int k, const QString &path, std::unique_ptr<QSaveFile> arrived, bool errorPageAsNoImage)
{
    // Committed (a sync to disk) and read on the picture thread; a later
    // arrival or a reset of the tile meanwhile makes this one void.
    const quint64 arrival = ++m_arrival[k - 1];
    // The box is in device pixels: a frame of 160 x 120 at a ratio of 1.5 is decoded for 240 x
    // 180, so the picture stays sharp on a scaled screen.
    const QSize box = toPixels(frameRect(k, m_top)).size() * m_board->devicePixelRatioF();
    if (arrived)
        arrived->moveToThread(nullptr);  // used on the picture thread from here on
    auto read = std::make_shared<TileRead>();
    // Shared ownership keeps the lambda copyable, which a captured unique_ptr would prevent.
    auto file = std::shared_ptr<QSaveFile>(std::move(arrived));
    m_work->start(
        [read, file, path, box]() mutable {
            *read = readTile(path, file.get(), box);
            file.reset();
        },
        [this, k, arrival, path, errorPageAsNoImage, read] {
            // An overtaken read changes nothing on the tile, but its set-aside file must still be
            // settled, or it would stay in the folder. The new file is kept on disk although it is
            // not shown.
            if (m_arrival[k - 1] == arrival)
                showRead(k, path, errorPageAsNoImage, *read);
            else
                settleEarlier(*read, path, true);
        },
        kBoardPicturePriority);
}

void TileGrid::showRead(int k, const QString &path, bool errorPageAsNoImage, const TileRead &r)
{
    Tile &t = tile(k);
    if (r.kind == QLatin1String("404") && errorPageAsNoImage) {
        showNotFound(k);
        return;
    }
    t.file = path;
    setSummary(k, r.summary);
    if (r.kind == QLatin1String("404") || IsVideoKind(r.kind)) {
        const bool missing = r.kind == QLatin1String("404");
        t.image->setPicture(missing ? m_notFound : m_video);
        t.frameTag = missing ? QStringLiteral("404") : QStringLiteral("video");
        place(t.image, placeholderRect(k, m_top));
        t.image->show();
        t.image->raise();
        return;
    }
    const TilePicture &read = r.picture;
    // The tile's present animation is subtracted because the new one replaces it. If all tiles
    // hold 90, this one 20 of it, and 35 arrives, the sum tested is 105, not 125. Reaching the cap
    // exactly is still allowed.
    if (!read.withinCaps
        || animationBytes() - m_animation[k - 1] + read.animationBytes > kBoardMaxAnimationBytes) {
        qWarning().noquote() << "Digi-Sites tile" << k << "is beyond the board's caps; not shown";
        t.ani->hide();
        t.ani->LoadFile(QString());
        m_animation[k - 1] = 0;
        t.file.clear();
        // A picture beyond a tile's own caps was already removed by readTile, which also put the
        // older file back. Only the board's cap is settled here.
        if (read.withinCaps) {
            // Beyond the board's animations: the earlier file, or none.
            if (r.earlier.isEmpty())
                QFile::remove(path);
            settleEarlier(r, path, false);
        }
        place(t.image, frameRect(k, m_top));
        showNotFound(k);
        t.image->raise();
        return;
    }
    settleEarlier(r, path, true);
    const QRectF fitted = fittedTile(k, m_top, read.size.width(), read.size.height());
    if (r.kind == QLatin1String("gif")) {
        if (!fitted.isEmpty())
            place(t.ani, fitted);
        // Entered before LoadFile, which lets events run: another tile shown in that time must
        // already count these bytes.
        m_animation[k - 1] = read.animationBytes;
        // Its first frame at the tile's size too, as the board's stills.
        t.ani->setDecodeBox(toPixels(frameRect(k, m_top)).size() * m_board->devicePixelRatioF());
        // The control waits for its picture with the events running.
        QPointer<AniPicture> ani(t.ani);
        t.ani->LoadFile(path);
        // The board may have been destroyed while LoadFile waited. Then this grid and the tile are
        // gone too, so no member may be touched after this point.
        if (!ani)
            return;
        t.ani->Play();
        t.ani->show();
        t.ani->raise();
        return;
    }
    if (!fitted.isEmpty() && !read.picture.isNull()) {
        place(t.image, fitted);
        QPixmap pm = QPixmap::fromImage(read.picture);
        pm.setDevicePixelRatio(m_board->devicePixelRatioF());
        t.image->setPicture(pm);
    } else {
        // With no usable picture the tile is still shown, but empty, so it goes on reporting
        // presses.
        t.image->clearPicture();
    }
    t.image->show();
    t.image->raise();
}

} // namespace digisites
