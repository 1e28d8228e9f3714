#pragma once
// Point sizes and pixel heights of fonts, for the font dialogs: a point size
// times dots per inch / 72 is a pixel height, and back.

// value x (numerator / denominator), in single precision.
float PointsToHeight(int value, int numerator, int denominator);
// value / (numerator / denominator), rounded half to even; a result outside
// the 16-bit range is held at its end. 0 for a zero numerator or denominator.
int HeightToPoints(int value, int numerator, int denominator);
