#pragma once
// Layout of the program's popup menus, kept free of windows so it can be
// checked directly. An item text may carry marker signs anywhere in it:
//   "<" the row is disabled      "^" the row is hidden and takes no space
//   ">" the row shows an arrow   "=" a separator follows the row
// A disabled or hidden row takes no other marker.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

struct MenuRow {
    QString raw;       // the item as given, markers included
    QString shown;     // without its markers
    bool disabled = false;
    bool hidden = false;
    bool arrow = false;
    bool separator = false;
    int top = 0;       // row top in window pixels
};

struct MenuLayout {
    int width = 0;     // outer width: widest raw text + 50
    int height = 0;    // outer height: last y + 3
    int rowPitch = 0;
    QVector<MenuRow> rows;
    QVector<int> separatorTops; // y of the grey line; the white one is 1 below
};

// The shown text of an item: the item without its markers (they only act).
QString menuShownText(const QString &item);

// Lays out the rows. textWidth measures one raw item (pixels); rowPitch is the
// distance between rows (the measured line height + 3 for the popup menu).
MenuLayout layoutMenu(const QStringList &items, const std::function<int(const QString &)> &textWidth,
                      int rowPitch);

// Highlight rectangle over a row, in window pixels.
QRect menuHighlightRect(const MenuLayout &layout, int rowTop);
