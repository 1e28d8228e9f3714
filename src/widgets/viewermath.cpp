/*
 * Computes where the viewer's window and picture go, without touching a widget. fitViewer() gives
 * the starting layout; the zoom steps then change a ViewerZoom in place, and dragPicture() returns
 * a new corner and leaves its input alone. The zoom steps derive the height from width and aspect,
 * so the proportions do not drift over many steps.
 */
#include "viewermath.h"

#include "rounding.h"

#include <QString>

ViewerFit fitViewer(QSize pic, const QRect &mon, QSize border)
{
    ViewerFit f;
    f.aspect = double(float(pic.width()) / float(pic.height()));
    const double monAspect = double(mon.width()) / mon.height();
    double ow = 0.9 * mon.width();
    double oh = 0.9 * mon.height();
    // The frame is taken off before the ratio is applied, so the client area gets the picture's
    // proportions. A 4000 x 3000 picture on a 1920 x 1080 monitor without a frame gives 1296 x
    // 972.
    if (f.aspect > monAspect)
        oh = (ow - border.width()) / f.aspect + border.height();
    else
        ow = (oh - border.height()) * f.aspect + border.width();
    const int outerW = int(roundEven(ow));
    const int outerH = int(roundEven(oh));
    const int left = int(roundEven((mon.width() - outerW) / 2.0 + mon.left()));
    const int top = int(roundEven((mon.height() - outerH) / 2.0 + mon.top()));
    f.outer = QRect(left, top, outerW, outerH);
    f.client = QSize(outerW - border.width(), outerH - border.height());
    f.pointer = QPointF(roundEven(f.client.width() / 2.0), roundEven(f.client.height() / 2.0));
    double w = f.client.width(), h = f.client.height();
    if (float(f.aspect) > 1.78f)
        h = w / f.aspect;
    f.picture = QRectF(double(roundEven(f.pointer.x() - w / 2)), double(roundEven(f.pointer.y() - h / 2)), w, h);
    return f;
}

bool zoomOutStep(ViewerZoom &z)
{
    double W = z.picture.width() * 0.998;
    double H = W / z.aspect;
    z.picture.setSize(QSizeF(W, H));
    const double SW = z.client.width(), SH = z.client.height();
    // Larger than the window both ways: the clamps leave no gap at an edge. With a window 1000
    // wide and W 1200, left stays between -200 and 0.
    if (W > SW && H > SH) {
        double left = double(roundEven(z.pointer.x() - W * z.rel.x()));
        if (left > 0) left = 0;
        if (W + left < SW) left = SW - W;
        double top = double(roundEven(z.pointer.y() - H * z.rel.y()));
        if (top > 0) top = 0;
        if (H + top < SH) top = SH - H;
        z.picture.moveTo(left, top);
        return true;
    }
    if (W <= SW && H <= SH)
        return false;
    double left = double(roundEven(z.pointer.x() - W * z.rel.x()));
    double top = double(roundEven(z.pointer.y() - H * z.rel.y()));
    // The side that fits is centred; the other may not leave a gap.
    if (W <= SW) { // taller than the window
        left = double(roundEven(SW / 2 - W / 2));
        if (top > 0) top = 0;
        if (H + top < SH) top = double(roundEven(SH / 2 - H / 2));
    } else {       // wider than the window
        top = double(roundEven(SH / 2 - H / 2));
        if (left > 0) left = 0;
        if (W + left < SW) left = double(roundEven(SW / 2 - W / 2));
    }
    z.picture.moveTo(left, top);
    return true;
}

bool zoomInStep(ViewerZoom &z)
{
    // Tested before the step, so the result can end slightly above the limit.
    if (z.picture.width() > 15000 || z.picture.height() > 15000)
        return false;
    const double W = z.picture.width() * 1.002;
    const double H = W / z.aspect;
    // Keeps the point under the pointer still: pointer 400, rel 0.25 and W 1603.2 give a left of
    // -0.8.
    z.picture = QRectF(z.pointer.x() - W * z.rel.x(), z.pointer.y() - H * z.rel.y(), W, H);
    return true;
}

QString zoomCaption(const ViewerZoom &z)
{
    return QStringLiteral("%1 x %2").arg(qint64(z.picture.width())).arg(qint64(z.picture.height()));
}

QPointF dragPicture(const QRectF &pic, QSizeF client, QPointF grab, QPointF at)
{
    QPointF tl = pic.topLeft();
    // A side that fits the window does not move. Otherwise left -100, grabbed at 50 and now at 80,
    // becomes -70.
    if (pic.width() > client.width()) {
        double left = double(roundEven(pic.left() - (grab.x() - at.x())));
        if (left > 0) left = 0;
        if (left < client.width() - pic.width()) left = client.width() - pic.width();
        tl.setX(left);
    }
    if (pic.height() > client.height()) {
        double top = double(roundEven(pic.top() - (grab.y() - at.y())));
        if (top > 0) top = 0;
        if (top < client.height() - pic.height()) top = client.height() - pic.height();
        tl.setY(top);
    }
    return tl;
}
