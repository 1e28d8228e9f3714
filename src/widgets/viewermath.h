#pragma once
// The picture viewer's arithmetic: fitting the window to a monitor, zooming
// around the point under the pointer and dragging a zoomed picture.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

struct ViewerFit {
    QRect outer;        // the window with its frame, screen pixels
    QSize client;       // its client area
    QRectF picture;     // the picture's place in the client area
    QPointF pointer;    // the zoom anchor: the client centre
    double aspect = 1;  // picture width / height
};

// A picture of picSize on monitor: the window takes 90 % of the monitor with
// a client area of the picture's proportions, centred on the monitor.
// border is the window's frame (outer size - client size).
ViewerFit fitViewer(QSize picSize, const QRect &monitor, QSize border);

struct ViewerZoom {
    QRectF picture;     // the picture's place (may be far larger than the client)
    QSizeF client;
    double aspect = 1;
    QPointF pointer;    // anchor in client pixels
    QPointF rel;        // the anchor's place inside the picture, 0..1
};

// One step of a wheel notch. Returns false when the zoom stops.
bool zoomOutStep(ViewerZoom &z);
bool zoomInStep(ViewerZoom &z);
// The caption while zoomed: "W x H" of the picture's size.
QString zoomCaption(const ViewerZoom &z);

// The picture's new top-left corner when dragged: grab is the pointer's place
// in the picture at the press, at its place now. A picture no larger than the
// client in a direction does not move that way; no gap opens at an edge.
QPointF dragPicture(const QRectF &picture, QSizeF client, QPointF grab, QPointF at);
