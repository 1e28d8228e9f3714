/*
 * Scales a font size by a ratio narrowed to single precision, and divides by the same ratio to go
 * back.
 */
#include "fontunits.h"

#include <cmath>
#include <limits>

float PointsToHeight(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return 0.0f;
    const float ratio = float(double(numerator) / double(denominator));
    return float(ratio * double(value));
}

int HeightToPoints(int value, int numerator, int denominator)
{
    if (numerator == 0 || denominator == 0)
        return 0;
    const float ratio = float(double(numerator) / double(denominator));
    const float points = float(double(value) / double(ratio));
    // With 4/1, a value of 10 gives 2.5 and returns 2; 14 gives 3.5 and returns 4.
    const double r = std::nearbyint(double(points)); // half to even
    const double lo = std::numeric_limits<short>::min(), hi = std::numeric_limits<short>::max();
    return int(r < lo ? lo : r > hi ? hi : r);
}
