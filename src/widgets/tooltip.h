#pragma once
// The program's balloon tip: one line of plain text in a rounded balloon that
// floats above a point of another window. It stays until it is unloaded.

#include <QPointer>
#include <QRect>
#include <QWidget>

class UniLabel;

// Balloon rectangle in the client coordinates of the window the point belongs
// to. textSize is the text's own size; the balloon adds 10 px left and right
// and 5 px above and below; it ends 22.5 x guiScale px above y.
QRect tipRect(QSize textSize, int x, int y, bool centered, double guiScale);

class Tooltip : public QWidget {
    Q_OBJECT
public:
    explicit Tooltip(double guiScale = 1.0);
    // Shows txt above (x, y) of window's client area; centred on x when centered.
    void Tip(QWidget *window, const QString &txt, int x, int y, bool centered);
    // Removes the balloon (the next Tip shows it again).
    void Unload();
    void setGuiScale(double s) { m_scale = s; }
    QString text() const;
    // The text's place inside the balloon.
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    UniLabel *m_label;
    double m_scale;
};
