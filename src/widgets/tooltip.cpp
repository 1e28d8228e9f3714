/*
 * Shows a text label inside a rounded, frameless window placed above a given point. Tip() measures
 * the text, has tipRect() work out the balloon, then shapes, moves and shows the window;
 * paintEvent() fills and outlines the same rounded shape.
 */
#include "tooltip.h"

#include "rounding.h"
#include "unicontrols.h"

#include <QPainter>
#include <QPainterPath>

QRect tipRect(QSize textSize, int x, int y, bool centered, double guiScale)
{
    const int w = textSize.width() + 20;
    const int h = textSize.height() + 10;
    const int left = centered ? x - int(roundEven(w / 2.0)) : x;
    // Text of 100 x 20 centred on (200, 300) at scale 1 gives a 120 x 30 balloon with left 140 and
    // top 247.5, rounded to 248.
    const int top = int(roundEven(y - h - 1.5 * 15 * guiScale));
    return QRect(left, top, w, h);
}

Tooltip::Tooltip(double guiScale)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus),
      m_scale(guiScale)
{
    // These attributes and the window flags let the balloon appear without taking the focus from
    // the window in use.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = new UniLabel(this);
    QFont f(QStringLiteral("Arial"), 12);
    f.setBold(true);
    m_label->setFont(f);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setForegroundRole(QPalette::ToolTipText);
}

void Tooltip::Tip(QWidget *window, const QString &txt, int x, int y, bool centered)
{
    m_label->setText(txt);
    // The label must take its new size before tipRect() reads it.
    m_label->adjustSize();
    const QRect r = tipRect(m_label->size(), x, y, centered, m_scale);
    // Half of the 20 and 10 px that tipRect() adds, so the text sits in the middle.
    m_label->move(10, 5);
    resize(r.size());
    // Shape the window to the balloon, so nothing around it shows even where
    // the display draws no transparency.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, r.width(), r.height()), 8, 8);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    // Without a window, x and y count as screen coordinates.
    const QPoint screen = window ? window->mapToGlobal(r.topLeft()) : r.topLeft();
    move(screen);
    show();
    update();
}

void Tooltip::Unload()
{
    hide();
}

QString Tooltip::text() const { return m_label->text(); }

QRect Tooltip::textRect() const { return m_label->geometry(); }

void Tooltip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // window.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawPath(path);
}
