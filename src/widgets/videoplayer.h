#pragma once
// The video player window: plays one video item with the program's own
// control panel (seek bar and thumb, back 10 s, pause/play, forward 30 s,
// full screen, speaker, volume wedge, remaining time). A start (start())
// shows the window and plays at once; the flow that asked goes on after
// about 3 seconds with AppState::VideoWidth/VideoHeight set and a still
// frame, taken from the decoder, in VideoCapture.bmp in the data folder;
// when the video plays but its first frame has not reached the window by
// then (a late decoder, or a window that is never painted), it goes on when
// that frame or one the media thread decodes from the clip with no window
// has come; the size is then the clip's own, whether a frame comes or not.
// A medium with sound only waits for no frame: the start ends after those 3
// seconds with the size 0 x 0 and no still (an earlier video's still is
// removed, so nothing shows it for this item). The window plays on and
// closes itself at the end of the media. Nothing of it waits on the window's
// thread.

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

#include "mediabackend.h"

#include "services/flow.h"

class AppState;
class QTimer;
class QVideoWidget;
class VideoPanel;

struct PlayerHooks {
    QPointer<QWidget> mainWindow;   // the player is centred on it
    QPointer<QWidget> dropTarget;   // brought to the front by some presses
    int waitMs = 3000;              // how long startup waits for the picture
    // How much longer it waits for a first frame that has not come by then
    // while the video plays (a busy machine decodes late).
    int firstFrameMs = 30000;
    // The session's frames reach the window (false: a window that is never
    // painted, as a minimised or hidden one may be on a desktop).
    bool framesReachWindow = true;
};

class VideoPlayer;

// What a start of the player found, once its wait for the picture is over.
struct VideoStart {
    // The window plays this clip (false: it closed, or a later start
    // replaced this one, before the picture was judged).
    bool playing = false;
    bool soundOnly = false;   // sound and no picture: size 0 x 0, no still
    // The clip's picture size (from its first frame, else from the clip
    // itself); empty when none could be judged.
    QSize size;
    bool still = false;       // VideoCapture.bmp holds this clip's still
};

class VideoPlayer : public QWidget {
    Q_OBJECT
public:
    // Plays url (a file path) in the player window, creating it when needed,
    // and ends when the clip's size and still are judged (see above). mTab
    // names the kind of caller; the player does not act on it.
    static flow::Task<VideoStart> start(AppState &state, QString url, int mTab, PlayerHooks hooks = {});
    // The same for a caller that only plays: returns the window at once; its
    // size and still follow as start() tells.
    static VideoPlayer *play(AppState &state, const QString &url, int mTab, const PlayerHooks &hooks = {});
    static VideoPlayer *current();
    // The picture size of a video file, read from the media on the media
    // thread without playing it; empty when it cannot be read within
    // `timeoutMs`.
    static flow::Task<QSize> probePictureSize(QString path, int timeoutMs = 5000);

    // Stops and closes the player window, if open (shut-down, page changes).
    static void closePlayer();

    ~VideoPlayer() override;

    // The clip's player lives on the media thread; what it last told.
    MediaSession *session() const { return m_session; }
    QMediaPlayer::PlaybackState playbackState() const { return m_playback; }
    qint64 position() const { return m_position; }
    bool hasVideo() const { return m_hasVideo; }
    bool muted() const { return m_muted; }
    // The video area; it paints nothing until the first frame has come.
    QWidget *videoArea() const;
    VideoPanel *panel() const { return m_panel; }
    bool paused() const { return m_paused; }
    // The medium loaded has sound and no picture.
    bool soundOnly() const;
    // The clip's picture size as the start judged it (from its first frame,
    // else from the clip itself); empty before, and for sound only.
    QSize pictureSize() const { return m_clipSize; }
    int volume() const;
    QString timeText() const;

    // Panel actions (x in the panel's units).
    void imgBack_Click();
    void imgForward_Click();
    void imgPausePlay_Click();
    void imgFullScreen_Click();
    void imgSpkr_Click(int index);
    void seekPress(double x);
    void seekRelease(double x);
    void picVol_Press(double x);
    void imgBset_Press(double offset);
    void imgBset_Move(double offset);
    void imgBset_Release();
    void Timer6_Timer();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;

private:
    VideoPlayer(AppState &state);
    // 600 x 500 with the window manager's frame, centred on the main window
    // (or the screen); again whenever the frame turns out different.
    void placeWindow();
    void refitToFrame();
    // Shows the window and opens the clip: the part of a start before its
    // wait. Returns the number of this start.
    quint64 beginStart(const QString &url, const PlayerHooks &hooks);
    // A player for url on the media thread, in place of the one before.
    void openSession(const QString &url);
    void closeSession();
    void layoutChildren();
    // Writes VideoCapture.bmp on a file-writing thread.
    static flow::Task<void> CaptureStill(QString path, QImage still);
    void Form_Unload();
    double durationSec() const;
    double positionSec() const;
    void setPositionSec(double s);

    AppState &m_state;
    PlayerHooks m_hooks;
    MediaSession *m_session = nullptr;
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
    QMediaPlayer::PlaybackState m_playback = QMediaPlayer::StoppedState;
    bool m_hasVideo = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    float m_volume = 0.5f;
    bool m_muted = false;
    QVideoWidget *m_video;
    VideoPanel *m_panel;
    QTimer *m_timer;
    QVideoFrame m_lastFrame;
    QSize m_clipSize;   // the clip's picture size, once judged
    bool m_paused = false;
    bool m_fullScreenPending = false;
    double m_grab = 0;
    bool m_unloaded = false;
    quint64 m_starts = 0;        // counts starts: a later one replaces a waiting one
    QSize m_frameUsed{-1, -1};   // the frame the window's size was made for
};

// The control panel, drawn in its own 485 x 75 units.
class VideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoPanel(VideoPlayer *player);

    double thumbLeft = 20;     // units
    double playedWidth = 0;    // units
    bool muted = false;
    bool showPause = true;     // the pause icon (else the play icon)
    QString time = QStringLiteral("0:00:00");
    double wedgeX = 64;        // blue part of the volume wedge ends here
    bool wedgeTouched = false; // drawn from 5 once the operator has used it

    // Panel units of a pixel position, and back.
    QPointF toUnits(QPointF px) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    enum class Drag { None, Seek, Thumb, Volume };
    VideoPlayer *m_player;
    Drag m_drag = Drag::None;
};
