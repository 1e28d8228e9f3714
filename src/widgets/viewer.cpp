/*
 * Loads the selected picture into its own window, sizes that window for one monitor, and turns
 * mouse and wheel input into zooming and dragging. open() starts a flow that picks the monitor,
 * loads the picture and shows the window, or closes it with a message when no picture comes. The
 * geometry lives in m_zoom: input changes it through the functions of viewermath.h, and
 * placePicture() then copies it to the picture widget. Closing and destruction both end in
 * Form_Unload(), which gives back the main window and the pointer.
 */
#include "viewer.h"

#include "windowstyle.h"
#include "anipicture.h"
#include "tooltip.h"

#include "services/appstate.h"
#include "services/language.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QScreen>
#include <QWheelEvent>

namespace {
// Becomes null by itself when the viewer is destroyed, so current() needs no reset after a close.
QPointer<PictureViewer> s_viewer;
}

PictureViewer *PictureViewer::current() { return s_viewer; }

PictureViewer *PictureViewer::open(AppState &state, const ViewerHooks &hooks)
{
    // The old viewer is deleted at once, without waiting for the delayed delete of
    // WA_DeleteOnClose. Its unload may put the pointer back, and the new viewer reads the pointer
    // to choose its monitor.
    if (s_viewer) {
        s_viewer->close();
        delete s_viewer.data();
    }
    auto *v = new PictureViewer(state, hooks);
    s_viewer = v;
    flow::Start(v, v->Form_Load());
    return v;
}

PictureViewer::PictureViewer(AppState &state, const ViewerHooks &hooks)
    : QWidget(nullptr, kFixedToolWindowFlags),
      m_state(state), m_hooks(hooks)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(32, 32, 32));
    setPalette(pal);
    setAutoFillBackground(true);
    m_pic = new AniPicture(this);
    m_pic->setBackColor(QColor(32, 32, 32));
    connect(m_pic, &AniPicture::MouseDown, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, QPointF p) {
        AniPicture_MouseDown(p);
    });
    connect(m_pic, &AniPicture::MouseMove, this, [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPointF p) {
        AniPicture_MouseMove(b, p);
    });
    connect(m_pic, &AniPicture::DblClick, this, &PictureViewer::AniPicture_DblClick);
}

PictureViewer::~PictureViewer()
{
    Form_Unload();
}

flow::Task<void> PictureViewer::Form_Load()
{
    m_savedCursor = m_hooks.pointer ? *m_hooks.pointer : QCursor::pos();
    QVector<QRect> monitors = m_state.Monitors;
    if (monitors.isEmpty())
        for (QScreen *s : QGuiApplication::screens())
            monitors << s->geometry();
    m_monitor = QRect();
    // A pointer on no listed monitor falls back to the first one. With no monitor at all m_monitor
    // stays null, and ShowPicture() takes its error branch.
    for (const QRect &r : monitors)
        if (r.contains(m_savedCursor)) {
            m_monitor = r;
            break;
        }
    if (m_monitor.isNull() && !monitors.isEmpty())
        m_monitor = monitors.first(); // the primary monitor
    if (m_hooks.tooltip)
        m_hooks.tooltip->Unload();
    co_await ShowPicture();
}

flow::Task<void> PictureViewer::ShowPicture()
{
    // The flow's owner is the viewer: it goes no further once the viewer
    // has gone.
    // Decoded for the monitor, with room to zoom in twice over; a larger
    // zoom draws that picture larger.
    const QString file = m_state.SelectedFile;
    m_pic->setDecodeBox((m_monitor.isEmpty() ? QSize(1920, 1200) : m_monitor.size()) * 2 * devicePixelRatioF());
    co_await m_pic->Load(file);
    int w = m_pic->FrameWidth(0), h = m_pic->FrameHeight(0);
    const QString temp = m_state.dataPath(QStringLiteral("Temp.jpg"));
    bool converted = false;
    // A size of 0 means the load gave no picture. If the conversion fails too, w or h stays 0 and
    // the branch below closes the viewer.
    if ((w == 0 || h == 0) && m_hooks.convertStep) {
        QFile::remove(temp); // never show an earlier conversion for this file
        converted = co_await m_hooks.convertStep(file, temp);
        if (converted) {
            co_await m_pic->Load(temp);
            w = m_pic->FrameWidth(0);
            h = m_pic->FrameHeight(0);
        }
    }
    // fitViewer() divides by the heights of picture and monitor, so an empty one must not get past
    // this point.
    if (w < 1 || h < 1 || m_monitor.width() < 1 || m_monitor.height() < 1) {
        // Taken before close(), which schedules the viewer's deletion; the message below then does
        // not go through a member.
        AppState &state = m_state;
        m_unloaded = false;
        close();
        QApplication::restoreOverrideCursor();
        state.info(QStringLiteral("404 error\r\n") + LanguageText(state, kTextImageNotFound) + QStringLiteral("\r\n"));
        co_return;
    }

    m_pictureSize = QSize(w, h);
    // The frame is not known before the window is shown, so the first fit assumes none and
    // refitToFrame() corrects it.
    m_frameUsed = QSize(0, 0);
    applyFit(fitViewer(m_pictureSize, m_monitor, m_frameUsed));
    setWindowTitle(QStringLiteral("Talvo    ") + m_state.ViewerTitle);
    if (m_hooks.movePointer)
        QCursor::setPos(m_monitor.center());
    show();
    refitToFrame();
    // A try does nothing while the frame is unchanged. The timers are tied to the viewer and do
    // not fire once it is gone.
    for (int ms : {100, 300, 1000, 2500})
        QTimer::singleShot(ms, this, &PictureViewer::refitToFrame);
    raise();
    QApplication::restoreOverrideCursor();
}

void PictureViewer::refitToFrame()
{
    const QSize frame = frameGeometry().size() - size();
    // An unchanged frame must end here: a refit resets the zoom, so merely moving or activating
    // the window would lose it.
    if (!isVisible() || m_pictureSize.isEmpty() || frame == m_frameUsed)
        return;
    // Stored before applyFit(), whose move() can cause a Move event and so call this method again.
    m_frameUsed = frame;
    applyFit(fitViewer(m_pictureSize, m_monitor, frame));
}

bool PictureViewer::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    const QEvent::Type t = e->type();
    if (t == QEvent::Move || t == QEvent::Show || t == QEvent::WindowActivate)
        refitToFrame();
    return done;
}

void PictureViewer::applyFit(const ViewerFit &fit)
{
    setFixedSize(fit.client);
    move(fit.outer.topLeft());
    m_zoom.client = QSizeF(fit.client);
    m_zoom.aspect = fit.aspect;
    m_zoom.pointer = fit.pointer;
    m_zoom.rel = QPointF(0, 0);
    m_zoom.picture = fit.picture;
    placePicture();
}

void PictureViewer::placePicture()
{
    const QRectF &r = m_zoom.picture;
    // Only the widget gets whole pixels; m_zoom keeps the fractions. Otherwise a small picture
    // would never grow: 200 x 1.002 is 200.4, which rounds back to 200 at each step.
    m_pic->setGeometry(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

void PictureViewer::AniPicture_MouseDown(QPointF pos)
{
    m_grab = QPointF(qRound(pos.x()), qRound(pos.y()));
}

void PictureViewer::AniPicture_MouseMove(Qt::MouseButtons buttons, QPointF pos)
{
    if (m_hooks.tooltip)
        m_hooks.tooltip->Unload();
    const QRectF &r = m_zoom.picture;
    // pos counts from the picture's corner. With the picture at -100, its width 1200 and pos 300,
    // the pointer is at 200 in the window and rel is 0.25, the point the zoom steps hold still.
    m_zoom.pointer = QPointF(qRound(m_pic->x() + pos.x()), qRound(m_pic->y() + pos.y()));
    m_zoom.rel = QPointF(pos.x() / r.width(), pos.y() / r.height());
    if (buttons == Qt::LeftButton) {
        // The drag starts from the widget's rounded place, since pos was measured from there. Only
        // the corner moves; the size in m_zoom keeps its fractions.
        const QRectF placed(m_pic->geometry());
        m_zoom.picture.moveTopLeft(dragPicture(placed, m_zoom.client, m_grab, pos));
        placePicture();
    }
}

void PictureViewer::MouseHelper_MouseWheel(int delta)
{
    if (delta == -120) {
        // Fifty steps of 0.2 % scale the picture by about 0.905, or 1.105 when zooming in. It is
        // placed even after the last step, as zoomOutStep() changes the size before it returns
        // false.
        for (int i = 0; i < 50; ++i) {
            const bool more = zoomOutStep(m_zoom);
            placePicture();
            if (!more)
                break;
        }
    } else if (delta == 120) {
        setWindowTitle(zoomCaption(m_zoom));
        for (int i = 0; i < 50; ++i) {
            if (!zoomInStep(m_zoom))
                break;
            placePicture();
        }
    }
}

void PictureViewer::wheelEvent(QWheelEvent *e)
{
    // Whole notches of 120; finer wheels add up to them.
    m_wheelRest += e->angleDelta().y();
    e->accept();
    // One event can hold several notches: 300 gives two and leaves 60 for the next event.
    while (m_wheelRest >= 120 || m_wheelRest <= -120) {
        const int notch = m_wheelRest > 0 ? 120 : -120;
        m_wheelRest -= notch;
        MouseHelper_MouseWheel(notch);
    }
}

void PictureViewer::AniPicture_DblClick()
{
    // Copied first because close() schedules the viewer's deletion. It is called last, after
    // Form_Unload() has raised the main window.
    auto restore = m_hooks.restoreDropTarget;
    close();
    if (restore)
        restore();
}

void PictureViewer::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    e->accept();
}

void PictureViewer::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    QFile::remove(m_state.dataPath(QStringLiteral("Big.jpg")));
    if (m_hooks.mainWindow) {
        m_hooks.mainWindow->setEnabled(true);
        m_hooks.mainWindow->raise();
    }
    if (m_hooks.movePointer)
        QCursor::setPos(m_savedCursor);
    QApplication::restoreOverrideCursor();
}
