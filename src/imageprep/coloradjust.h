#pragma once
// Colour adjustment of a picture: reference black and white, gammas,
// contrast, brightness, colourfulness and red-green tint, computed per 8-bit
// channel in plain arithmetic (the same result on every machine).

#include <QImage>

namespace imageprep {

// value when low <= value <= high, else current.
int ClampOrKeep(int value, int low, int current, int high);

struct ColorAdjustment {
    int redGamma = 10000, greenGamma = 10000, blueGamma = 10000; // 2500..65000
    int referenceBlack = 0;                                      // 0..4000
    int referenceWhite = 10000;                                  // 6000..10000
    int contrast = 0, brightness = 0, colorfulness = 0, redGreenTint = 0; // -100..100
};

// The adjustment with every value outside its range replaced by the neutral
// one.
ColorAdjustment ClampedAdjustment(int redGamma, int greenGamma, int blueGamma, int referenceBlack,
                                  int referenceWhite, int contrast, int brightness, int colorfulness,
                                  int redGreenTint);

// A colour-adjusted copy of the picture; the picture itself when every value
// is neutral, a null image for a null picture. flags and illuminant are
// accepted for the callers' sake and change nothing. Stages, each on the
// result of the one before: black/white stretch, gamma (c/255 to the power
// 10000/g), contrast around 127.5, brightness (+127.5 x b/100), colourfulness
// around the luma 0.299 R + 0.587 G + 0.114 B, tint (red x (1 + t/200), green
// x (1 - t/200)); rounded half to even and clamped to 0..255 once at the end.
// Alpha is kept.
QImage AdjustPictureColors(const QImage &picture, int flags, int illuminant, int redGamma, int greenGamma,
                           int blueGamma, int referenceBlack, int referenceWhite, int contrast, int brightness,
                           int colorfulness, int redGreenTint);
QImage AdjustPictureColors(const QImage &picture, const ColorAdjustment &a);

} // namespace imageprep
