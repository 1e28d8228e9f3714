#pragma once
// The overlay editor's own pictures, drawn here: the menu bar's background,
// the arrows beside the drag hint and the button faces of the text panel and
// the card colour bar.

#include <QPixmap>
#include <QString>

namespace imageprep {

QPixmap MenuBarPicture(const QSize &size);
QPixmap ArrowPicture(bool up, const QSize &size);
// A style sheet giving a push button the editor's face: a soft vertical
// gradient with a thin border, darker while pressed.
QString ButtonFaceStyle();

} // namespace imageprep
