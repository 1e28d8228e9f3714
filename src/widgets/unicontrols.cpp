/*
 * Adds mouse signals to Qt's label and button and keeps outside text from being read as markup.
 * Both label constructors go through init(), which fixes the plain format before a text is set.
 * The label's handlers turn Qt events into signals, with m_pressed linking a press to its release.
 */
#include "unicontrols.h"

#include <QEnterEvent>
#include <QMouseEvent>

UniLabel::UniLabel(QWidget *parent) : QLabel(parent) { init(); }

UniLabel::UniLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    init();
    setText(text);
}

void UniLabel::init()
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
}

void UniLabel::setText(const QString &text)
{
    QLabel::setText(text);
}

void UniLabel::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    if (isEnabled())
        emit MouseEnter();
}

void UniLabel::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    if (isEnabled())
        emit MouseLeave();
}

void UniLabel::mousePressEvent(QMouseEvent *e)
{
    // The base handler is not called, so the event stays accepted and the release comes to this
    // label.
    m_pressed = true;
    emit MouseDown(e->button(), e->modifiers(), e->position().toPoint());
}

void UniLabel::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    emit MouseUp(e->button(), e->modifiers(), e->position().toPoint());
    // A click needs the press and the release on this label, with any mouse button.
    if (wasPressed && rect().contains(e->position().toPoint()))
        emit Click();
}

void UniLabel::mouseMoveEvent(QMouseEvent *e)
{
    emit MouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
}

void UniLabel::mouseDoubleClickEvent(QMouseEvent *e)
{
    emit DblClick();
    // The base handler calls mousePressEvent(), so the second press also emits MouseDown and its
    // release can emit another Click.
    QLabel::mouseDoubleClickEvent(e);
}

UniButton::UniButton(QWidget *parent) : QPushButton(parent) {}

UniButton::UniButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void UniButton::setTransparent(bool on)
{
    setFlat(on);
    setAttribute(Qt::WA_TranslucentBackground, on);
    setStyleSheet(on ? QStringLiteral("QPushButton{background:transparent;border:none;}") : QString());
}

void UniButton::mousePressEvent(QMouseEvent *e)
{
    emit MouseDown(e->button(), e->modifiers(), e->position().toPoint());
    QPushButton::mousePressEvent(e);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The paragraph tag makes Qt treat the tip as rich text, so the escapes are turned back into
    // characters; pre keeps spaces and line breaks.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
