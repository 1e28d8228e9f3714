#pragma once
// Picture control: loads a picture file, shows it stretched to its own size,
// plays an animated GIF and reports the picture's own size (an animation's
// logical screen; 0 x 0 when the file cannot be read or the picture service
// refuses it). The picture is decoded by the picture service on a picture
// thread, fitted into the control's decode box: Load is that step of a flow,
// LoadFile starts it and returns at once (the control shows the picture, and
// tells Loaded, when it has come). An animation's frames are composed one ahead on
// the picture threads at the control's own size; the control only paints
// the frame that is ready when its time comes. Only the part that is on
// screen is drawn, so a control far larger than the window costs no memory.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "services/flow.h"

class GifAnimation;
class PictureWork;
class QTimer;

class AniPicture : public QWidget {
    Q_OBJECT
public:
    explicit AniPicture(QWidget *parent = nullptr);
    ~AniPicture() override;

    // Loads the file; the empty text clears the control. Ends false when the
    // file could not be read (the frame size is then 0), or a later load
    // replaced this one.
    flow::Task<bool> Load(QString path);
    // Starts Load and returns at once: the control is cleared until the
    // picture comes. A Play() meanwhile plays it once it has come.
    void LoadFile(const QString &path);
    // The box, in pixels, pictures loaded from now on are fitted into. By
    // default the larger of the control and its screen.
    void setDecodeBox(QSize box) { m_box = box; }
    // Shows a picture decoded elsewhere, as a still (no file).
    void ShowImage(const QImage &picture);
    // Starts the animation of an animated file.
    void Play();
    // Whether the loaded file is an animation that plays (or would, once
    // started), and the frame on show.
    bool animates() const { return m_animation != nullptr; }
    QImage shownFrame() const { return m_current; }
    // The picture's own size, whatever size it was decoded at.
    int FrameWidth(int frame = 0) const;
    int FrameHeight(int frame = 0) const;
    // The first frame as decoded (fitted into the decode box).
    QImage FramePicture(int frame = 0) const;
    QColor BackColor() const { return m_back; }
    void setBackColor(const QColor &c);
    QString fileName() const { return m_path; }

signals:
    // A load ended (not one that a later load replaced).
    void Loaded(bool ok);
    void DblClick();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPointF pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF pos);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QSize decodeBox() const;
    // The size an animation's frames are composed at: the picture fitted
    // into the control (within the decode box).
    QSize animationSize() const;
    void stopAnimation();
    void askFrame();
    void showDueFrame();

    QString m_path;
    QSize m_box;           // invalid: the default box
    QSize m_size{0, 0};    // the picture's own size; 0 x 0 without one
    quint64 m_load = 0;    // counts loads, so a superseded one is dropped
    QImage m_first;
    QImage m_current;
    // The animation: composed on the picture threads, one frame ahead.
    std::shared_ptr<GifAnimation> m_animation;
    PictureWork *m_work = nullptr;
    QTimer *m_frameTimer = nullptr;
    QImage m_next;          // the frame composed and waiting for its time
    int m_nextDelay = 0;
    bool m_haveNext = false;
    bool m_asked = false;   // a frame is being composed
    bool m_due = false;     // the frame on show has stood its time
    bool m_playing = false;
    bool m_playWhenLoaded = false;   // Play() came while a load ran
    QColor m_back = Qt::black;
};
