/*
 * Places the row left to right, growing and pushing controls, then walks back from the end only if
 * the last one reaches the right limit.
 */
#include "rowfit.h"

#include <algorithm>

QVector<QRect> FitRow(const QVector<QRect> &designed, const QVector<QSize> &need, int right, int minGap)
{
    QVector<QRect> row;
    row.reserve(designed.size());
    for (int i = 0; i < designed.size(); ++i) {
        QRect r = designed.at(i);
        // A missing entry yields an invalid size of -1 x -1, so the designed size stands.
        const QSize n = need.value(i);
        r.setWidth(std::max(r.width(), n.width()));
        r.setHeight(std::max(r.height(), n.height()));
        if (i > 0) {
            // QRect's right() is the last covered pixel: right 99 and left 110 leave a gap of 10.
            const int gap = std::max(minGap, designed.at(i).left() - designed.at(i - 1).right() - 1);
            r.moveLeft(std::max(designed.at(i).left(), row.last().right() + 1 + gap));
        }
        row << r;
    }
    if (row.isEmpty() || row.last().right() < right)
        return row;
    // Too far right: pull back from the end, the gaps down to minGap.
    const int first = designed.first().left();
    int limit = right + 1;
    for (int i = int(row.size()) - 1; i >= 0; --i) {
        if (row[i].right() >= limit)
            row[i].moveLeft(std::max(first, limit - row[i].width()));
        limit = row[i].left() - minGap;
    }
    return row;
}
