#pragma once
// The window's own pictures: the button skins (large: a vertical gradient
// from white to light blue; small: horizontal bands of light blue) and the
// conversion of stored window-system colour values.

#include <QColor>
#include <QIcon>
#include <QPixmap>

QPixmap largeButtonSkin();
QPixmap smallButtonSkin();
// A stored colour value (blue, green, red bytes); values with the high bit
// set name a system colour and give the palette's button text colour.
QColor colourFromValue(qint32 value);
// The stored value of a colour: blue x 65536 + green x 256 + red.
qint32 valueFromColour(const QColor &colour);

// The window's stored pictures: the page-missing notice the boards show,
// the film-strip icon of videos in the log, a video icon, the window icon.
QPixmap notFoundPicture();
QPixmap filmStripIcon();
QPixmap videoIcon();
QIcon windowIcon();
