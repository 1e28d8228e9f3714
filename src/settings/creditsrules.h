#pragma once
// The credits window's rules: stepping through the contributors with
// wrap-around, the window's place beside the main window, the photo fit and
// the contributors installed with the program.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QVector>

namespace credits {

constexpr int kContributors = 10;
constexpr int kStepMs = 10000;
constexpr int kClientWidth = 700;
constexpr int kClientHeight = 585;
constexpr double kPanelUnitsY = 560.0;

// Contributor numbers run 1 to count and wrap both ways.
int next(int n, int count = kContributors);
int previous(int n, int count = kContributors);

// The window's top-left: the main window's left + 4,900 twips (half the
// designed width less 350 twips) and its top, in pixels.
QPoint placeBeside(QPoint mainTopLeft);

// The photo fitted into the photo area by the picture-fit rule and centred;
// empty when the photo has no width.
QRect photoRect(QSize photo, QSize area);

// The contributor lines ("callsign  name", ascending by callsign) and photos
// installed with the program, from a folder holding credits.txt and
// contributor1.jpg .. contributor10.jpg.
struct Contributors {
    QStringList lines;          // lines[0] is empty, 1..10 the contributors
    QVector<QImage> photos;     // photos[n] belongs to lines[n]
};
// Decodes the photos where it is called: the window runs it on a picture
// thread (RunPictureWork).
Contributors loadContributors(const QString &folder);

} // namespace credits
