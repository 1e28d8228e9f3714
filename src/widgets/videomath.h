#pragma once
// The video player's panel arithmetic, in the panel's own units: the panel is
// 485 units wide; the seek bar runs from 20 to 465 (445 units), the thumb is
// 20 units wide and its left edge travels from 20 to 445. Times are seconds;
// durations are 64-bit.

#include <QString>
#include <QtGlobal>

namespace videopanel {

constexpr int PanelWidth = 485;
constexpr int BarLeft = 20;
constexpr int BarLength = PanelWidth - 40;  // 445
constexpr int ThumbWidth = 20;
constexpr int ThumbTravel = BarLength - ThumbWidth; // 425

// Remaining time as "h:mm:ss" (hours without a leading zero).
QString timeLabel(qint64 durationSec, double positionSec);

// Thumb offset from the bar's start for a position (0..425); 0 without a duration.
int thumbOffset(double positionSec, double durationSec);

// Position for a press on the bar at panel x, clamped to the media.
double seekFromBar(double x, double durationSec);

// Position for a thumb released with its left edge at thumbLeft.
double seekFromThumb(double thumbLeft, double durationSec);

// The thumb's left edge while dragged, kept on the bar.
double clampThumbLeft(double left);

// Volume (0..100) for a press on the wedge at its x (5..130 after clamping).
int volumeFromWedge(double x);

// A new position a step away, kept inside the media.
double stepPosition(double positionSec, double stepSec, double durationSec);

} // namespace videopanel
