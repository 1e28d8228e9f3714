/*
 * Computes what the site boards show and store, without touching a window: rows are parsed into
 * names and addresses, tile numbers into rectangles, and downloaded bytes into a picture, a
 * tooltip and a file name. The functions keep no state between calls. The rectangles all derive
 * from the frame grid, so a change to it moves captions, fitted pictures, placeholders and the top
 * row as well.
 */
#include "boardlogic.h"

#include "panes/panetext.h"
#include "services/ansi.h"
#include "services/filekind.h"
#include "services/gifdecode.h"
#include "services/picturedecode.h"
#include "services/pictures.h"

namespace digisites {

namespace {
const QString kFieldGap(20, QLatin1Char(' '));
}

TilePicture readTilePicture(const QString &path, QSize box)
{
    TilePicture out;
    PictureRequest request;
    request.path = path;
    request.box = box;
    const DecodedPicture decoded = DecodePicture(request);
    // Only these two faults count as over the caps. Any other failure leaves withinCaps true with
    // a null picture, so callers must check both.
    if (decoded.fault == PictureFault::TooManyScans || decoded.fault == PictureFault::TooLarge) {
        out.withinCaps = false;
        return out;
    }
    if (!decoded.ok())
        return out;  // no picture: the placeholders judge it
    out.size = decoded.fullSize;
    out.picture = decoded.image;
    // Counted from the decoded, scaled image, not from the full size stored above.
    if (decoded.plays)
        out.animationBytes = GifAnimationBytes(decoded.image.size());
    return out;
}

QString siteNameOfRow(const QString &row)
{
    // Cut at the first run of 20 blanks, so single blanks inside a name survive; a row without
    // such a run is all name.
    const int gap = row.indexOf(kFieldGap);
    return (gap < 0 ? row : row.left(gap)).trimmed();
}

QString siteAddressOfRow(const QString &row)
{
    // A row that ends in a blank yields an empty address.
    const int blank = row.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? row : row.mid(blank + 1);
}

int findSiteRow(const QStringList &rows, const QString &name)
{
    // Every row begins with an empty string, so without this test an empty name would find row 0.
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).startsWith(name, Qt::CaseInsensitive))
            return i;
    return -1;
}

int tileOfKey(const QString &key)
{
    bool ok = false;
    const int n = key.toInt(&ok);
    // Writing the number back rejects other spellings: "7" gives 7, while "07" and "+7" give 0.
    return ok && n >= 1 && n <= kTiles && QString::number(n) == key ? n : 0;
}

QRectF frameRect(int k, double top)
{
    // Six frames to a row, counted from 0 here: k = 8 is row 1, column 1, at left 118 and top +
    // 100; k = 26 is row 4, column 1, at left 117.
    const int r = (k - 1) / 6;
    const int c = (k - 1) % 6;
    const double left = 113.0 * c + (r == 4 ? 4 : 5);
    return QRectF(left, top + 100.0 * r, kFrameWidth, kFrameHeight);
}

QRectF captionRect(int k, double top)
{
    // Frame and caption take 84 + 15 = 99 of the 100 units between rows.
    const QRectF f = frameRect(k, top);
    return QRectF(f.left(), f.bottom(), f.width(), kCaptionHeight);
}

TopRow topRow()
{
    const QRectF frame1 = frameRect(1, kBoardTop);
    const QRectF frame2 = frameRect(2, kBoardTop);
    TopRow t;
    // Each button starts where the last one ends: remove runs from 5 to 139.4, add to 307.4, and
    // users starts 10 further on at 317.4. The chooser hangs below the add button, level with the
    // first frames.
    t.removeSite = QRectF(frame1.left(), 1, 1.2 * frame2.width(), 24);
    t.addSite = QRectF(t.removeSite.right(), 1, 1.5 * frame1.width(), 24);
    t.chooser = QRectF(t.addSite.left(), frame2.top(), 1.2 * frame2.width(), 400);
    t.users = QRectF(t.addSite.right() + 10, 1, 2 * frame1.width(), 24);
    return t;
}

QRectF fittedTile(int k, double top, int w, int h)
{
    const QRectF fit = FitPicture(w, h, kFrameWidth, kFrameHeight);
    if (fit.isEmpty())
        return {};
    return fit.translated(frameRect(k, top).topLeft());
}

QRectF placeholderRect(int k, double top)
{
    return frameRect(k, top).adjusted(10, 0, -10, 0);
}

QStringList boxFileLines(const QStringList &names)
{
    QStringList lines = names.mid(0, kTiles);
    while (lines.size() < kTiles)
        lines << QString();
    return lines;
}

QString sourceTag(const QString &trailer)
{
    QString tag;
    // Later hits win: "TLH" over "TL", "FT8" over all.
    const char *const rules[][2] = {{"TALVO", "TVO"}, {"TL", "TL"}, {"TLH", "TLH"}, {"FT8", "FT8"}};
    for (const auto &rule : rules)
        if (trailer.contains(QLatin1String(rule[0]), Qt::CaseSensitive))
            tag = QLatin1String(rule[1]);
    return tag;
}

TrailerSummary trailerSummaryOfBytes(const QByteArray &bytes)
{
    TrailerSummary out;
    // Line breaks are removed before the search, so a "***" broken across two lines still counts.
    // Only the last 100 bytes are looked at.
    const bool marked = FromAnsi(bytes.right(100)).remove(QStringLiteral("\r\n")).contains(QStringLiteral("***"));
    QString callPart, date;
    if (marked) {
        const QString t = ImageTrailerOfBytes(bytes);
        // "CALL-7*a*b***" gives the call "CALL", cut at the dash, and the date "b" from field 2.
        // Fields that are absent come out empty.
        const QStringList fields = t.split(QLatin1Char('*'));
        QString call = fields.value(0);
        const int dash = call.indexOf(QLatin1Char('-'));
        if (dash >= 0)
            call = call.left(dash);
        callPart = QStringLiteral(" de ") + call;
        date = fields.value(2);
        out.tag = sourceTag(t);
    }
    out.summary = QStringLiteral(" ") + callPart + QStringLiteral("  ") + out.tag + QStringLiteral("  ") + date;
    return out;
}

QString proposedSaveName(const QString &summary, const QString &kind)
{
    QString name = summary + QLatin1Char('.') + kind;
    for (QChar &ch : name)
        if (ch == QLatin1Char('/') || ch == QLatin1Char(':') || ch == QLatin1Char('\\') || ch.unicode() < 0x20
            || ch.unicode() == 0x7f)
            ch = QLatin1Char('_');
    return name;
}

QString last30BaseAddress(const QString &image1Address)
{
    static const QString image1 = QStringLiteral("image1");
    // "pics/image1" becomes "pics/image", ready for another number; "pics/image1.jpg" and
    // "pics/image10" do not end in "image1" and stay whole.
    if (image1Address.endsWith(image1, Qt::CaseSensitive))
        return image1Address.left(image1Address.size() - 1);
    return image1Address;
}

QString addSiteCaption(const QString &text, int count)
{
    return text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

} // namespace digisites
