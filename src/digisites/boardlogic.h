#pragma once
// The window-free rules of the Digi-Sites boards: site rows and their
// look-up, the box file, the tile grid and top row, the trailer summary and
// source tag of a tile, and the names a tile proposes when it is saved.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

namespace digisites {

constexpr int kTiles = 30;
constexpr double kBoardWidth = 687;
constexpr double kBoardHeight = 552;    // the board of 30 sites
constexpr double kLast30Height = 524;   // the board of one site's last 30
constexpr double kFrameWidth = 112;
constexpr double kFrameHeight = 84;
constexpr double kCaptionHeight = 15;
constexpr double kBoardTop = 25;        // first row of the board of 30 sites

// What one board may take from the sites it shows. A tile beyond a cap
// shows the not-found picture and keeps the file an earlier opening stored
// (none when there was none), whichever cap it passed; the other tiles go on.
// Each tile's read goes straight to its file and each picture is decoded on
// the picture threads by the picture service, scaled to its tile, so the
// board's memory follows its buffers and a decode, not the sum of its files
// or the pixels of its pictures.
// - A tile's file: 64 MB, above what cameras write (a 200-megapixel phone
//   photo is about 40 MB as high-quality JPEG; 48 megapixels about 19 MB)
//   and PNG screenshots of a 4K screen (about 15 MB). The board's disk is
//   its 30 files: at most 30 times this.
// - A picture: the picture service's limits, the same on every path (the
//   scans the JPEG decoder counts, kPictureMaxPixels, the decoder's memory,
//   kPictureMaxFrames for an animation).
// - All the animated tiles together: 64 MB of frames kept while they play.
constexpr qint64 kTileMaxBytes = 64ll * 1024 * 1024;
constexpr qint64 kBoardMaxAnimationBytes = 64ll * 1024 * 1024;
// The tiles' reads that run at once; the others wait and start in board
// order. On a slow site the first tiles come early instead of all of them
// together at the end, in the same time overall.
constexpr int kBoardReadsAtOnce = 4;
// A tile's read still running after this many seconds no longer holds its
// place among those: the next tile's read starts beside it, so a slow site
// (one that trickles its picture, within the low-speed guard) never holds
// the tiles after it, and the tiles still start in board order.
constexpr int kBoardSlowReadSeconds = 6;

// A tile file read for its tile: whether it is within the caps of one tile
// (as the picture service judged it), the picture's own size, the picture
// decoded fitted into a box of `box` pixels (null when it cannot be
// decoded), and what an animated GIF keeps while it plays (its frames are
// composed at the tile's size: GifAnimationBytes; 0 for anything else).
// Runs on the picture threads.
struct TilePicture {
    bool withinCaps = true;
    QSize size;
    QImage picture;
    qint64 animationBytes = 0;
};
TilePicture readTilePicture(const QString &path, QSize box);

// A Digi-Sites row: fields separated by runs of 20 blanks; the first is the
// site's name, the last (after the row's last blank) the address of image1.
QString siteNameOfRow(const QString &row);
QString siteAddressOfRow(const QString &row);
// The first row that begins with `name`, without regard to case; -1 when
// none does or the name is empty.
int findSiteRow(const QStringList &rows, const QString &name);
// The tile of a download key: "1" to "30"; 0 for any other key.
int tileOfKey(const QString &key);

// Frame k (1..30) of a grid whose first row starts at `top`; row 4 stands
// one unit further left. The caption lies directly under its frame.
QRectF frameRect(int k, double top);
QRectF captionRect(int k, double top);

// The top row of the board of 30 sites, in board units.
struct TopRow {
    QRectF removeSite, addSite, users, chooser;
};
TopRow topRow();

// Where a picture of w x h fits into frame k (top as for frameRect); an
// empty rectangle when a side is 0. Placeholders take the frame less 10 on
// each side.
QRectF fittedTile(int k, double top, int w, int h);
QRectF placeholderRect(int k, double top);

// The 30 lines of the box file: the first 30 names, then empty lines.
QStringList boxFileLines(const QStringList &names);

// The tooltip of a tile from the downloaded bytes: "  de CALL  TAG  DATE",
// five blanks without a trailer. The source tag alone too.
struct TrailerSummary {
    QString summary;
    QString tag;
};
TrailerSummary trailerSummaryOfBytes(const QByteArray &bytes);
QString sourceTag(const QString &trailer);

// The file name proposed when a tile is saved: summary "." kind, with path
// separators, ":" and control characters made "_".
QString proposedSaveName(const QString &summary, const QString &kind);

// The address of one site's picture n, from its row's address of image1:
// only an "image1" that ends the address is cut back to "image".
QString last30BaseAddress(const QString &image1Address);

// The caption of the add button: "<text> (count)".
QString addSiteCaption(const QString &text, int count);

} // namespace digisites
