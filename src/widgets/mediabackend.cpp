/*
 * Runs clip players and one-shot size or still probes on one shared thread, so that the calling
 * thread does not wait for a pipeline. A session is made on the caller's thread, moved across, and
 * from then on driven by steps queued through onThread. They run in the order they were posted, so
 * open() can return before start() has built the player. Results come back as signals, or for a
 * probe as a callback queued to its receiver. selectMediaBackend has to run before the first
 * multimedia object is made.
 */
#include "mediabackend.h"

#include <QAudioOutput>
#include <QByteArray>
#include <QImage>
#include <QMediaMetaData>
#include <QPointer>
#include <QTimer>
#include <QThread>
#include <QVideoSink>
#include <QtGlobal>
#include <memory>

void selectMediaBackend()
{
    // A variable that is set but empty counts as unset here, so it is replaced too.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArray("gstreamer"));
}

QThread *MediaThread()
{
    // Started once and kept for the program's life: its pipelines end with
    // their sessions.
    static QThread *thread = [] {
        // The static's initialiser runs once, even when two threads make the first call together.
        // QThread's default run() is an event loop, which the queued steps and deleteLater depend
        // on.
        auto *t = new QThread;
        t->setObjectName(QStringLiteral("media"));
        t->start();
        return t;
    }();
    return thread;
}

MediaSession *MediaSession::open(const QUrl &source, float volume, bool muted)
{
    // The session gets no parent, because moveToThread refuses an object that has one. start() is
    // the first step queued, so each later call finds the player and the audio output already
    // made.
    auto *session = new MediaSession;
    session->moveToThread(MediaThread());
    session->onThread([source, volume, muted](MediaSession *s) { s->start(source, volume, muted); });
    return session;
}

void MediaSession::onThread(std::function<void(MediaSession *)> step)
{
    // The step runs on the thread the session lives in, and it is dropped if the session is
    // deleted first. It is queued even when called from the media thread itself, which keeps the
    // order of steps.
    QMetaObject::invokeMethod(this, [this, step = std::move(step)] { step(this); }, Qt::QueuedConnection);
}

void MediaSession::start(const QUrl &source, float volume, bool muted)
{
    // These three are made here and not in open(), so that they belong to the media thread; as
    // children they are deleted with the session.
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_audio->setVolume(volume);
    m_audio->setMuted(muted);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MediaSession::frame);
    // Status and picture presence are reported as a pair: a change of either one sends it along
    // with the other's current value.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus st) { emit statusChanged(st, m_player->hasVideo()); });
    connect(m_player, &QMediaPlayer::hasVideoChanged, this,
            [this](bool video) { emit statusChanged(m_player->mediaStatus(), video); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaSession::playbackStateChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaSession::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaSession::durationChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaSession::failed);
    // The source is set after the connections, so a status or error raised while it loads already
    // reaches them.
    m_player->setSource(source);
    m_player->play();
}

void MediaSession::probeSize(const QUrl &source, int timeoutMs, QObject *receiver, std::function<void(QSize)> done)
{
    probe(source, timeoutMs, false, receiver, [done = std::move(done)](QSize size, const QImage &) { done(size); });
}

void MediaSession::probeStill(const QUrl &source, int timeoutMs, QObject *receiver,
                              std::function<void(QSize, QImage)> done)
{
    probe(source, timeoutMs, true, receiver, std::move(done));
}

void MediaSession::probe(const QUrl &source, int timeoutMs, bool still, QObject *receiver,
                         std::function<void(QSize, QImage)> done)
{
    // The holder is the parent of the probe's player and sink and the context of its connections
    // and timer, so deleting it ends all of them together.
    auto *holder = new QObject;
    holder->moveToThread(MediaThread());
    QPointer<QObject> to(receiver);
    QMetaObject::invokeMethod(holder, [holder, source, timeoutMs, still, to, done = std::move(done)] {
        // A player of its own with a sink of its own and no sound: nothing
        // of it reaches a window or a speaker.
        auto *probe = new QMediaPlayer(holder);
        auto *sink = new QVideoSink(holder);
        probe->setVideoSink(sink);
        auto answered = std::make_shared<bool>(false);
        auto size = std::make_shared<QSize>();
        // Several events can end a probe: a frame, an error, the end of the medium or the timeout.
        // The first one answers and the shared flag turns the others away, so done is called at
        // most once.
        const auto answer = [holder, probe, to, done, answered, size](const QImage &picture) {
            if (*answered)
                return;
            *answered = true;
            QSize told = *size;
            // The medium's stated size wins and the picture's is the fallback: with no stated
            // size, a 640x480 frame gives 640x480, and with neither the result is a default QSize.
            if ((!told.isValid() || told.isEmpty()) && !picture.isNull())
                told = picture.size();
            if (!told.isValid() || told.isEmpty())
                told = QSize();
            // If the receiver has been destroyed by now, done is not called, yet the holder is
            // still freed.
            if (to)
                QMetaObject::invokeMethod(to.data(), [done, told, picture] { done(told, picture); },
                                          Qt::QueuedConnection);
            holder->deleteLater();   // the probe's pipeline stops here, on this thread
        };
        // The medium's own account of its picture, once it is loaded; with a
        // still asked for and a picture to show, the probe goes on to its
        // first frame.
        const auto loaded = [probe, size, still, answer](bool ok) {
            if (ok) {
                *size = probe->metaData().value(QMediaMetaData::Resolution).toSize();
                const auto tracks = probe->videoTracks();
                if ((!size->isValid() || size->isEmpty()) && !tracks.isEmpty())
                    *size = tracks.first().value(QMediaMetaData::Resolution).toSize();
            }
            // A size-only probe ends here without having played. So does a still probe of a medium
            // without video, since no frame would ever come.
            if (!ok || !still || (!probe->hasVideo() && probe->videoTracks().isEmpty()))
                answer(QImage());
            else
                probe->play();
        };
        // Loading can be noticed by the status signal or by the check after setSource; this flag
        // lets only the first of them run loaded().
        auto seen = std::make_shared<bool>(false);
        connect(probe, &QMediaPlayer::mediaStatusChanged, holder, [loaded, answer, seen](QMediaPlayer::MediaStatus st) {
            if (st == QMediaPlayer::InvalidMedia || st == QMediaPlayer::NoMedia) {
                answer(QImage());
            } else if (st == QMediaPlayer::LoadedMedia && !*seen) {
                *seen = true;
                loaded(true);
            } else if (st == QMediaPlayer::EndOfMedia) {
                answer(QImage());
            }
        });
        connect(probe, &QMediaPlayer::errorOccurred, holder, [answer] { answer(QImage()); });
        // The first frame is made a picture here, while its pipeline stands.
        connect(sink, &QVideoSink::videoFrameChanged, holder, [answer](const QVideoFrame &frame) {
            // An invalid frame is skipped rather than answered, because an answer would end the
            // probe before a real picture arrives.
            if (!frame.isValid())
                return;
            const QImage picture = frame.toImage();
            if (!picture.isNull())
                answer(picture);
        });
        QTimer::singleShot(timeoutMs, holder, [answer] { answer(QImage()); });
        probe->setSource(source);
        // setSource may have settled the status before it returns. Any state but LoadedMedia then
        // counts as a failure and ends the probe at once, without waiting for the timeout.
        if (probe->mediaStatus() != QMediaPlayer::LoadingMedia && !*seen) {
            *seen = true;
            loaded(probe->mediaStatus() == QMediaPlayer::LoadedMedia);
        }
    }, Qt::QueuedConnection);
}

void MediaSession::close()
{
    // Nothing it says any more reaches a listener; the pipeline is stopped
    // and freed on the media thread.
    disconnect();
    // Queued behind every earlier step, so a close() straight after open() still lets start() run
    // first. The caller must not use the pointer afterwards, since the media thread deletes the
    // session when it gets there.
    onThread([](MediaSession *s) {
        if (s->m_player)
            s->m_player->stop();
        s->deleteLater();
    });
}

void MediaSession::play()
{
    // No null check is needed: the start() queued by open() has run before this step.
    onThread([](MediaSession *s) { s->m_player->play(); });
}

void MediaSession::pause()
{
    onThread([](MediaSession *s) { s->m_player->pause(); });
}

void MediaSession::setPosition(qint64 ms)
{
    onThread([ms](MediaSession *s) { s->m_player->setPosition(ms); });
}

void MediaSession::setVolume(float volume)
{
    onThread([volume](MediaSession *s) { s->m_audio->setVolume(volume); });
}

void MediaSession::setMuted(bool muted)
{
    onThread([muted](MediaSession *s) { s->m_audio->setMuted(muted); });
}
