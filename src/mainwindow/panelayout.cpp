/*
 * Computes pixel rectangles and sizes from plain numbers, touching no widget and keeping nothing
 * between calls. Scaled lengths are rounded to whole pixels one by one, so sums of them can drift
 * slightly at fractional scales.
 */
#include "panelayout.h"

#include <cmath>

namespace panes {

QRect StatusPanelRect(int textWidth, int picsLeft, int picsWidth, int rxTop)
{
    const int left = int(std::lround(picsLeft + picsWidth / 2.0 - textWidth / 2.0));
    return QRect(left, rxTop, textWidth, 40);
}

QSize SmallRxWindowSize(double guiScale, int captionHeight, QSize *client)
{
    // The height comes from the rounded width, not from the scale: at 1.5, 400.5 gives 401 wide,
    // and 300.75 gives 301 plus the caption.
    const int w = int(std::lround(267 * guiScale));
    const int h = int(std::lround(w * 0.75)) + captionHeight;
    if (client)
        *client = QSize(w, h - captionHeight);
    return QSize(w, h);
}

BlockPanelLayout LayoutBlockPanel(double s)
{
    auto px = [s](double v) { return int(std::lround(v * s)); };
    BlockPanelLayout l;
    l.fontSize = px(10);
    l.title = QRect(px(30), 8, px(100), px(25));
    l.callsignCaption = QRect(px(140), 8, px(100), px(25));
    // The list takes the text box's top, the title's height plus 5 x s.
    const int boxTop = l.title.height() + px(5);
    l.list = QRect(px(30), boxTop, px(100), px(130));
    l.textBox = QRect(px(140), boxTop, px(100), px(25));
    // Each button hangs off the one above; at scale 1 the tops are 65, 100 and 135, so the last
    // ends at 160, level with the list.
    l.add = QRect(l.textBox.left(), l.textBox.top() + px(35), l.textBox.width(), px(25));
    l.remove = QRect(l.textBox.left(), l.add.top() + px(35), l.textBox.width(), px(25));
    l.close = QRect(l.textBox.left(), l.remove.top() + px(35), l.textBox.width(), px(25));
    return l;
}

QRect BlockPanelRect(const QRect &rxFrame, const QRect &settingsBox)
{
    return QRect(rxFrame.left(), settingsBox.top() + settingsBox.height(), rxFrame.width(),
                 rxFrame.top() + rxFrame.height());
}

} // namespace panes
