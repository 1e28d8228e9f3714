/*
 * Turns item texts with marker signs into row positions and a window size. A running y hands out
 * the row tops, and text widths come from the caller's function.
 */
#include "menulayout.h"

#include <algorithm>

QString menuShownText(const QString &item)
{
    QString s = item;
    for (const char marker : {'<', '^', '>', '='})
        s.remove(QLatin1Char(marker));
    return s;
}

MenuLayout layoutMenu(const QStringList &items, const std::function<int(const QString &)> &textWidth,
                      int rowPitch)
{
    MenuLayout m;
    m.rowPitch = rowPitch;
    int widest = 0;
    for (const QString &item : items)
        widest = std::max(widest, textWidth ? textWidth(item) : 0);
    m.width = widest + 50;

    int y = 3;
    for (const QString &item : items) {
        MenuRow r;
        r.raw = item;
        r.shown = menuShownText(item);
        r.top = y;
        y += rowPitch;
        // The order of the tests matters: an item with both "<" and "^" is disabled and keeps its
        // space.
        if (item.contains(QLatin1Char('<'))) {
            r.disabled = true;
        } else if (item.contains(QLatin1Char('^'))) {
            r.hidden = true;
            y -= rowPitch;
        } else {
            r.arrow = item.contains(QLatin1Char('>'));
            if (item.contains(QLatin1Char('='))) {
                r.separator = true;
                // With a pitch of 18, a first row with "=" has top 3, its line at 23 and the next
                // row at 29.
                m.separatorTops << r.top + rowPitch + 2;
                y += 8;
            }
        }
        m.rows << r;
    }
    m.height = y + 3;
    return m;
}

QRect menuHighlightRect(const MenuLayout &layout, int rowTop)
{
    return QRect(-2, rowTop - 2, layout.width + 4, layout.rowPitch + 2);
}
