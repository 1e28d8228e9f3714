/*
 * Recolours a picture pixel by pixel from a set of adjustment values. The stages that treat each
 * channel alone are worked out beforehand as one 256-entry curve per channel; colourfulness and
 * tint mix or scale the channels and so run per pixel on the looked-up values. Everything stays in
 * floating point until toByte() rounds and clamps at the very end. The overload with separate
 * numbers first replaces those out of range, while the one taking a ColorAdjustment uses its
 * fields as they are.
 */
#include "coloradjust.h"

#include <array>
#include <cmath>

namespace imageprep {

int ClampOrKeep(int value, int low, int current, int high)
{
    // A value out of range is not moved to the nearest limit: contrast 150 with a current value of
    // 0 gives 0, not 100.
    return (value >= low && value <= high) ? value : current;
}

ColorAdjustment ClampedAdjustment(int redGamma, int greenGamma, int blueGamma, int referenceBlack,
                                  int referenceWhite, int contrast, int brightness, int colorfulness,
                                  int redGreenTint)
{
    const ColorAdjustment n;
    ColorAdjustment a;
    a.redGamma = ClampOrKeep(redGamma, 2500, n.redGamma, 65000);
    a.greenGamma = ClampOrKeep(greenGamma, 2500, n.greenGamma, 65000);
    a.blueGamma = ClampOrKeep(blueGamma, 2500, n.blueGamma, 65000);
    a.referenceBlack = ClampOrKeep(referenceBlack, 0, n.referenceBlack, 4000);
    a.referenceWhite = ClampOrKeep(referenceWhite, 6000, n.referenceWhite, 10000);
    a.contrast = ClampOrKeep(contrast, -100, n.contrast, 100);
    a.brightness = ClampOrKeep(brightness, -100, n.brightness, 100);
    a.colorfulness = ClampOrKeep(colorfulness, -100, n.colorfulness, 100);
    a.redGreenTint = ClampOrKeep(redGreenTint, -100, n.redGreenTint, 100);
    return a;
}

namespace {

bool isNeutral(const ColorAdjustment &a)
{
    const ColorAdjustment n;
    return a.redGamma == n.redGamma && a.greenGamma == n.greenGamma && a.blueGamma == n.blueGamma
        && a.referenceBlack == n.referenceBlack && a.referenceWhite == n.referenceWhite && a.contrast == 0
        && a.brightness == 0 && a.colorfulness == 0 && a.redGreenTint == 0;
}

using Curve = std::array<double, 256>;

// The per-channel stages (stretch, gamma, contrast, brightness) for one gamma,
// unrounded.
Curve channelCurve(const ColorAdjustment &a, int gamma)
{
    // A channel has only 256 possible inputs, so pow() runs once per entry instead of once per
    // pixel. Entries may lie below 0 or above 255.
    Curve c{};
    const double black = 255.0 * a.referenceBlack / 10000.0;
    const double white = 255.0 * a.referenceWhite / 10000.0;
    const double k = 1.0 + a.contrast / 100.0;
    const double exponent = 10000.0 / gamma;
    for (int i = 0; i < 256; ++i) {
        double v = i;
        // Black 1000 and white 9000 map 25.5 to 0 and 229.5 to 255. Within the documented ranges
        // white - black is at least 153 - 102 = 51, so the division holds.
        if (a.referenceBlack != 0 || a.referenceWhite != 10000)
            v = (v - black) * 255.0 / (white - black);
        if (gamma != 10000)
            v = 255.0 * std::pow(std::max(v, 0.0) / 255.0, exponent);
        if (a.contrast != 0)
            v = (v - 127.5) * k + 127.5;
        v += 127.5 * a.brightness / 100.0;
        c[i] = v;
    }
    return c;
}

inline int toByte(double v)
{
    const double r = std::nearbyint(v); // the default rounding mode: half to even
    // Clamping has to come before the value is packed, as a larger one would spill into the
    // neighbouring channel.
    return r < 0 ? 0 : r > 255 ? 255 : int(r);
}

} // namespace

QImage AdjustPictureColors(const QImage &picture, const ColorAdjustment &a)
{
    if (picture.isNull() || isNeutral(a))
        return picture;
    const Curve red = channelCurve(a, a.redGamma);
    const Curve green = channelCurve(a, a.greenGamma);
    const Curve blue = channelCurve(a, a.blueGamma);
    const double f = 1.0 + a.colorfulness / 100.0;
    const double redTint = 1.0 + a.redGreenTint / 200.0;
    const double greenTint = 1.0 - a.redGreenTint / 200.0;

    // Both formats hold 32-bit pixels with colours not multiplied by alpha, which the QRgb access
    // below relies on.
    QImage out = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            double r = red[qRed(p)], g = green[qGreen(p)], b = blue[qBlue(p)];
            if (a.colorfulness != 0) {
                // Taken from all three channels before one is changed. For (200, 100, 100) it is
                // 129.9, and colourfulness -100 (f = 0) turns the pixel into that grey.
                const double lum = 0.299 * r + 0.587 * g + 0.114 * b;
                r = lum + (r - lum) * f;
                g = lum + (g - lum) * f;
                b = lum + (b - lum) * f;
            }
            // Tint 100 gives red x 1.5 and green x 0.5; blue is left alone.
            r *= redTint;
            g *= greenTint;
            line[x] = qRgba(toByte(r), toByte(g), toByte(b), qAlpha(p));
        }
    }
    return out;
}

QImage AdjustPictureColors(const QImage &picture, int flags, int illuminant, int redGamma, int greenGamma,
                           int blueGamma, int referenceBlack, int referenceWhite, int contrast, int brightness,
                           int colorfulness, int redGreenTint)
{
    Q_UNUSED(flags);
    Q_UNUSED(illuminant);
    return AdjustPictureColors(picture, ClampedAdjustment(redGamma, greenGamma, blueGamma, referenceBlack,
                                                          referenceWhite, contrast, brightness, colorfulness,
                                                          redGreenTint));
}

} // namespace imageprep
