#pragma once
// Window-free arithmetic for a row of captioned controls laid out by hand:
// each keeps its designed place and size unless its caption needs more.

#include <QRect>
#include <QSize>
#include <QVector>

// The controls of one row, left to right, at their designed rectangles, each
// grown to the size its caption needs (never shrunk). A control that grew
// wider pushes the ones after it right, keeping the designed gaps; when the
// row then passes `right`, the controls are pulled back left from the end,
// the gaps shrinking to `minGap`, but never left of the first designed x.
// Growing taller keeps each control's top.
QVector<QRect> FitRow(const QVector<QRect> &designed, const QVector<QSize> &need, int right, int minGap = 4);
