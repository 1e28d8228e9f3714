/*
 * Paints the editor's decorations at the size asked for, with fixed colours and positions given as
 * fractions of that size, so they scale with the window without image files.
 */
#include "overlayart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace imageprep {

QPixmap MenuBarPicture(const QSize &size)
{
    // Raised to at least one pixel each way, because a painter cannot work on a null pixmap.
    QPixmap pm(size.expandedTo(QSize(1, 1)));
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(0.55, QColor(226, 232, 242));
    g.setColorAt(1, QColor(196, 206, 222));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(150, 160, 178));
    // The darker line lies on the last pixel row, inside the picture.
    p.drawLine(0, pm.height() - 1, pm.width(), pm.height() - 1);
    return pm;
}

// The outline runs clockwise or anticlockwise from the tip. At 20 by 20 the up arrow has its tip
// at (10, 1), its head from x 1 to 19 at half height, and its shaft from x 7 to 13.
QPixmap ArrowPicture(bool up, const QSize &size)
{
    QPixmap pm(size.expandedTo(QSize(4, 4)));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = pm.width(), h = pm.height();
    QPainterPath path;
    if (up) {
        path.moveTo(w / 2, 1);
        path.lineTo(w - 1, h * 0.5);
        path.lineTo(w * 0.65, h * 0.5);
        path.lineTo(w * 0.65, h - 1);
        path.lineTo(w * 0.35, h - 1);
        path.lineTo(w * 0.35, h * 0.5);
        path.lineTo(1, h * 0.5);
    } else {
        path.moveTo(w / 2, h - 1);
        path.lineTo(w - 1, h * 0.5);
        path.lineTo(w * 0.65, h * 0.5);
        path.lineTo(w * 0.65, 1);
        path.lineTo(w * 0.35, 1);
        path.lineTo(w * 0.35, h * 0.5);
        path.lineTo(1, h * 0.5);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(20, 70, 140), 1));
    p.setBrush(QColor(60, 130, 210));
    p.drawPath(path);
    return pm;
}

QString ButtonFaceStyle()
{
    return QStringLiteral(
        "QPushButton { border: 1px solid rgb(120, 132, 150); border-radius: 3px; padding: 0px 4px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(255, 255, 255),"
        " stop:0.5 rgb(232, 238, 247), stop:1 rgb(204, 214, 230)); color: black; }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 rgb(196, 206, 222), stop:1 rgb(228, 234, 244)); }");
}

} // namespace imageprep
