#pragma once
// The map picture with the stations drawn over it: lines, dots and circles
// in the map's drawing colour, kept as a list so that a redraw starts clean.

#include <QLineF>
#include <QPixmap>
#include <QPointF>
#include <QVector>
#include <QWidget>

namespace maps {

struct Mark {
    enum Kind { Line, Dot, Circle } kind = Line;
    QLineF line;     // Line
    QPointF at;      // Dot, Circle
    int width = 3;   // pen width in pixels
};

class MapCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCircleRadius = 4;

    explicit MapCanvas(QWidget *parent);
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    void clearMarks();
    void addMark(const Mark &m);
    const QVector<Mark> &marks() const { return m_marks; }

signals:
    void pressed(QPointF pos);
    void moved(Qt::MouseButtons buttons, QPointF pos);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QPixmap m_picture;
    QVector<Mark> m_marks;
};

} // namespace maps
