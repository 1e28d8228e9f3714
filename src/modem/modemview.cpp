/*
 * Paints a modem's spectrum as a waterfall with a curve, carrier mark, scale and level strip, and
 * turns a mouse press into a tone in Hz. DrawDisplay and DrawLevel fetch data by handle, store it
 * and request a repaint; paintEvent then works from the stored values. The waterfall is a ring of
 * rows, so a new line overwrites the oldest and nothing is scrolled.
 */
#include "modemview.h"
#include "modem.h"
#include "viewscale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Columns = viewscale::Columns;  // 10 Hz each
constexpr int Lines = 160;
constexpr int ScaleHeight = 16;
constexpr int LevelWidth = 6;
constexpr float BinHz = 8000.0f / 1024.0f;

QRgb heat(float v)
{
    // Black, blue, cyan, yellow, white.
    v = std::clamp(v, 0.0f, 1.0f);
    static const float stops[5][3] = {{0, 0, 0}, {0, 0, 160}, {0, 190, 220}, {250, 230, 0}, {255, 255, 255}};
    const float x = v * 4.0f;
    // Capped at 3 so that v = 1 blends fully to the last colour instead of reading past the table.
    // For v = 0.6, x is 2.4, which lies 0.4 of the way from cyan to yellow.
    const int i = std::min(3, int(x));
    const float t = x - float(i);
    auto mix = [&](int c) { return int(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * t); };
    return qRgb(mix(0), mix(1), mix(2));
}
} // namespace

ModemView::ModemView(QWidget *parent)
    : QWidget(parent), waterfall_(Columns, Lines, QImage::Format_RGB32), lineDb_(Columns, -100.0f)
{
    // A new QImage holds undefined pixels until it is filled.
    waterfall_.fill(Qt::black);
    // Qt no longer clears the background, so a full repaint has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 60);
}

void ModemView::setRfFrequency(int hz)
{
    rfHz_ = std::max(0, hz);
    update();
}

void ModemView::setLowerSideband(bool lsb)
{
    lsb_ = lsb;
    update();
}

void ModemView::DrawDisplay(int &handle)
{
    Modem *m = Modem::fromDisplayHandle(handle);
    if (!m)
        return;
    const std::vector<float> frame = m->spectrumFrame();
    carrierHz_ = m->Carrier();
    if (frame.empty())
        return;
    // The first line sets the floor outright; later ones move it a fifth of the way, so a floor of
    // -90 and a line at -80 give -88.
    lineDb_ = viewscale::spectrumLine(frame, BinHz);
    // Follow the noise floor (the lower quarter of the line) slowly.
    floorDb_ += (lines_++ == 0 ? 1.0f : 0.2f) * (viewscale::lineFloor(lineDb_) - floorDb_);
    shownFloorDb_ = viewscale::shownFloor(lineDb_, floorDb_);
    // Steps backward through the ring: 0, 159, 158 and so on. Adding Lines first keeps the
    // remainder from going negative.
    row_ = (row_ + Lines - 1) % Lines;
    auto *line = reinterpret_cast<QRgb *>(waterfall_.scanLine(row_));
    // Colours span 40 dB: 3 dB below the shown floor is black and 37 dB above it is white.
    for (int c = 0; c < Columns; ++c)
        line[c] = heat((lineDb_[size_t(c)] - shownFloorDb_ + 3.0f) / 40.0f);
    update();
}

void ModemView::DrawLevel(int &handle)
{
    Modem *m = Modem::fromDisplayHandle(handle);
    if (!m)
        return;
    level_ = m->inputLevel();
    snr_ = m->SignalToNoise();
    update(QRect(0, 0, LevelWidth + 1, height()));
}

QRect ModemView::plotRect() const
{
    return QRect(LevelWidth + 1, 0, width() - LevelWidth - 1, height() - ScaleHeight);
}

void ModemView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    // A new level alone repaints only its strip.
    const QRect levelStrip(0, 0, LevelWidth + 1, height());
    // Qt may merge pending updates; if a new spectrum line is among them, the rectangle is larger
    // than the strip and everything is drawn.
    if (levelStrip.contains(e->rect())) {
        paintLevel(p);
        return;
    }
    const QRect r = plotRect();
    p.fillRect(rect(), Qt::black);
    // Waterfall: newest line on top. A mirrored scale mirrors the picture.
    const bool mirror = rfHz_ != 0 && lsb_;
    const QImage img = mirror ? waterfall_.mirrored(true, false) : waterfall_;
    // Rows from row_ to the end are the newest and go on top, the rest below. With row_ at 150, 10
    // rows are drawn first and then 150; with row_ at 0 one piece covers all.
    const int topPart = Lines - row_;
    const double lineH = double(r.height()) / Lines;
    p.drawImage(QRectF(r.left(), r.top(), r.width(), topPart * lineH), img,
                QRectF(0, row_, Columns, topPart));
    if (row_ > 0)
        p.drawImage(QRectF(r.left(), r.top() + topPart * lineH, r.width(), row_ * lineH), img,
                    QRectF(0, 0, Columns, row_));
    // Spectrum line over the upper part.
    QPainterPath path;
    const double specH = r.height() * 0.45;
    for (int c = 0; c < Columns; ++c) {
        const double tone = viewscale::columnTone(c);
        const double x = r.left() + viewscale::fractionOf(tone, rfHz_, lsb_) * r.width();
        const double v = viewscale::lineHeight(lineDb_[size_t(c)], shownFloorDb_);
        // Widget y grows downward, so a height of 1 lands at the top and 0 at 45 percent of the
        // plot's height.
        const double y = r.top() + specH * (1.0 - v);
        if (c == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 140, 220), 1.0));
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Carrier mark.
    const int cx = r.left() + int(viewscale::fractionOf(carrierHz_, rfHz_, lsb_) * r.width());
    p.setPen(QPen(QColor(255, 60, 60), 1, Qt::DashLine));
    p.drawLine(cx, r.top(), cx, r.bottom());
    // Scale: drawn once for each width and dial setting.
    const QRect s(r.left(), r.bottom() + 1, r.width(), ScaleHeight - 1);
    const QString key = QStringLiteral("%1 %2 %3").arg(s.width()).arg(rfHz_).arg(lsb_);
    if (scaleKey_ != key) {
        scaleKey_ = key;
        // Sized in device pixels but drawn in logical ones: at a ratio of 2, a 300-wide scale gets
        // 600 pixels and stays sharp.
        scale_ = QPixmap(s.size() * devicePixelRatioF());
        scale_.setDevicePixelRatio(devicePixelRatioF());
        scale_.fill(QColor(30, 30, 30));
        QPainter sp(&scale_);
        QFont f = font();
        f.setPixelSize(10);
        sp.setFont(f);
        sp.setPen(QColor(200, 200, 200));
        for (int tone = 0; tone <= 3000; tone += 250) {
            const int x = int(viewscale::fractionOf(tone, rfHz_, lsb_) * (s.width() - 1));
            // Ticks stand every 250 Hz, longer at multiples of 500.
            sp.drawLine(x, 0, x, tone % 500 == 0 ? 4 : 2);
        }
        const QFontMetrics fm = sp.fontMetrics();
        for (const viewscale::ScaleLabel &l : viewscale::scaleLabels(
                 s.width(), rfHz_, lsb_, [&fm](const QString &t) { return fm.horizontalAdvance(t); })) {
            const int w = fm.horizontalAdvance(l.text);
            // Centres the text on l.x with 2 pixels spare on each side: x 100 and width 30 give a
            // box starting at 83, 34 wide.
            sp.drawText(QRect(l.x - w / 2 - 2, 3, w + 4, s.height() - 3), Qt::AlignCenter, l.text);
        }
    }
    p.drawPixmap(s.topLeft(), scale_);
    paintLevel(p);
}

void ModemView::paintLevel(QPainter &p)
{
    // Input level: green, yellow near full scale, red when clipping.
    p.fillRect(QRect(0, 0, LevelWidth, height()), Qt::black);
    const double lv = std::clamp(level_ / 32767.0, 0.0, 1.0);
    const int h = int(lv * height());
    // The bar turns yellow above a peak of about 22,937 and red above about 31,784.
    const QColor lc = lv > 0.97 ? QColor(230, 40, 40) : lv > 0.7 ? QColor(230, 200, 40) : QColor(40, 200, 60);
    p.fillRect(QRect(0, height() - h, LevelWidth, h), lc);
}

void ModemView::mousePressEvent(QMouseEvent *e)
{
    const QRect r = plotRect();
    if (r.width() <= 0)
        return;
    // Clamping makes a press on the level strip count as the plot's left edge.
    const double f = std::clamp((e->position().x() - r.left()) / r.width(), 0.0, 1.0);
    emit ViewNotify(int(std::lround(viewscale::toneAt(f, rfHz_, lsb_))));
}
