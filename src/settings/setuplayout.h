#pragma once
// The settings window's geometry at a GUI scale. The window covers the main
// window's client area; across, its design units are client width / (942 x
// scale), down they are pixels times the scale. Frame contents are in twips
// (15 per pixel) times the scale; frame titles, the speech frame's contents
// and the latitude and longitude labels keep their design places or fonts.
// Pure arithmetic: the window only applies these rectangles.

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

namespace setuplayout {

constexpr double kUnitsAcross = 942.0;
constexpr int kTwipsPerPixel = 15;

struct Place {
    QString container;   // "" for the window, else the frame's name
    QRect rect;          // pixels of the container
    double fontPoints = 0; // 0: the control keeps its font
    bool keepHeight = false; // a drop-down list: its height follows its font
};

struct Layout {
    float scale = 1.0f;
    QSize client;
    // Every placed control by its name (frames, labels, boxes, lists, the
    // button holders "picXxx" and the three samples "imgImage0".."imgImage2").
    QHash<QString, Place> places;
    // The device lists, in window pixels.
    QRect cboIn, cboOut;
    Place operator[](const QString &name) const { return places.value(name); }
    bool has(const QString &name) const { return places.contains(name); }
};

// The whole layout. comboHeight is the pixel height a drop-down list takes at
// the layout's font (txtCall, txtName and ckSaveRx take it over).
Layout LayoutSetup(QSize client, float scale, int comboHeight);

// The mug-shot preview for a picture of w x h pixels: window pixels, the
// picture fitted into 200 x 150 design units and kept at the top-left corner
// (20, 395). Empty when the picture has no width or height.
QRect mugShotRect(int w, int h, QSize client, float scale);

} // namespace setuplayout
