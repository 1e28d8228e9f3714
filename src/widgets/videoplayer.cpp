#include "videoplayer.h"

#include "windowstyle.h"
#include "videomath.h"

#include "services/windowplace.h"
#include "services/appstate.h"
#include "services/filesave.h"
#include "services/heap.h"
#include "services/net.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVideoSink>
#include <QVideoWidget>
#include <memory>

using namespace videopanel;

namespace {

QPointer<VideoPlayer> s_player;

// The window's design: 616.5 x 498.6 units over its client area; the video
// area above the panel, the panel 75 units high with 485 x 75 units of its own.
constexpr double DesignW = 616.5;
constexpr double DesignH = 498.6;
const QSize OuterSize(600, 500);

const QRectF SpeakerRect(160, 33, 33, 33);
const QRectF BackRect(210, 33, 40, 33);
const QRectF PausePlayRect(253, 32, 35, 35);
const QRectF ForwardRect(293, 33, 40, 33);
const QRectF FullScreenRect(350, 32, 45, 35);
const QRectF VolumeRect(20, 32, 135, 35);
const QRectF TimeRect(400, 37, 70, 25);

} // namespace

// ---------------------------------------------------------------- window

VideoPlayer *VideoPlayer::current() { return s_player; }

namespace {

// Waits until `arm`'s connections (made with `context` as their receiver)
// call `done`, or `ms` pass; they are undone when the wait ends.
flow::Task<void> WaitForFirst(int ms, std::function<void(flow::Done<void> done, QObject *context)> arm)
{
    const auto context = std::make_shared<QObject>();
    const std::function<void(flow::Done<void>)> begin = [context, ms, arm](flow::Done<void> done) {
        QTimer::singleShot(ms, context.get(), [done] { done(); });
        arm(done, context.get());
    };
    co_await flow::Wait<void>(begin);
}

} // namespace

flow::Task<QSize> VideoPlayer::probePictureSize(QString path, int timeoutMs)
{
    // Read on the media thread: stopping the probe's pipeline waits there.
    // The answer comes to the application, which outlives the probe.
    const auto size = std::make_shared<QSize>();
    const auto arm = [](QString file, int ms, std::shared_ptr<QSize> out, flow::Done<void> done) {
        MediaSession::probeSize(QUrl::fromLocalFile(file), ms, QCoreApplication::instance(), [out, done](QSize s) {
            *out = s;
            done();
        });
    };
    // The probe answers within its own time; the wait's end is a last resort.
    const std::function<void(flow::Done<void>, QObject *)> asked = [arm, path, timeoutMs,
                                                                     size](flow::Done<void> done, QObject *) {
        arm(path, timeoutMs, size, done);
    };
    co_await WaitForFirst(timeoutMs + 5000, asked);
    co_return *size;
}

void VideoPlayer::closePlayer()
{
    if (s_player)
        s_player->close();
}

namespace {
flow::Task<void> Played(AppState &state, QString url, int mTab, PlayerHooks hooks)
{
    co_await VideoPlayer::start(state, url, mTab, hooks);
}
} // namespace

VideoPlayer *VideoPlayer::play(AppState &state, const QString &url, int mTab, const PlayerHooks &hooks)
{
    flow::Start(nullptr, Played(state, url, mTab, hooks));
    VideoPlayer *v = current();
    return v && !v->m_unloaded ? v : nullptr;
}

VideoPlayer::VideoPlayer(AppState &state)
    : QWidget(nullptr, kFixedToolWindowFlags | Qt::WindowMinimizeButtonHint),
      m_state(state)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Talvo Video"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 1));
    setPalette(pal);
    setAutoFillBackground(true);

    m_video = new QVideoWidget(this);
    m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    m_panel = new VideoPanel(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &VideoPlayer::Timer6_Timer);
    m_timer->start();
    setFixedSize(OuterSize);
}

VideoPlayer::~VideoPlayer()
{
    Form_Unload();
}

quint64 VideoPlayer::beginStart(const QString &url, const PlayerHooks &hooks)
{
    m_hooks = hooks;
    show();

    m_frameUsed = QSize(-1, -1);
    placeWindow();
    raise();
    // A window manager that frames the window without a move or an
    // activation is caught by a look now and then.
    for (int ms : {100, 300, 1000, 2500})
        QTimer::singleShot(ms, this, &VideoPlayer::refitToFrame);

    m_panel->thumbLeft = BarLeft;
    m_panel->playedWidth = 0;
    m_panel->muted = m_state.settings.VideoMuted;
    m_panel->showPause = true;
    m_panel->wedgeTouched = false;
    m_panel->wedgeX = 64;
    m_panel->time = timeLabel(0, 0);
    m_panel->update();

    m_volume = 0.5f;
    m_muted = m_state.settings.VideoMuted;
    m_lastFrame = QVideoFrame();
    m_clipSize = QSize();
    // Nothing is painted in the video area until the first frame arrives.
    m_video->setUpdatesEnabled(false);
    openSession(url);
    return ++m_starts;
}

flow::Task<VideoStart> VideoPlayer::start(AppState &state, QString url, int mTab, PlayerHooks hooks)
{
    Q_UNUSED(mTab);
    if (!s_player || s_player->m_unloaded)
        s_player = new VideoPlayer(state);
    QPointer<VideoPlayer> self(s_player.data());
    const quint64 run = self->beginStart(url, hooks);
    // This start still stands: the window is there and no later start
    // replaced it.
    const auto stands = [](const QPointer<VideoPlayer> &p, quint64 n) {
        return p && !p->m_unloaded && p->m_starts == n;
    };

    // Let the picture come up while everything else goes on.
    const std::function<void(flow::Done<void>, QObject *)> untilGone = [self](flow::Done<void> done,
                                                                              QObject *context) {
        QObject::connect(self, &QObject::destroyed, context, [done] { done(); });
    };
    co_await WaitForFirst(hooks.waitMs, untilGone);
    if (!stands(self, run))
        co_return VideoStart{};
    VideoPlayer *v = self;
    // A medium with sound only has no frame to wait for: it plays on, and
    // leaves no picture behind (an earlier video's still and size would
    // stand for it in the panes and the overlay editor).
    const QString stillPath = state.dataPath(QStringLiteral("VideoCapture.bmp"));
    VideoStart soundOnly;
    soundOnly.playing = true;
    soundOnly.soundOnly = true;
    soundOnly.size = QSize(0, 0);
    if (v->soundOnly()) {
        state.VideoWidth = 0;
        state.VideoHeight = 0;
        QFile::remove(stillPath);
        co_return soundOnly;
    }
    QImage still;
    QSize probed;
    // What the clip's own probe tells (declared out here: a flow's locals
    // live through its waits at the top of its body).
    struct Probed {
        QSize size;
        QImage still;
        bool waiting = true;
    };
    const auto answer = std::make_shared<Probed>();
    const int firstFrameMs = hooks.firstFrameMs;
    const std::function<void(flow::Done<void>, QObject *)> untilPicture = [self, url, answer, firstFrameMs](
                                                                           flow::Done<void> done,
                                                                           QObject *context) {
        // The answer comes to the application, which outlives the probe,
        // and reaches this start only while it waits.
        MediaSession::probeStill(QUrl::fromLocalFile(url), firstFrameMs, QCoreApplication::instance(),
                                 [answer, done](QSize size, const QImage &picture) {
                                     if (!answer->waiting)
                                         return;
                                     answer->size = size;
                                     answer->still = picture;
                                     // A clip whose frame the probe could
                                     // not make waits on for the window's.
                                     if (!picture.isNull())
                                         done();
                                 });
        QObject::connect(self, &QObject::destroyed, context, [done] { done(); });
        // The session's news reaches the window's mirror first (connected
        // before), then this wait.
        const MediaSession *session = self->m_session;
        QObject::connect(session, &MediaSession::frame, context, [self, done] {
            if (self && self->m_lastFrame.isValid())
                done();
        });
        QObject::connect(session, &MediaSession::playbackStateChanged, context,
                         [done](QMediaPlayer::PlaybackState st) {
                             if (st != QMediaPlayer::PlayingState)
                                 done();
                         });
        QObject::connect(session, &MediaSession::failed, context, [done] { done(); });
        QObject::connect(session, &MediaSession::statusChanged, context, [self, done] {
            if (!self || self->soundOnly())
                done();
        });
    };
    if (v->m_playback == QMediaPlayer::PlayingState && !v->m_lastFrame.isValid()) {
        // Playing without a picture yet: the decoder is late on a busy
        // machine, or the window is never painted (minimised or hidden on
        // some desktops, where its frames may not come at all). The still
        // is the first frame the window gets or, whichever comes first, a
        // frame the media thread decodes from the clip itself with no
        // window; the size is the clip's own. Unless the video stops or
        // ends first.
        co_await WaitForFirst(firstFrameMs, untilPicture);
        answer->waiting = false;
        probed = answer->size;
        still = answer->still;
        if (!stands(self, run))
            co_return VideoStart{};
        v = self;
        if (v->soundOnly()) {
            state.VideoWidth = 0;
            state.VideoHeight = 0;
            QFile::remove(stillPath);
            co_return soundOnly;
        }
        // A video that shows no picture for that long, and whose size the
        // clip itself does not tell, will not show one.
        if (v->m_playback == QMediaPlayer::PlayingState && !v->m_lastFrame.isValid() && !probed.isValid()) {
            v->close();
            co_return VideoStart{};
        }
    }
    VideoStart started;
    started.playing = true;
    if (v->m_playback != QMediaPlayer::PlayingState)
        co_return started;
    if (v->m_lastFrame.isValid()) {
        still = v->m_lastFrame.toImage();
        probed = v->m_lastFrame.size();
    }
    if (!probed.isValid())
        co_return started;
    v->m_clipSize = QSize(std::min(probed.width(), 32767), std::min(probed.height(), 32767));
    state.VideoWidth = v->m_clipSize.width();
    state.VideoHeight = v->m_clipSize.height();
    started.size = v->m_clipSize;
    if (still.isNull()) {
        // No frame to show for it: an earlier video's still would stand in.
        QFile::remove(stillPath);
        co_return started;
    }
    // Written on a file-writing thread; the player may go meanwhile.
    co_await CaptureStill(stillPath, still);
    started.still = true;
    co_return started;
}

void VideoPlayer::openSession(const QString &url)
{
    closeSession();
    m_status = QMediaPlayer::LoadingMedia;
    m_hasVideo = false;
    m_playback = QMediaPlayer::PlayingState;   // asked for; the session says otherwise if not
    m_position = 0;
    m_duration = 0;
    MediaSession *session = MediaSession::open(QUrl::fromLocalFile(url), m_volume, m_muted);
    m_session = session;
    // News of a session already replaced is dropped (some may be queued
    // still when it goes).
    connect(session, &MediaSession::frame, this, [this, session](const QVideoFrame &f) {
        if (session != m_session || !f.isValid() || !m_hooks.framesReachWindow)
            return;
        m_lastFrame = f;
        m_video->videoSink()->setVideoFrame(f);
        // The video area is painted from the first frame on.
        if (!m_video->updatesEnabled())
            m_video->setUpdatesEnabled(true);
    });
    connect(session, &MediaSession::statusChanged, this,
            [this, session](QMediaPlayer::MediaStatus st, bool video) {
                if (session != m_session)
                    return;
                m_status = st;
                m_hasVideo = video;
                if (st == QMediaPlayer::EndOfMedia) {
                    m_timer->stop();
                    close();
                }
            });
    connect(session, &MediaSession::playbackStateChanged, this, [this, session](QMediaPlayer::PlaybackState st) {
        if (session == m_session)
            m_playback = st;
    });
    connect(session, &MediaSession::positionChanged, this, [this, session](qint64 ms) {
        if (session == m_session)
            m_position = ms;
    });
    connect(session, &MediaSession::durationChanged, this, [this, session](qint64 ms) {
        if (session == m_session)
            m_duration = ms;
    });
}

void VideoPlayer::closeSession()
{
    if (!m_session)
        return;
    MediaSession *old = m_session;
    m_session = nullptr;
    m_playback = QMediaPlayer::StoppedState;
    old->close();
}

bool VideoPlayer::soundOnly() const
{
    const QMediaPlayer::MediaStatus status = m_status;
    return !m_hasVideo && status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia
           && status != QMediaPlayer::InvalidMedia;
}

void VideoPlayer::placeWindow()
{
    QRect around;
    if (m_hooks.mainWindow)
        around = m_hooks.mainWindow->frameGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        around = s->geometry();
    // The window manager frames the window some time after it is shown;
    // until then the frame reads as nothing.
    const QSize frame = frameGeometry().size() - size();
    m_frameUsed = frame;
    setFixedSize(OuterSize - frame);
    move(around.left() + around.width() / 2 - OuterSize.width() / 2,
         around.top() + around.height() / 2 - OuterSize.height() / 2);
    PlaceOnScreen(this);
    layoutChildren();
}

bool VideoPlayer::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    const QEvent::Type t = e->type();
    if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::WindowActivate)
        refitToFrame();
    return done;
}

void VideoPlayer::refitToFrame()
{
    if (isVisible() && m_frameUsed != QSize(-1, -1) && frameGeometry().size() - size() != m_frameUsed)
        placeWindow();
}

void VideoPlayer::layoutChildren()
{
    const double sx = width() / DesignW;
    const double sy = height() / DesignH;
    m_video->setGeometry(0, 0, qRound(DesignW * sx), qRound((DesignH - 105) * sy));
    m_panel->setGeometry(qRound(100 * sx), qRound((DesignH - 90) * sy), qRound((DesignW - 200) * sx),
                         qRound(75 * sy));
}

void VideoPlayer::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

flow::Task<void> VideoPlayer::CaptureStill(QString path, QImage still)
{
    // Encoded, written and synced on a file-writing thread while the
    // window's events run.
    const std::function<void()> write = [still, path] {
        const QImage rgb = still.convertToFormat(QImage::Format_RGB888);
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly) && rgb.save(&out, "BMP") && !CommitWholeFile(out))
            qWarning("VideoCapture.bmp not written");
    };
    co_await RunFileWork(write);
}

QWidget *VideoPlayer::videoArea() const { return m_video; }

double VideoPlayer::durationSec() const { return m_duration / 1000.0; }

double VideoPlayer::positionSec() const { return m_position / 1000.0; }

void VideoPlayer::setPositionSec(double s)
{
    const double d = durationSec();
    if (d > 0)
        s = std::clamp(s, 0.0, d);
    m_position = qint64(std::max(0.0, s) * 1000.0);
    if (m_session)
        m_session->setPosition(m_position);
}

int VideoPlayer::volume() const { return qRound(m_volume * 100); }

QString VideoPlayer::timeText() const { return m_panel->time; }

void VideoPlayer::imgBack_Click()
{
    setPositionSec(stepPosition(positionSec(), -10, durationSec()));
}

void VideoPlayer::imgForward_Click()
{
    setPositionSec(stepPosition(positionSec(), 30, durationSec()));
}

void VideoPlayer::imgPausePlay_Click()
{
    if (m_hooks.dropTarget)
        m_hooks.dropTarget->raise();
    m_paused = !m_paused;
    if (m_paused) {
        m_panel->showPause = false;
        if (m_session)
            m_session->pause();
    } else {
        m_panel->showPause = true;
        if (m_session)
            m_session->play();
        m_timer->start();
    }
    m_panel->update();
}

void VideoPlayer::imgFullScreen_Click()
{
    if (m_playback == QMediaPlayer::PausedState)
        imgPausePlay_Click();
    m_video->setFullScreen(true);
    m_fullScreenPending = true;
}

void VideoPlayer::imgSpkr_Click(int index)
{
    m_state.settings.VideoMuted = index == 0;
    m_panel->muted = m_state.settings.VideoMuted;
    m_muted = m_state.settings.VideoMuted;
    if (m_session)
        m_session->setMuted(m_muted);
    m_panel->update();
}

void VideoPlayer::seekPress(double x)
{
    m_timer->stop();
    setPositionSec(seekFromBar(x, durationSec()));
}

void VideoPlayer::seekRelease(double x)
{
    setPositionSec(seekFromBar(x, durationSec()));
    m_timer->start();
}

void VideoPlayer::picVol_Press(double x)
{
    if (m_hooks.dropTarget)
        m_hooks.dropTarget->raise();
    m_panel->wedgeTouched = true;
    m_panel->wedgeX = std::clamp(x, 5.0, 130.0);
    m_volume = float(volumeFromWedge(x) / 100.0);
    if (m_session)
        m_session->setVolume(m_volume);
    m_panel->update();
}

void VideoPlayer::imgBset_Press(double offset)
{
    m_timer->stop();
    m_grab = offset;
}

void VideoPlayer::imgBset_Move(double offset)
{
    m_panel->thumbLeft = clampThumbLeft(m_panel->thumbLeft + (offset - m_grab));
    m_panel->playedWidth = m_panel->thumbLeft;
    m_panel->update();
}

void VideoPlayer::imgBset_Release()
{
    setPositionSec(seekFromThumb(m_panel->thumbLeft, durationSec()));
    m_timer->start();
}

void VideoPlayer::Timer6_Timer()
{
    const qint64 total = m_duration / 1000;
    m_panel->time = timeLabel(total, positionSec());
    const int p = thumbOffset(positionSec(), durationSec());
    m_panel->thumbLeft = p + BarLeft;
    m_panel->playedWidth = p;
    m_panel->update();
    if (!m_video->isFullScreen() && m_fullScreenPending) {
        m_fullScreenPending = false;
        if (m_session)
            m_session->play();
    }
}

void VideoPlayer::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    e->accept();
}

void VideoPlayer::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_timer->stop();
    if (m_video->isFullScreen())
        m_video->setFullScreen(false);
    // Stopped and freed on the media thread; the player's threads end
    // shortly, and what their heaps held goes back.
    closeSession();
    ReleaseFreeMemorySoon();
}

// ---------------------------------------------------------------- panel

VideoPanel::VideoPanel(VideoPlayer *player) : QWidget(player), m_player(player)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setMouseTracking(true);
}

QPointF VideoPanel::toUnits(QPointF px) const
{
    return QPointF(px.x() * PanelWidth / std::max(1, width()), px.y() * 75.0 / std::max(1, height()));
}

void VideoPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / double(PanelWidth), height() / 75.0);

    // Seek track, played part and thumb.
    p.fillRect(QRectF(BarLeft, 14, BarLength, 6), QColor(120, 120, 120));
    p.fillRect(QRectF(BarLeft, 12, playedWidth, 8), QColor(70, 150, 255));
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(220, 220, 220));
    p.drawRoundedRect(QRectF(thumbLeft, 11, ThumbWidth, 13), 3, 3);

    // Volume wedge: grey in full, blue up to the volume.
    p.save();
    p.translate(VolumeRect.topLeft());
    p.setPen(Qt::NoPen);
    const int from = wedgeTouched ? 5 : 3;
    const int to = wedgeTouched ? 130 : 128;
    const int base = wedgeTouched ? 4 : 2;
    for (int x = from; x <= to; ++x) {
        const double h = 0.2 * (x - base);
        const bool blue = x <= wedgeX;
        p.fillRect(QRectF(x, 27 - h, 1, h), blue ? QColor(150, 150, 255) : QColor(100, 100, 100));
    }
    p.restore();

    const QColor icon(230, 230, 230);
    p.setPen(Qt::NoPen);
    p.setBrush(icon);
    // Speaker, with sound waves or a cross.
    {
        const QRectF r = SpeakerRect;
        QPolygonF body;
        body << QPointF(r.left() + 4, r.top() + 12) << QPointF(r.left() + 10, r.top() + 12)
             << QPointF(r.left() + 18, r.top() + 5) << QPointF(r.left() + 18, r.bottom() - 5)
             << QPointF(r.left() + 10, r.bottom() - 12) << QPointF(r.left() + 4, r.bottom() - 12);
        p.drawPolygon(body);
        p.setPen(QPen(icon, 2));
        p.setBrush(Qt::NoBrush);
        if (muted) {
            p.drawLine(QPointF(r.left() + 22, r.top() + 11), QPointF(r.right() - 3, r.bottom() - 11));
            p.drawLine(QPointF(r.left() + 22, r.bottom() - 11), QPointF(r.right() - 3, r.top() + 11));
        } else {
            p.drawArc(QRectF(r.left() + 12, r.top() + 10, 12, 13), -60 * 16, 120 * 16);
            p.drawArc(QRectF(r.left() + 12, r.top() + 5, 18, 23), -60 * 16, 120 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(icon);
    }
    auto triangle = [&p](QRectF r, bool left) {
        QPolygonF t;
        if (left)
            t << QPointF(r.right(), r.top()) << QPointF(r.right(), r.bottom()) << QPointF(r.left(), r.center().y());
        else
            t << QPointF(r.left(), r.top()) << QPointF(r.left(), r.bottom()) << QPointF(r.right(), r.center().y());
        p.drawPolygon(t);
    };
    const QRectF b = BackRect.adjusted(4, 8, -4, -8);
    triangle(QRectF(b.left(), b.top(), b.width() / 2, b.height()), true);
    triangle(QRectF(b.center().x(), b.top(), b.width() / 2, b.height()), true);
    const QRectF f = ForwardRect.adjusted(4, 8, -4, -8);
    triangle(QRectF(f.left(), f.top(), f.width() / 2, f.height()), false);
    triangle(QRectF(f.center().x(), f.top(), f.width() / 2, f.height()), false);
    const QRectF pp = PausePlayRect.adjusted(8, 7, -8, -7);
    if (showPause) {
        p.drawRect(QRectF(pp.left(), pp.top(), pp.width() / 3, pp.height()));
        p.drawRect(QRectF(pp.right() - pp.width() / 3, pp.top(), pp.width() / 3, pp.height()));
    } else {
        triangle(pp, false);
    }
    {
        const QRectF r = FullScreenRect.adjusted(8, 7, -8, -7);
        p.setPen(QPen(icon, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(Qt::NoPen);
        p.setBrush(icon);
    }

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(QColor(224, 224, 224));
    p.drawText(TimeRect, Qt::AlignLeft | Qt::AlignVCenter, time);
}

void VideoPanel::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF u = toUnits(e->position());
    if (QRectF(thumbLeft, 11, ThumbWidth, 13).contains(u)) {
        m_drag = Drag::Thumb;
        m_player->imgBset_Press(u.x() - thumbLeft);
    } else if (VolumeRect.contains(u)) {
        m_drag = Drag::Volume;
        m_player->picVol_Press(u.x() - VolumeRect.left());
    } else if (u.y() > 15 && u.y() < 30) {
        m_drag = Drag::Seek;
        m_player->seekPress(u.x());
    }
}

void VideoPanel::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const QPointF u = toUnits(e->position());
    if (m_drag == Drag::Thumb)
        m_player->imgBset_Move(u.x() - thumbLeft);
    else if (m_drag == Drag::Volume)
        m_player->picVol_Press(u.x() - VolumeRect.left());
}

void VideoPanel::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF u = toUnits(e->position());
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Thumb) {
        m_player->imgBset_Release();
        return;
    }
    if (drag == Drag::Seek) {
        m_player->seekRelease(u.x());
        return;
    }
    if (drag != Drag::None)
        return;
    if (SpeakerRect.contains(u))
        m_player->imgSpkr_Click(muted ? 1 : 0);
    else if (BackRect.contains(u))
        m_player->imgBack_Click();
    else if (PausePlayRect.contains(u))
        m_player->imgPausePlay_Click();
    else if (ForwardRect.contains(u))
        m_player->imgForward_Click();
    else if (FullScreenRect.contains(u))
        m_player->imgFullScreen_Click();
}
