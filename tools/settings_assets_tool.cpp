// talvo-settings-assets: draws the settings window's three button-skin samples
// and the credits window's ten contributor portraits with their lines, into an
// assets folder. The pictures are committed; run again only to change them.
//   talvo-settings-assets ASSETS_DIR
#include "mainwindow/skins.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// The aspect ratio is given up so that both program skins come out at the same 162 x 56 as the
// sand sample.
QImage scaledSkin(const QPixmap &skin)
{
    return skin.toImage().scaled(162, 56, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A third skin: warm sand bands with a soft top light.
QImage sandSkin()
{
    QImage img(162, 56, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 56);
    g.setColorAt(0.0, QColor(255, 250, 236));
    g.setColorAt(0.5, QColor(246, 226, 186));
    g.setColorAt(1.0, QColor(222, 190, 140));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(170, 130, 80));
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so without the
    // adjustment the right and bottom edges would fall outside the image.
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255, 180));
    // The light line runs from x = 1 to 160 in row 1, just inside the outline at 0 and 161.
    p.drawLine(1, 1, 160, 1);
    return img;
}

struct Person {
    const char *line;
    QColor backdrop, shirt, skin, hair;
    bool tall;      // portrait (3:4) rather than landscape (4:3)
    int hairStyle;  // 0 short, 1 long, 2 none, 3 curly
};

// The order counts: entry n becomes picture n + 1 and line n + 1 of credits.txt, so moving an
// entry renumbers its portrait.
const Person kPeople[10] = {
    {"QA1BRT  Aino", QColor(70, 110, 160), QColor(200, 60, 60), QColor(240, 205, 180), QColor(230, 200, 120), false, 1},
    {"QB2KLM  Bram", QColor(60, 130, 90), QColor(40, 60, 120), QColor(225, 180, 150), QColor(90, 60, 40), true, 0},
    {"QC3DOR  Chiara", QColor(150, 90, 140), QColor(240, 200, 60), QColor(210, 165, 130), QColor(40, 30, 30), false, 3},
    {"QD4FEN  Dmitri", QColor(100, 100, 110), QColor(80, 140, 80), QColor(235, 200, 175), QColor(150, 150, 150), true, 2},
    {"QE5GAL  Elif", QColor(190, 140, 70), QColor(50, 90, 160), QColor(200, 150, 110), QColor(30, 20, 20), false, 1},
    {"QF6HUN  Finn", QColor(80, 150, 170), QColor(230, 120, 40), QColor(245, 210, 190), QColor(200, 90, 40), true, 0},
    {"QG7IVO  Greta", QColor(120, 80, 60), QColor(120, 60, 150), QColor(240, 215, 195), QColor(240, 230, 200), false, 1},
    {"QH8JAX  Hiro", QColor(50, 70, 100), QColor(220, 220, 220), QColor(225, 190, 150), QColor(20, 20, 30), true, 0},
    {"QJ9KEL  Ines", QColor(170, 70, 80), QColor(40, 120, 120), QColor(150, 100, 70), QColor(30, 20, 15), false, 3},
    {"QK1LUM  Jonas", QColor(90, 120, 60), QColor(90, 90, 90), QColor(235, 195, 165), QColor(120, 80, 40), true, 2},
};

// Paints from back to front, each part covering the one before. Sizes follow from the height, so
// both formats keep the same proportions: head is 96 pixels in a tall picture and 72 in a wide
// one.
QImage portrait(const Person &who)
{
    const int w = who.tall ? 360 : 480, h = who.tall ? 480 : 360;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient back(w / 2.0, h * 0.35, h * 0.9);
    back.setColorAt(0.0, who.backdrop.lighter(150));
    back.setColorAt(1.0, who.backdrop.darker(140));
    p.fillRect(img.rect(), back);
    const double cx = w / 2.0, head = h * 0.2;
    const double headY = h * 0.42;
    // Shoulders.
    p.setPen(Qt::NoPen);
    p.setBrush(who.shirt);
    // The centre lies just below the bottom edge, so only the top of the ellipse shows as
    // shoulders. At a height of 480 it is centred at 489.6 and reaches up to 360.
    p.drawEllipse(QPointF(cx, h * 1.02), head * 2.1, head * 1.35);
    p.setBrush(who.skin.darker(110));
    // The neck starts inside the head's outline and is painted before the head, which hides its
    // upper edge.
    p.drawRect(QRectF(cx - head * 0.35, headY + head * 0.7, head * 0.7, head * 0.6));
    // Long hair behind the head.
    if (who.hairStyle == 1) {
        p.setBrush(who.hair);
        p.drawRoundedRect(QRectF(cx - head * 1.1, headY - head * 0.9, head * 2.2, head * 2.3), head * 0.8, head * 0.8);
    }
    // Head.
    p.setBrush(who.skin);
    p.drawEllipse(QPointF(cx, headY), head * 0.85, head);
    // Hair on top.
    p.setBrush(who.hair);
    // Style 2 matches neither branch and leaves the head bald.
    if (who.hairStyle == 0 || who.hairStyle == 1) {
        QPainterPath cap;
        cap.moveTo(cx - head * 0.88, headY - head * 0.05);
        // The first curve goes left to right over the crown and the second comes back lower down
        // as the hairline, closing the shape.
        cap.cubicTo(cx - head * 0.9, headY - head * 1.25, cx + head * 0.9, headY - head * 1.25, cx + head * 0.88,
                    headY - head * 0.05);
        cap.cubicTo(cx + head * 0.5, headY - head * 0.6, cx - head * 0.5, headY - head * 0.6, cx - head * 0.88,
                    headY - head * 0.05);
        p.drawPath(cap);
    } else if (who.hairStyle == 3) {
        for (int i = 0; i < 9; ++i) {
            // Nine curls follow an arc from 9 to 171 degrees, left to right, with i = 4 at 90
            // degrees on top. The sine is subtracted because y grows downwards.
            const double a = 3.14159 * (0.05 + 0.9 * i / 8.0);
            p.drawEllipse(QPointF(cx - std::cos(a) * head * 0.8, headY - std::sin(a) * head * 0.85), head * 0.32,
                          head * 0.32);
        }
    }
    // Eyes and smile.
    p.setBrush(QColor(40, 40, 50));
    p.drawEllipse(QPointF(cx - head * 0.32, headY - head * 0.05), head * 0.08, head * 0.1);
    p.drawEllipse(QPointF(cx + head * 0.32, headY - head * 0.05), head * 0.08, head * 0.1);
    QPen smile(QColor(150, 60, 60), head * 0.07, Qt::SolidLine, Qt::RoundCap);
    p.setPen(smile);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
    // over 140 degrees the arc passes the bottom at 270, which makes the mouth curve upwards at
    // its ends.
    p.drawArc(QRectF(cx - head * 0.35, headY + head * 0.1, head * 0.7, head * 0.45), 200 * 16, 140 * 16);
    return img;
}

bool save(const QImage &img, const QString &path)
{
    if (!img.save(path, "JPG", 90)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The skins are pixmaps, which need a QGuiApplication before they can be made.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvo-settings-assets ASSETS_DIR\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    // Saving an image does not create folders, so both must exist first. If one cannot be made,
    // the saves into it fail and are reported there.
    QDir().mkpath(assets.filePath(QStringLiteral("Button images")));
    QDir().mkpath(assets.filePath(QStringLiteral("Credits")));
    bool ok = save(scaledSkin(largeButtonSkin()), assets.filePath(QStringLiteral("Button images/image1.jpg")));
    // The save stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one bad file would skip all the rest.
    ok = save(scaledSkin(smallButtonSkin()), assets.filePath(QStringLiteral("Button images/image2.jpg"))) && ok;
    ok = save(sandSkin(), assets.filePath(QStringLiteral("Button images/image3.jpg"))) && ok;
    QByteArray lines;
    for (int n = 0; n < 10; ++n) {
        ok = save(portrait(kPeople[n]), assets.filePath(QStringLiteral("Credits/contributor%1.jpg").arg(n + 1))) && ok;
        lines += QByteArray(kPeople[n].line) + "\n";
    }
    QFile f(assets.filePath(QStringLiteral("Credits/credits.txt")));
    // The flush pushes buffered bytes out, so that a write failing late, as on a full disk, still
    // reaches the exit code.
    if (!f.open(QIODevice::WriteOnly) || f.write(lines) != lines.size() || !f.flush()) {
        std::fprintf(stderr, "cannot write credits.txt\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
