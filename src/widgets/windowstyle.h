#pragma once
// Small styling helpers shared by the windows: the fonts the
// window uses and palette colours set on a control.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// A fixed-size, always-on-top window whose title bar holds a close button and
// neither minimise nor maximise button. The window manager is told which
// buttons to draw only when the flags say they are customised; without that
// it draws all of them. A window manager that keeps its own button layout
// whatever the window asks may still draw minimise, and maximise as a button
// that does nothing (the fixed size forbids it); a tool or dialog window type
// changes nothing there and would cost the window its task-bar entry.
constexpr Qt::WindowFlags kFixedToolWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                  | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                                                  | Qt::MSWindowsFixedSizeDialogHint;

inline QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points > 0 ? points : 8);
    f.setBold(bold);
    return f;
}

inline QFont courier(double points)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(points > 0 ? points : 8);
    f.setBold(true);
    return f;
}

inline void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

inline void setTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}
