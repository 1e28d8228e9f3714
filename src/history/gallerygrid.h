#pragma once
// The grid of the two galleries, without the windows: where each of the 30
// slots lies in the window's 687 x 552 units, where its picture goes, and the
// closing of the gaps that deleted items leave in the received history.

#include <QRectF>
#include <QString>
#include <functional>

namespace history {

constexpr int kSlots = 30;
constexpr double kGalleryWidth = 687.0;
constexpr double kGalleryHeight = 552.0;
constexpr double kFrameWidth = 112.0;
constexpr double kFrameHeight = 84.0;

// The frame of slot n (1..30): 6 to a row, rows at 25 + 100 per row, columns at
// 5 + 113 per column (4 + 113 in the fifth row).
QRectF SlotFrame(int n);
// The caption under the frame: 15 units high.
QRectF SlotCaptionRect(int n);
// The error-page and video placeholders: 10 units in from each side.
QRectF SlotPlaceholderRect(int n);
// A w x h picture fitted into the frame and centred; empty when w or h is 0.
QRectF SlotPictureRect(int n, int w, int h);

// Slot n of the history folder ("<folder>/image<n>").
QString SlotPath(const QString &folder, int n);

// Gap closing for one slot: when image<n> is missing (n < 30), renames
// image<j+1> to image<j> for j = n .. 29. A missing source is skipped and an
// existing target is never replaced. `pump` runs after each rename and returns
// false to stop (the window is gone). Nothing is renamed while a history shift
// runs on the folder. Returns the number of renames.
int CloseGapAt(const QString &folder, int n, const std::function<bool()> &pump = {});

} // namespace history
