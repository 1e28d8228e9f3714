#include "videowait.h"
#include "services/appstate.h"
#include "widgets/mediabackend.h"
#include "widgets/videomath.h"
#include "widgets/videoplayer.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace videopanel;

class TestVideoPlayer : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A clip of one colour from ffmpeg (run directly, no shell).
    QString clip(const QString &name, const QString &size, double seconds, const QStringList &codec)
    {
        const QString path = dir.filePath(name);
        QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=0x2080e0:size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
        args << codec << path;
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return path;
    }

    QString h264(const QString &name, const QString &size, double seconds)
    {
        return clip(name, size, seconds,
                    {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    }

private slots:
    void initTestCase()
    {
        selectMediaBackend();
        QVERIFY(dir.isValid());
    }

    void timeLabels_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("no media") << qint64(0) << 0.0 << "0:00:00";
        QTest::newRow("start") << qint64(5) << 0.0 << "0:00:05";
        QTest::newRow("fractions drop") << qint64(5) << 1.9 << "0:00:04";
        QTest::newRow("hours") << qint64(3723 + 100) << 100.0 << "1:02:03";
        QTest::newRow("beyond 16 bits") << qint64(40000) << 0.0 << "11:06:40";
        QTest::newRow("past the end") << qint64(5) << 7.0 << "0:00:00";
    }
    void timeLabels()
    {
        QFETCH(qint64, duration);
        QFETCH(double, position);
        QTEST(timeLabel(duration, position), "label");
    }

    void seekFormulas_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // 100-second media
        QTest::newRow("bar start") << "bar" << 20.0 << 0.0;
        QTest::newRow("bar middle") << "bar" << 242.5 << 50.0;
        QTest::newRow("bar end") << "bar" << 465.0 << 100.0;
        QTest::newRow("bar left of start") << "bar" << 5.0 << 0.0;
        QTest::newRow("bar past end") << "bar" << 480.0 << 100.0;
        QTest::newRow("thumb start") << "thumb" << 20.0 << 0.0;
        QTest::newRow("thumb end") << "thumb" << 445.0 << 100.0;
        QTest::newRow("thumb beyond") << "thumb" << 500.0 << 100.0;
        QTest::newRow("step back near start") << "back" << 4.0 << 0.0;
        QTest::newRow("step forward near end") << "forward" << 90.0 << 100.0;
    }
    void seekFormulas()
    {
        QFETCH(QString, what);
        QFETCH(double, x);
        QFETCH(double, expected);
        const double d = 100;
        if (what == QLatin1String("bar"))
            QCOMPARE(seekFromBar(x, d), expected);
        else if (what == QLatin1String("thumb"))
            QCOMPARE(seekFromThumb(clampThumbLeft(x), d), expected);
        else if (what == QLatin1String("back"))
            QCOMPARE(stepPosition(x, -10, d), expected);
        else
            QCOMPARE(stepPosition(x, 30, d), expected);
        // The timer's thumb: 425 * 0.5 = 212.5 goes to 212 (halves to even).
        QCOMPARE(thumbOffset(50, d), 212);
        QCOMPARE(thumbOffset(0, 0), 0);
        // Where the timer puts the thumb, a release seeks back to the same place.
        QCOMPARE(seekFromThumb(BarLeft + thumbOffset(40, d), d), 40.0);
    }

    void volumes_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("volume");
        QTest::newRow("left of the wedge") << 0.0 << 0;   // clamped to 5: 5/1.3-5 = -1.15 → 0
        QTest::newRow("5") << 5.0 << 0;
        QTest::newRow("65") << 65.0 << 45;
        QTest::newRow("130") << 130.0 << 95;
        QTest::newRow("beyond") << 200.0 << 95;
    }
    void volumes()
    {
        QFETCH(double, x);
        QTEST(volumeFromWedge(x), "volume");
    }

    void playsAnMp4AndLeavesAStill()
    {
        const QString mp4 = h264(QStringLiteral("clip.mp4"), QStringLiteral("640x480"), 5);
        QVERIFY2(!mp4.isEmpty(), "ffmpeg could not make the clip");
        AppState st;
        st.DataFolder = dir.path();
        st.settings.VideoMuted = true;
        VideoPlayer *p = startupWaited(st, mp4, 1);
        QVERIFY(p && p->isVisible());
        // The video area paints once the first frame has come (later than
        // the start-up's wait on a busy machine).
        QTRY_VERIFY_WITH_TIMEOUT(p->videoArea()->updatesEnabled(), 30000);
        QCOMPARE(p->windowTitle(), QStringLiteral("Talvo Video"));
        // fixed size: minimise and close, no maximise
        QVERIFY(!(p->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(p->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(p->frameGeometry().size(), QSize(600, 500));
        QCOMPARE(st.VideoWidth, 640);
        QCOMPARE(st.VideoHeight, 480);
        QVERIFY(p->muted());
        QCOMPARE(p->volume(), 50);
        const QImage still(dir.filePath(QStringLiteral("VideoCapture.bmp")), "BMP");
        QCOMPARE(still.size(), QSize(640, 480));
        const QColor c = still.pixelColor(320, 240);
        QVERIFY2(qAbs(c.red() - 0x20) < 20 && qAbs(c.green() - 0x80) < 20 && qAbs(c.blue() - 0xe0) < 20,
                 qPrintable(c.name()));
        QVERIFY(p->timeText().startsWith(QStringLiteral("0:00:0")));

        p->picVol_Press(130);
        QCOMPARE(p->volume(), 95);
        p->imgPausePlay_Click();
        QVERIFY(p->paused());
        QTRY_COMPARE_WITH_TIMEOUT(p->playbackState(), QMediaPlayer::PausedState, 30000);
        p->imgPausePlay_Click();
        QTRY_COMPARE_WITH_TIMEOUT(p->playbackState(), QMediaPlayer::PlayingState, 30000);

        // The window closes itself at the end of the media.
        QPointer<VideoPlayer> guard(p);
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 60000);
    }

    // A reception starts the player again while it still plays: the second
    // start finds its first frame; the video surface does not give up.
    // (On a heavily loaded machine Qt's video sink may warn once that the
    // user-interface thread answered late; what counts is that the picture
    // comes, so the warnings are only shown.)
    void startedAgainWhilePlaying()
    {
        const QString mp4 = h264(QStringLiteral("again.mp4"), QStringLiteral("320x240"), 30);
        QVERIFY(!mp4.isEmpty());
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            warnings << m;
        });
        AppState st;
        st.DataFolder = dir.path();
        st.settings.VideoMuted = true;
        PlayerHooks hooks;
        hooks.waitMs = 1500;
        QVERIFY(startupWaited(st, mp4, 1, hooks));
        st.VideoWidth = 0;
        QVERIFY(startupWaited(st, mp4, 1, hooks));
        // The second start's first frame, however late it comes.
        QTRY_VERIFY_WITH_TIMEOUT(VideoPlayer::current() && VideoPlayer::current()->videoArea()->updatesEnabled(), 30000);
        qInstallMessageHandler(previous);
        if (!warnings.filter(QStringLiteral("blocked")).isEmpty())
            qInfo("%s", qPrintable(warnings.join('\n')));
        // The second start waited for its frame and took its size and still.
        QCOMPARE(st.VideoWidth, 320);
        QCOMPARE(st.VideoHeight, 240);
        QCOMPARE(QImage(dir.filePath(QStringLiteral("VideoCapture.bmp")), "BMP").size(), QSize(320, 240));
        VideoPlayer::closePlayer();
        QTRY_VERIFY(!VideoPlayer::current());
    }

    // A clip started while another plays, and the player closed while it
    // plays: GStreamer's state changes (a source replaced, a stop, a player
    // deleted) wait for the pipeline's threads, so every player lives, stops
    // and goes on the media thread, never the window's: the window handles
    // what is posted to it all through a start, and a close returns while
    // the media thread is busy. The window's longest stall is printed.
    void startAndCloseHoldNoWindow()
    {
        const QString mp4 = h264(QStringLiteral("hold.mp4"), QStringLiteral("640x480"), 30);
        QVERIFY(!mp4.isEmpty());
        AppState st;
        st.DataFolder = dir.path();
        st.settings.VideoMuted = true;
        PlayerHooks hooks;
        hooks.waitMs = 1000;
        QPointer<VideoPlayer> p = startupWaited(st, mp4, 1, hooks);
        QVERIFY(p);
        QTRY_VERIFY_WITH_TIMEOUT(p->session() && p->session()->player(), 30000);
        QVERIFY(MediaThread() != p->thread());
        QCOMPARE(p->session()->player()->thread(), MediaThread());
        QVERIFY(p->findChildren<QMediaPlayer *>().isEmpty());
        // Where each player goes: a child made on its thread goes with it,
        // on the thread that deletes it (a player disconnects its own
        // signals as it goes).
        struct Ends {
            std::atomic<int> watched{0}, onWindow{0}, elsewhere{0};
            int all() const { return onWindow + elsewhere; }
        };
        const auto gone = std::make_shared<Ends>();
        const auto watchEnd = [gone](QMediaPlayer *player) {
            QMetaObject::invokeMethod(
                player, [player, gone] {
                    auto *child = new QObject(player);
                    QObject::connect(child, &QObject::destroyed, [gone] {
                        ++(QThread::currentThread() == qApp->thread() ? gone->onWindow : gone->elsewhere);
                    });
                    ++gone->watched;
                },
                Qt::QueuedConnection);
        };
        QMediaPlayer *first = p->session()->player();
        watchEnd(first);
        QTRY_COMPARE(gone->watched.load(), 1);

        qint64 longest = 0;
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
        since.start();
        tick.start();
        // Posted before the start: handled inside it, while it waits for
        // the new clip's picture.
        bool starting = true, handledWhileStarting = false;
        QMetaObject::invokeMethod(
            this, [&] { handledWhileStarting = starting; }, Qt::QueuedConnection);
        QVERIFY(startupWaited(st, mp4, 1, hooks));
        starting = false;
        const qint64 again = std::max(longest, since.elapsed());
        QVERIFY(handledWhileStarting);
        QTRY_VERIFY_WITH_TIMEOUT(p->session() && p->session()->player() && p->session()->player() != first, 30000);
        QCOMPARE(p->session()->player()->thread(), MediaThread());
        QVERIFY(p->findChildren<QMediaPlayer *>().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(gone->all(), 1, 30000);   // the replaced clip's player
        watchEnd(p->session()->player());
        QTRY_COMPARE(gone->watched.load(), 2);

        // The media thread held busy for up to 10 s: a close that waited for
        // it would return only then.
        const auto holding = std::make_shared<QSemaphore>(), release = std::make_shared<QSemaphore>();
        auto *holder = new QObject;
        holder->moveToThread(MediaThread());
        QMetaObject::invokeMethod(
            holder, [holder, holding, release] {
                holding->release();
                release->tryAcquire(1, 10000);
                holder->deleteLater();
            },
            Qt::QueuedConnection);
        const struct Release {
            std::shared_ptr<QSemaphore> s;
            ~Release() { s->release(); }
        } releaseAtEnd{release};
        QVERIFY(holding->tryAcquire(1, 30000));
        longest = 0;
        since.restart();
        QElapsedTimer closeClock;
        closeClock.start();
        VideoPlayer::closePlayer();
        const qint64 closeMs = closeClock.elapsed();
        QTRY_VERIFY(!VideoPlayer::current());
        QTest::qWait(500);
        const qint64 closing = std::max(longest, since.elapsed());
        release->release();
        qInfo("longest window stall: %lld ms starting again while playing, %lld ms closing", again, closing);
        QVERIFY2(closeMs < 5000, qPrintable(QStringLiteral("the close waited %1 ms for the media thread").arg(closeMs)));
        QTRY_COMPARE_WITH_TIMEOUT(gone->all(), 2, 30000);
        QCOMPARE(gone->onWindow.load(), 0);
        // Far from the 10 ms ticks of a served window, and from a window
        // held for a pipeline's state change.
        QVERIFY2(again < 2000 && closing < 2000,
                 qPrintable(QStringLiteral("the window stalled %1 ms starting, %2 ms closing").arg(again).arg(closing)));
        QCOMPARE(st.VideoWidth, 640);
    }

    // A first frame that comes after the start's wait (as on a busy machine,
    // here a wait that ends at once): the start waits on for it and leaves
    // the size and the still; the player still closes at the clip's end.
    void firstFrameLaterThanTheWait()
    {
        const QString mp4 = h264(QStringLiteral("late.mp4"), QStringLiteral("352x288"), 3);
        QVERIFY(!mp4.isEmpty());
        AppState st;
        st.DataFolder = dir.path();
        st.settings.VideoMuted = true;
        QFile::remove(dir.filePath(QStringLiteral("VideoCapture.bmp")));
        PlayerHooks hooks;
        hooks.waitMs = 0;
        QPointer<VideoPlayer> p = startupWaited(st, mp4, 1, hooks);
        QVERIFY(p);
        QCOMPARE(st.VideoWidth, 352);
        QCOMPARE(st.VideoHeight, 288);
        QCOMPARE(QImage(dir.filePath(QStringLiteral("VideoCapture.bmp")), "BMP").size(), QSize(352, 288));
        QTRY_VERIFY_WITH_TIMEOUT(!p, 60000);
        QVERIFY(!VideoPlayer::current());
    }

    // A clip with sound only (an MP4 of AAC) waits for no first frame: the
    // start returns after its usual wait and the player plays the sound on.
    // (A start that waited for a frame would hold here for the whole
    // first-frame wait and then close the player.) The size and the still of
    // an earlier video go: they would stand for this clip in the RX pane and
    // as the overlay editor's last received picture.
    void soundOnlyWaitsForNoFrame()
    {
        const QString path = dir.filePath(QStringLiteral("sound.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=120"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), path});
        QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, "ffmpeg could not make the clip");
        AppState st;
        st.DataFolder = dir.path();
        st.settings.VideoMuted = true;
        st.VideoWidth = 11;
        st.VideoHeight = 22;
        QImage earlier(11, 22, QImage::Format_RGB888);
        earlier.fill(Qt::red);
        QVERIFY(earlier.save(dir.filePath(QStringLiteral("VideoCapture.bmp")), "BMP"));
        PlayerHooks hooks;
        hooks.firstFrameMs = 150000;
        QElapsedTimer started;
        started.start();
        QPointer<VideoPlayer> p = startupWaited(st, path, 1, hooks);
        QVERIFY(p && p->isVisible());
        QVERIFY2(started.elapsed() < 60000, qPrintable(QString::number(started.elapsed())));
        QVERIFY(!p->hasVideo());
        QCOMPARE(p->playbackState(), QMediaPlayer::PlayingState);
        const qint64 at = p->position();
        QTRY_VERIFY_WITH_TIMEOUT(p && p->position() > at + 500, 30000);
        QVERIFY(p->soundOnly());
        QCOMPARE(st.VideoWidth, 0);
        QCOMPARE(st.VideoHeight, 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("VideoCapture.bmp"))));
        VideoPlayer::closePlayer();
        QTRY_VERIFY(!VideoPlayer::current());
    }

    // The size of a clip is read from the media alone, before any playing.
    void pictureSizeFromTheMedia()
    {
        const QString mp4 = h264(QStringLiteral("size.mp4"), QStringLiteral("320x240"), 2);
        QVERIFY(!mp4.isEmpty());
        QCOMPARE(mediaPictureSizeWaited(mp4), QSize(320, 240));
        QVERIFY(!VideoPlayer::current());
        QFile junk(dir.filePath(QStringLiteral("junk.mp4")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QCOMPARE(mediaPictureSizeWaited(junk.fileName(), 3000), QSize());
    }

    void shortClipLeavesEarlierValues()
    {
        const QString shortClip = clip(QStringLiteral("short.avi"), QStringLiteral("320x240"), 1,
                                       {QStringLiteral("-c:v"), QStringLiteral("mpeg4")});
        QVERIFY(!shortClip.isEmpty());
        AppState st;
        st.DataFolder = dir.path();
        st.VideoWidth = 11;
        st.VideoHeight = 22;
        QFile::remove(dir.filePath(QStringLiteral("VideoCapture.bmp")));
        QVERIFY(!startupWaited(st, shortClip, 2));
        QCOMPARE(st.VideoWidth, 11);
        QCOMPARE(st.VideoHeight, 22);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("VideoCapture.bmp"))));
    }

    void otherFormatsPlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("mpg") << "clip.mpg" << QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg1video")};
        QTest::newRow("avi") << "clip.avi" << QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
    }
    void otherFormatsPlay()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        const QString file = clip(name, QStringLiteral("320x240"), 4, codec);
        QVERIFY(!file.isEmpty());
        AppState st;
        st.DataFolder = dir.path();
        PlayerHooks hooks;
        hooks.waitMs = 1500;
        VideoPlayer *p = startupWaited(st, file, 3, hooks);
        QVERIFY(p);
        QCOMPARE(st.VideoWidth, 320);
        QCOMPARE(st.VideoHeight, 240);
        VideoPlayer::closePlayer();
        QTRY_VERIFY(!VideoPlayer::current());
    }
};

QTEST_MAIN(TestVideoPlayer)
#include "test_videoplayer.moc"
