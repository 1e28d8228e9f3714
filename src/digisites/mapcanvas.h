#pragma once
// The map picture with the stations drawn over it: lines, dots and circles
// in the map's drawing colour and the stations' labels, kept as lists so that
// a redraw starts clean. A label takes the mouse where it lies: a press or a
// move over it is not the map's (no pan starts there).

#include <QFont>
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

// A station's label: its text on the label colour, placed in map pixels.
struct MapLabel {
    QString text;
    QRect rect;
    bool shown = false;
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
    void setLabels(const QVector<MapLabel> &labels, const QFont &font);
    const QVector<MapLabel> &labels() const { return m_labels; }
    // The shown label at a point (the one drawn last where they overlap); -1
    // when there is none.
    int labelAt(QPointF pos) const;

signals:
    void pressed(QPointF pos);
    void moved(Qt::MouseButtons buttons, QPointF pos);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QPixmap m_picture;
    QVector<Mark> m_marks;
    QVector<MapLabel> m_labels;
    QFont m_labelFont;
    bool m_pressOnLabel = false;
};

} // namespace maps
