#pragma once
// Whole numbers the way the windows' arithmetic takes them: to the nearest,
// a half going to the even neighbour (0.5 -> 0, 10.5 -> 10, -143.5 -> -144).
#include <cmath>

inline long long roundEven(double v)
{
    return static_cast<long long>(std::nearbyint(v)); // default mode: to nearest, ties to even
}
