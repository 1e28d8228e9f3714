#pragma once
// Chooses the multimedia backend before anything of Qt Multimedia starts:
// GStreamer, which plays the program's mp4, mpg and avi items with Debian's
// gstreamer1.0-libav and -plugins-good. A backend chosen in QT_MEDIA_BACKEND
// by the user is kept. Call it at the top of main().
void selectMediaBackend();

#include <QMediaPlayer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <QVideoFrame>
#include <functional>

class QAudioOutput;
class QThread;
class QVideoSink;

// The thread that owns every media pipeline. GStreamer's state changes
// (a source replaced, a stop, a player deleted) wait for the pipeline's own
// threads; here they hold no window.
QThread *MediaThread();

// One clip's player, living on the media thread: made with open(), told what
// to do with the calls below (queued to its thread, they return at once), and
// ended with close(), which stops and deletes it there. What it does comes back
// as its signals, queued to whoever listens.
class MediaSession : public QObject {
    Q_OBJECT
public:
    static MediaSession *open(const QUrl &source, float volume, bool muted);
    void close();

    void play();
    void pause();
    void setPosition(qint64 ms);
    void setVolume(float volume);
    void setMuted(bool muted);

    // The media objects, on the media thread (for looking, not for calls).
    QMediaPlayer *player() const { return m_player; }

    // The picture size of a medium, read on the media thread without
    // playing it; `done` gets it (empty when unreadable) on its receiver's
    // thread, within about timeoutMs.
    static void probeSize(const QUrl &source, int timeoutMs, QObject *receiver,
                          std::function<void(QSize)> done);
    // The same size and the medium's first picture, decoded on the media
    // thread by a player of its own that no window shows and no speaker
    // plays: `done` gets them within about timeoutMs, the picture null when
    // no frame came (or the medium has sound only), the size then from the
    // medium alone.
    static void probeStill(const QUrl &source, int timeoutMs, QObject *receiver,
                           std::function<void(QSize, QImage)> done);

signals:
    void frame(const QVideoFrame &frame);
    void statusChanged(QMediaPlayer::MediaStatus status, bool hasVideo);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void failed();

private:
    MediaSession() = default;
    void start(const QUrl &source, float volume, bool muted);
    void onThread(std::function<void(MediaSession *)> step);
    static void probe(const QUrl &source, int timeoutMs, bool still, QObject *receiver,
                      std::function<void(QSize, QImage)> done);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
};
