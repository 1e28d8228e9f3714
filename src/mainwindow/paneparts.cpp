/*
 * Paints the edges of plain boxes and titled frames, and builds buttons from a picture with a
 * see-through push button over it. The painted widgets let Qt fill their background first, so
 * their paint code adds only lines and text. A skinned button has no geometry when built; its
 * holder is placed later, and both layers are then stretched to the holder's size.
 */
#include "paneparts.h"

#include "mainwindow/skins.h"
#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QLabel>
#include <QPainter>

EdgeBox::EdgeBox(Kind k, QWidget *parent) : QWidget(parent), m_kind(k) { setAutoFillBackground(true); }

void EdgeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width(), h = height();
    // Both corners are inclusive: drawRect with a one-pixel pen covers one pixel more than the
    // width given, so w - 1 reaches the last column.
    auto box = [&](int x1, int y1, int x2, int y2, QColor c) {
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        p.drawRect(x1, y1, x2 - x1, y2 - y1);
    };
    auto line = [&](int x1, int y1, int x2, int y2, QColor c) {
        p.setPen(c);
        p.drawLine(x1, y1, x2, y2);
    };
    const QColor dark(100, 100, 100), mid(160, 160, 160);
    switch (m_kind) {
    case Info:
        box(0, 0, w - 1, h - 1, dark);
        box(1, 1, w - 2, h - 2, QColor(240, 240, 240));
        // Drawn after the inner box, so the mid grey replaces its top and left edges.
        line(1, 1, w - 1, 1, mid);
        line(1, 1, 1, h - 1, mid);
        break;
    case Progress:
        box(0, 0, w - 1, h - 1, dark);
        box(1, 1, w - 2, h - 2, QColor(255, 255, 255));
        line(1, 1, w - 1, 1, mid);
        line(1, 1, 1, h - 2, mid);
        break;
    case View:
        box(0, 0, w - 1, h - 1, QColor(255, 255, 255));
        line(0, 0, w, 0, mid);
        line(0, 0, 0, h, mid);
        break;
    }
}

SkinButton makeSkinButton(QWidget *parent, const QString &name, const QString &caption, bool large)
{
    SkinButton b;
    b.holder = new QWidget(parent);
    b.holder->setObjectName(QStringLiteral("pic") + name);
    b.img = new QLabel(b.holder);
    b.img->setObjectName(QStringLiteral("img") + name);
    b.img->setScaledContents(true);
    b.img->setPixmap(large ? largeButtonSkin() : smallButtonSkin());
    // Created after the picture under the same parent, so it stacks above it and takes the clicks.
    b.cmd = new UniButton(caption, b.holder);
    b.cmd->setObjectName(QStringLiteral("cmd") + name);
    b.cmd->setTransparent(true);
    b.cmd->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;border:1px solid rgb(110,140,180);border-radius:2px;}"
        "QPushButton:hover{background:rgba(255,255,255,90);}"
        "QPushButton:pressed{background:rgba(40,90,160,60);}"
        "QPushButton:disabled{color:rgb(130,130,130);}"));
    b.cmd->setCursor(Qt::PointingHandCursor);
    b.cmd->setFont(arial(10, true));
    return b;
}

FramePanel::FramePanel(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setAutoFillBackground(true);
}

void FramePanel::setTitle(const QString &t)
{
    m_title = t;
    update();
}

void FramePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    // The top edge runs through the middle of the title: a font height of 16 puts it at 8.
    const int top = m_title.isEmpty() ? 0 : fm.height() / 2;
    // Two pixels are left for the outline's extra pixel and the white copy's shift: at width 100,
    // grey spans 0 to 98 and white 1 to 99.
    const QRect r = rect().adjusted(0, top, -2, -2);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r);
    p.setPen(QColor(255, 255, 255));
    p.drawRect(r.translated(1, 1));
    if (!m_title.isEmpty()) {
        const QRect t(8, 0, fm.horizontalAdvance(m_title) + 6, fm.height());
        // Must follow both outlines, as it wipes the stretch behind the title, three pixels wider
        // than the text on each side.
        p.fillRect(t, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(t, Qt::AlignCenter, m_title);
    }
}

void SkinButton::fill()
{
    if (!holder)
        return;
    img->setGeometry(0, 0, holder->width(), holder->height());
    cmd->setGeometry(0, 0, holder->width(), holder->height());
}

void SkinButton::setGeometry(const QRect &r)
{
    if (!holder)
        return;
    // The holder goes first because fill() reads its new size.
    holder->setGeometry(r);
    fill();
}

