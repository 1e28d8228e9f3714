#pragma once
// The full-size picture viewer. A caller sets AppState::SelectedFile and
// AppState::ViewerTitle and calls PictureViewer::open(); the viewer opens on
// the monitor under the pointer at 90 % of it with a client area of the
// picture's proportions. The wheel zooms around the point under the pointer,
// the left button drags a zoomed picture, a double-click closes it.

#include "viewermath.h"

#include "services/flow.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class AniPicture;
class Tooltip;

struct ViewerHooks {
    // Converts a picture the control cannot read into a JPEG at target; ends
    // true when target holds the converted picture.
    std::function<flow::Task<bool>(QString source, QString target)> convertStep;
    // Shows the drop target again after a double-click closed the viewer.
    std::function<void()> restoreDropTarget;
    QPointer<QWidget> mainWindow;
    QPointer<Tooltip> tooltip;
    // The pointer's screen position when the viewer opens (tests set it).
    std::optional<QPoint> pointer;
    // Move the mouse pointer to the monitor's centre and back (off in tests).
    bool movePointer = true;
};

class PictureViewer : public QWidget {
    Q_OBJECT
public:
    // Opens AppState::SelectedFile; closes a viewer that is open. Returns the
    // viewer at once: it shows itself when its picture has come, or closes
    // when the picture cannot be shown (the "404 error" message then goes to
    // AppState::info).
    static PictureViewer *open(AppState &state, const ViewerHooks &hooks = {});
    static PictureViewer *current();

    ~PictureViewer() override;

    AniPicture *picture() const { return m_pic; }
    QRect monitor() const { return m_monitor; }
    const ViewerZoom &zoom() const { return m_zoom; }

    // One wheel notch: +120 away from the operator (zoom in), -120 towards.
    void MouseHelper_MouseWheel(int delta);
    void AniPicture_MouseDown(QPointF pos);
    void AniPicture_MouseMove(Qt::MouseButtons buttons, QPointF pos);
    void AniPicture_DblClick();

protected:
    void wheelEvent(QWheelEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;

private:
    PictureViewer(AppState &state, const ViewerHooks &hooks);
    flow::Task<void> Form_Load();
    flow::Task<void> ShowPicture();
    void applyFit(const ViewerFit &fit);
    // Fits the window again when the window manager's frame turns out
    // different from the one its size was made for (it frames the window
    // some time after it is shown).
    void refitToFrame();
    void placePicture();
    void Form_Unload();

    AppState &m_state;
    ViewerHooks m_hooks;
    AniPicture *m_pic;
    QRect m_monitor;
    QPoint m_savedCursor;
    ViewerZoom m_zoom;
    QPointF m_grab;
    int m_wheelRest = 0;
    bool m_unloaded = false;
    QSize m_pictureSize;          // of the picture shown
    QSize m_frameUsed{-1, -1};    // the frame the window's size was made for
};
