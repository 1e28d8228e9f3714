#pragma once
// The overlay editor's canvas items: the canvas itself, a framed picture box
// (picture overlays and the card), the text with its shadow, and a row of the
// saved-text list.

#include "compose.h"

#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <functional>

namespace imageprep {

class OverlayCanvas : public QWidget {
public:
    explicit OverlayCanvas(QWidget *parent);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_picture;
};

// A box on the canvas whose place and size are in picture pixels; mouse
// positions are reported in the same units, from its top-left corner.
class OverlayBox : public QWidget {
public:
    explicit OverlayBox(QWidget *parent);
    QRectF units;          // picture pixels
    QImage drawn;          // what the box shows, stretched over it
    std::function<void(Qt::MouseButtons, QPointF)> pressed, moved;
    QPointF toUnits(const QPointF &widgetPos) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
};

// The text and its shadow, drawn as the composition draws them.
class OverlayTextLabel : public QWidget {
public:
    explicit OverlayTextLabel(QWidget *parent);
    OverlayText text;      // positions in pixels of this label
    std::function<void(QPointF)> pressed, moved;
    std::function<void()> released;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// A row of the saved-text list: typing, a drop, the hover and the presses
// go to the editor.
class SavedTextRow : public QLineEdit {
public:
    SavedTextRow(int index, QWidget *parent);
    const int index;
    std::function<void(int)> entered;
    std::function<void(int, Qt::MouseButton)> pressed;
    std::function<void(int, const QString &)> dropped;

protected:
    void enterEvent(QEnterEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
};

} // namespace imageprep
