/*
 * Computes where each gallery slot, its caption and its picture lie in window units, and moves
 * history files down over a missing one.
 */
#include "gallerygrid.h"
#include "services/pictures.h"

#include "panes/panetext.h"
#include "services/itemhistory.h"

#include <QDir>
#include <QFile>

namespace history {

QRectF SlotFrame(int n)
{
    // Slot 26 gives row 4 and column 1, so its frame starts at 4 + 113 = 117 across and 425 down.
    const int row = (n - 1) / 6;
    const int col = (n - 1) % 6;
    const double left = (row == 4 ? 4.0 : 5.0) + 113.0 * col;
    return QRectF(left, 25.0 + 100.0 * row, kFrameWidth, kFrameHeight);
}

QRectF SlotCaptionRect(int n)
{
    const QRectF f = SlotFrame(n);
    return QRectF(f.left(), f.top() + kFrameHeight, f.width(), 15.0);
}

QRectF SlotPlaceholderRect(int n)
{
    const QRectF f = SlotFrame(n);
    return QRectF(f.left() + 10.0, f.top(), f.width() - 20.0, f.height());
}

QRectF SlotPictureRect(int n, int w, int h)
{
    const QRectF fit = FitPicture(w, h, kFrameWidth, kFrameHeight);
    if (fit.isEmpty())
        return {};
    return fit.translated(SlotFrame(n).topLeft());
}

QString SlotPath(const QString &folder, int n)
{
    return stationlink::HistoryFile(folder, n);
}

int CloseGapAt(const QString &folder, int n, const std::function<bool()> &pump)
{
    if (n < 1 || n >= kSlots || QFile::exists(SlotPath(folder, n)))
        return 0;
    int renamed = 0;
    // If image3 and image5 are missing, 4 moves to 3 and 6 to 5, which leaves a gap at 4 for
    // another call.
    for (int j = n; j < kSlots; ++j) {
        // Tested on each round, because pump may let a shift start in between.
        if (stationlink::HistoryShiftRunning(folder))
            break;
        const QString from = SlotPath(folder, j + 1);
        const QString to = SlotPath(folder, j);
        if (QFile::exists(from) && !QFile::exists(to) && QFile::rename(from, to))
            ++renamed;
        if (pump && !pump())
            break;
    }
    return renamed;
}

} // namespace history
