/*
 * Works out contributor numbers, window and photo geometry and the installed credits content,
 * keeping no state between calls.
 */
#include "creditsrules.h"

#include "mainwindow/mainlayout.h"
#include "services/picturedecode.h"
#include "services/pictures.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace credits {

// With a count of 10, 9 gives 10 and 10 gives 1.
int next(int n, int count)
{
    return n >= count ? 1 : n + 1;
}

int previous(int n, int count)
{
    return n <= 1 ? count : n - 1;
}

QPoint placeBeside(QPoint mainTopLeft)
{
    const double twips = kClientWidth * 15.0 / 2.0 - 350.0; // 4,900
    // 4,900 / 15 is 326.67, so the window lands 327 pixels right of the main window's left edge.
    return QPoint(mainTopLeft.x() + int(std::lround(twips / 15.0)), mainTopLeft.y());
}

QRect photoRect(QSize photo, QSize area)
{
    if (photo.width() <= 0 || photo.height() <= 0)
        return {};
    const QRectF r = FitPicture(photo.width(), photo.height(), area.width(), area.height());
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

Contributors loadContributors(const QString &folder)
{
    Contributors c;
    c.lines << QString();
    c.photos << QImage();
    QFile f(QDir(folder).filePath(QStringLiteral("credits.txt")));
    QStringList lines;
    if (f.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = l.trimmed();
    // Blank lines go before the numbering, so the nth line with text pairs with photo n.
    lines.removeAll(QString());
    for (int n = 1; n <= kContributors; ++n) {
        // Past the end of a short or unreadable file value() gives an empty string, so both lists
        // still reach index 10.
        c.lines << lines.value(n - 1);
        PictureRequest photo;
        photo.path = QDir(folder).filePath(QStringLiteral("contributor%1.jpg").arg(n));
        c.photos << DecodePicture(photo).image;
    }
    return c;
}

} // namespace credits
