#include "mediabackend.h"

#include <QAudioOutput>
#include <QByteArray>
#include <QMediaMetaData>
#include <QPointer>
#include <QTimer>
#include <QThread>
#include <QVideoSink>
#include <QtGlobal>
#include <memory>

void selectMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArray("gstreamer"));
}

QThread *MediaThread()
{
    // Started once and kept for the program's life: its pipelines end with
    // their sessions.
    static QThread *thread = [] {
        auto *t = new QThread;
        t->setObjectName(QStringLiteral("media"));
        t->start();
        return t;
    }();
    return thread;
}

MediaSession *MediaSession::open(const QUrl &source, float volume, bool muted)
{
    auto *session = new MediaSession;
    session->moveToThread(MediaThread());
    session->onThread([source, volume, muted](MediaSession *s) { s->start(source, volume, muted); });
    return session;
}

void MediaSession::onThread(std::function<void(MediaSession *)> step)
{
    QMetaObject::invokeMethod(this, [this, step = std::move(step)] { step(this); }, Qt::QueuedConnection);
}

void MediaSession::start(const QUrl &source, float volume, bool muted)
{
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_audio->setVolume(volume);
    m_audio->setMuted(muted);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MediaSession::frame);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus st) { emit statusChanged(st, m_player->hasVideo()); });
    connect(m_player, &QMediaPlayer::hasVideoChanged, this,
            [this](bool video) { emit statusChanged(m_player->mediaStatus(), video); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaSession::playbackStateChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaSession::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaSession::durationChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaSession::failed);
    m_player->setSource(source);
    m_player->play();
}

void MediaSession::probeSize(const QUrl &source, int timeoutMs, QObject *receiver, std::function<void(QSize)> done)
{
    auto *holder = new QObject;
    holder->moveToThread(MediaThread());
    QPointer<QObject> to(receiver);
    QMetaObject::invokeMethod(holder, [holder, source, timeoutMs, to, done = std::move(done)] {
        auto *probe = new QMediaPlayer(holder);
        probe->setVideoSink(new QVideoSink(holder));
        auto answered = std::make_shared<bool>(false);
        const auto answer = [holder, probe, to, done, answered](bool loaded) {
            if (*answered)
                return;
            *answered = true;
            QSize size;
            if (loaded) {
                size = probe->metaData().value(QMediaMetaData::Resolution).toSize();
                const auto tracks = probe->videoTracks();
                if ((!size.isValid() || size.isEmpty()) && !tracks.isEmpty())
                    size = tracks.first().value(QMediaMetaData::Resolution).toSize();
            }
            if (!size.isValid() || size.isEmpty())
                size = QSize();
            if (to)
                QMetaObject::invokeMethod(to.data(), [done, size] { done(size); }, Qt::QueuedConnection);
            holder->deleteLater();   // the probe's pipeline stops here, on this thread
        };
        connect(probe, &QMediaPlayer::mediaStatusChanged, holder, [answer](QMediaPlayer::MediaStatus st) {
            if (st == QMediaPlayer::LoadedMedia || st == QMediaPlayer::InvalidMedia || st == QMediaPlayer::NoMedia)
                answer(st == QMediaPlayer::LoadedMedia);
        });
        QTimer::singleShot(timeoutMs, holder, [answer] { answer(false); });
        probe->setSource(source);
        if (probe->mediaStatus() != QMediaPlayer::LoadingMedia)
            answer(probe->mediaStatus() == QMediaPlayer::LoadedMedia);
    }, Qt::QueuedConnection);
}

void MediaSession::close()
{
    // Nothing it says any more reaches a listener; the pipeline is stopped
    // and freed on the media thread.
    disconnect();
    onThread([](MediaSession *s) {
        if (s->m_player)
            s->m_player->stop();
        s->deleteLater();
    });
}

void MediaSession::play()
{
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
