#pragma once
// Layout arithmetic of the panels and small windows that the station link and
// the panes show; pixels unless said otherwise.

#include <QRect>
#include <QRectF>
#include <QSize>

namespace panes {

// The status panel: as wide as its text, 40 pixels high, centred over the
// picture area at the top of the RX pane.
QRect StatusPanelRect(int textWidth, int picsLeft, int picsWidth, int rxTop);

// The small received-picture window: 267 x GuiScale pixels wide, three
// quarters of that high plus the caption; `client` receives the drawing area
// (scale width = window width, scale height = window height - caption).
QSize SmallRxWindowSize(double guiScale, int captionHeight, QSize *client = nullptr);

// The block-list panel's controls, in pixels of the panel, for GuiScale s.
struct BlockPanelLayout {
    QRect title, callsignCaption, textBox, list, add, remove, close;
    int fontSize = 10;
};
BlockPanelLayout LayoutBlockPanel(double guiScale);
// The panel in the main window: at the RX frame's left, its top at the bottom
// of the settings button's box, the frame's width, and the frame's top plus
// height as its height.
QRect BlockPanelRect(const QRect &rxFrame, const QRect &settingsBox);

} // namespace panes
