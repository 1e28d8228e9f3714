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
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
