#include "mainlayout.h"

#include <cmath>

namespace mainlayout {

namespace {
int rnd(double v) { return int(std::lround(v)); }
int tw(double twips, float s) { return rnd(twips * s / kTwipsPerPixel); }

void placeColumn(Layout &l, double c)
{
    l.frRx.moveLeft(rnd(c));
    l.frTx.moveLeft(l.frRx.left());
    l.frOnAir.moveLeft(l.frRx.left());
    l.cmdLeft.moveLeft(l.frRx.left());
    l.picSettings.moveLeft(rnd(l.frRx.left() + 0.08 * l.W));
}

void placeBlockPanel(Layout &l)
{
    // left, top below the settings button, frame width, down to the receive frame's bottom
    const int top = l.picSettings.top() + l.picSettings.height();
    l.picBlock = QRect(l.frRx.left(), top, l.frRx.width(), l.frRx.top() + l.frRx.height());
}

void centreStatusPanel(Layout &l)
{
    l.picMsg.moveLeft(rnd(l.picPics.left() + l.picPics.width() / 2.0 - l.picMsg.width() / 2.0));
}
} // namespace

int listFontPoints(float scale)
{
    static const float scales[] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
    static const int points[] = {11, 12, 14, 15, 16, 17, 19, 20, 22, 24, 26};
    for (int i = 0; i < 11; ++i)
        if (scale == scales[i])
            return points[i];
    return 0;
}

QRect areaRect(double x, double y, double w, double h, QSize px)
{
    return unitRect(x, y, w, h, px, kAreaUnitsX, kAreaUnitsY);
}

QRect unitRect(double x, double y, double w, double h, QSize px, double ux, double uy)
{
    const double kx = px.width() / ux;
    const double ky = px.height() / uy;
    const int left = rnd(x * kx), top = rnd(y * ky);
    return QRect(left, top, rnd((x + w) * kx) - left, rnd((y + h) * ky) - top);
}

QRect twipRect(double x, double y, double w, double h, float s)
{
    return QRect(tw(x, s), tw(y, s), tw(w, s), tw(h, s));
}

Layout compute(float s, const QString &panelSide)
{
    Layout l;
    l.scale = s;
    l.W = rnd(995.0 * s);
    l.H = rnd(600.0 * s);
    const double W = l.W, H = l.H;
    l.columnLeft = panelSide == QLatin1String("Left");
    const double c = l.columnLeft ? 0.008 * W : 0.716 * W;
    const double p = l.columnLeft ? 0.289 * W : 0.008 * W;

    l.frRx = QRect(rnd(c), rnd(0.055 * H), rnd(0.273 * W), rnd(0.255 * H));
    l.frTx = QRect(rnd(c), rnd(0.315 * H), rnd(0.273 * W), rnd(0.285 * H));
    l.frOnAir = QRect(rnd(c), rnd(0.6 * H), rnd(0.273 * W), rnd(0.38 * H));
    l.picPics = QRect(rnd(p), 0, rnd(0.699 * W), rnd(0.976 * H));
    l.cmdRight = QRect(rnd(l.frRx.left() + l.frRx.width() - 0.04 * W), rnd(0.018 * H), rnd(0.04 * W), rnd(0.03 * H));
    l.cmdLeft = QRect(l.frRx.left(), rnd(0.018 * H), rnd(0.04 * W), rnd(0.03 * H));
    l.picSettings = QRect(rnd(l.frRx.left() + 0.08 * W), rnd(0.01 * H), rnd(0.117 * W), rnd(0.04 * H));

    l.font10 = 10.0 * s;
    l.font11 = 11.0 * s;
    l.font12 = 12.0 * s;
    l.font14 = 14.0 * s;
    l.listFont = listFontPoints(s);

    // Picture area, in its 685 x 560 units.
    const QSize area = l.picPics.size();
    l.picTabstrip = areaRect(0, 1, 685, 22, area);
    l.picRx = areaRect(0, 23, 685, 514, area);
    l.picTx = l.picRx;
    l.picCQ = areaRect(0, 23, 685, 537, area);
    l.picLastRx = l.picCQ;
    l.picLastTx = l.picCQ;
    l.picDS = l.picCQ;
    l.picTxText = areaRect(0, 23, 685, 560, area);
    l.lblRxDe = areaRect(10, 540, 100, 20, area);
    l.lblTxDe = l.lblRxDe;
    l.lblRxName = areaRect(110, 540, 685 - 110, 23, area);
    l.lblTxName = l.lblRxName;
    {
        const QRect line = areaRect(110, 530, 0, 30, area);
        l.linCaption = QRect(line.left(), line.top(), 1, line.height());
    }

    // Receive frame.
    l.lblFrom = twipRect(90, 80, 3870, 390, s);
    l.picCall = twipRect(90, 435, 3870, 360, s);
    l.picInfo = twipRect(90, 840, 3870, 330, s);
    const int ih = l.picInfo.height();
    l.picFreq = QRect(rnd(3 * s), 2, rnd(81 * s), rnd(ih - 4 * s));
    l.picMode = QRect(rnd(84 * s), 2, rnd(95 * s), ih - 4);
    l.picSNR = QRect(rnd(173 * s), 2, rnd(82 * s), ih - 4);
    l.picView = twipRect(90, 1200, 3870, 930, s);
    l.modemView = QRect(3, 3, l.picView.width() - 6, l.picView.height() - 6);

    // Transmit frame.
    l.picLoadPic = twipRect(90, 240, 3870, 390, s);
    l.picUploading = twipRect(90, 700, 3870, 330, s);
    l.picTransmit = twipRect(90, 1110, 1915, 390, s);
    l.piccmdCQ = twipRect(2200, 1110, 1750, 390, s);
    {
        const double side = (2200.0 * s - 90.0 * s - 1915.0 * s) - 60.0; // twips
        const double left = 90.0 * s + 1915.0 * s + 30.0 * s;
        const double top = 1110.0 * s + 30.0 * s;
        l.lblIDon = QRect(tw(left, 1), tw(top, 1), tw(side, 1), tw(side, 1));
        l.lblRPTRon = QRect(l.lblIDon.left(), tw(top + side + 30.0 * s, 1), l.lblIDon.width(), l.lblIDon.height());
    }
    l.cboFreq = twipRect(90, 1980, 1915, 390, s);
    l.picTune = twipRect(2200, 1980, 1750, 390, s);
    l.picTxProg = twipRect(90, 1575, 3870, 330, s);
    l.lblTxProg = QRect(2, 2, 0, l.picTxProg.height() - 4);

    // On-air frame.
    l.lblOnAir = twipRect(60, 135, 2505, 285, s);
    l.lblRxOk = twipRect(2580, 180, 1380, 285, s);
    l.lstOnAir = twipRect(60, 465, 2505, 2900, s);
    l.lstRxOk = QRect(tw(2580, s), tw(465, s), tw(1410, s), l.lstOnAir.height());

    // Status panel, centred over the picture area at the receive pane's top.
    l.picMsg = QRect(0, 23, rnd(250 * s), rnd(45 * s));
    centreStatusPanel(l);
    placeBlockPanel(l);
    return l;
}

void swapRight(Layout &l)
{
    placeColumn(l, 0.718 * l.W);
    l.picPics.moveLeft(rnd(0.008 * l.W));
    centreStatusPanel(l);
    l.columnLeft = false;
    placeBlockPanel(l);
}

void swapLeft(Layout &l)
{
    placeColumn(l, 0.008 * l.W);
    l.cmdRight.moveLeft(rnd(0.24 * l.W));
    l.picPics.moveLeft(rnd(0.29 * l.W));
    centreStatusPanel(l);
    l.columnLeft = true;
    placeBlockPanel(l);
}

} // namespace mainlayout
