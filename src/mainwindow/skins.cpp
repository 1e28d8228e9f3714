/*
 * Paints the window's pictures in memory and converts colours between stored integers and QColor.
 * Each picture function draws a new pixmap of fixed size on every call, so nothing is loaded from
 * disk and no state is shared; as with any QPixmap, the QGuiApplication must exist first. The two
 * colour functions undo each other for values from 0 to 0xFFFFFF.
 */
#include "skins.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

QPixmap largeButtonSkin()
{
    QPixmap pm(64, 32);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(0.45, QColor(232, 242, 255));
    g.setColorAt(1.0, QColor(170, 205, 245));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(110, 140, 180));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom edges would fall outside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255));
    p.drawLine(1, 1, 62, 1);
    return pm;
}

QPixmap smallButtonSkin()
{
    QPixmap pm(64, 24);
    QPainter p(&pm);
    const QColor bands[] = {QColor(236, 245, 255), QColor(214, 232, 252), QColor(196, 222, 250),
                            QColor(214, 232, 252)};
    // Six rows to a band: row 13 gives 13 / 6 = 2, the third colour.
    for (int y = 0; y < 24; ++y)
        p.setPen(bands[(y / 6) % 4]), p.drawLine(0, y, 63, y);
    p.setPen(QColor(120, 150, 190));
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

QColor colourFromValue(qint32 value)
{
    if (value < 0)
        return QGuiApplication::palette().color(QPalette::ButtonText);
    const quint32 v = quint32(value);
    // Red sits in the lowest byte: 65535 is 0x00FFFF, so red and green are 255, blue is 0 and the
    // result is yellow.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Alpha is dropped. Red 255, green 128, blue 0 gives 128 x 256 + 255 = 33023.
qint32 valueFromColour(const QColor &c)
{
    return qint32(c.blue()) * 65536 + qint32(c.green()) * 256 + qint32(c.red());
}

QPixmap notFoundPicture()
{
    QPixmap pm(320, 240);
    pm.fill(QColor(40, 40, 48));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 70, 60), 6));
    p.drawRoundedRect(QRectF(20, 20, 280, 200), 14, 14);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(84);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(235, 235, 235));
    p.drawText(QRect(20, 30, 280, 120), Qt::AlignCenter, QStringLiteral("404"));
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(20);
    p.setFont(small);
    p.setPen(QColor(200, 200, 200));
    p.drawText(QRect(20, 140, 280, 60), Qt::AlignCenter, QStringLiteral("Picture not found"));
    return pm;
}

QPixmap filmStripIcon()
{
    QPixmap pm(96, 72);
    pm.fill(QColor(20, 20, 20));
    QPainter p(&pm);
    // Seven holes, from x = 6 to x = 90; the last is cut off by the right edge.
    for (int x = 6; x < 96; x += 14) {
        p.fillRect(x, 4, 8, 7, QColor(230, 230, 230));
        p.fillRect(x, 61, 8, 7, QColor(230, 230, 230));
    }
    p.fillRect(8, 16, 80, 40, QColor(70, 110, 160));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(40, 24), QPointF(40, 48), QPointF(60, 36)}));
    return pm;
}

QPixmap videoIcon()
{
    QPixmap pm(48, 48);
    // A new pixmap's content is undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 100, 170));
    p.drawRoundedRect(QRectF(2, 10, 32, 28), 5, 5);
    p.drawPolygon(QPolygonF({QPointF(34, 20), QPointF(46, 12), QPointF(46, 36), QPointF(34, 28)}));
    return pm;
}

QIcon windowIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(90, 150, 230));
    g.setColorAt(1, QColor(30, 70, 150));
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 40, 90), 2));
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 10, 10);
    p.setPen(QPen(QColor(255, 255, 255), 3));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree: each arc starts at 45 degrees and spans 90,
    // opening upwards around the dot at (32, 40).
    for (int r : {10, 18, 26})
        p.drawArc(QRectF(32 - r, 40 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(32, 40), 4, 4);
    return QIcon(pm);
}
