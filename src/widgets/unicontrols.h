#pragma once
// The program's text controls. Every text they show may come from outside
// (callsigns, names, listings), so it is always shown as plain text, never
// interpreted as markup. They add the mouse events the windows react to.
// Text boxes, option buttons and check boxes are Qt's QLineEdit,
// QPlainTextEdit, QRadioButton and QCheckBox, which never read markup; only
// their tooltips need plainToolTip().

#include <QLabel>
#include <QPushButton>

class UniLabel : public QLabel {
    Q_OBJECT
public:
    explicit UniLabel(QWidget *parent = nullptr);
    explicit UniLabel(const QString &text, QWidget *parent = nullptr);

    // Replaces the text; it is shown exactly as given.
    void setText(const QString &text);
    // The caller's own value kept with the label (a raw menu item, a path).
    QString Tag;

signals:
    void Click();
    void DblClick();
    void MouseEnter();
    void MouseLeave();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint pos);

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void init();
    bool m_pressed = false;
};

// A button whose caption is plain text (QPushButton never interprets markup)
// and which also reports the press itself.
class UniButton : public QPushButton {
    Q_OBJECT
public:
    explicit UniButton(QWidget *parent = nullptr);
    explicit UniButton(const QString &text, QWidget *parent = nullptr);
    // Draws no face of its own, so a skin image behind it shows through.
    void setTransparent(bool on);

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

// Plain-text tooltip for outside text (tooltips are rich text when they look
// like markup, so the text is escaped first).
QString plainToolTip(const QString &text);
