// The picture control's animation: frames are composed on the picture
// threads at the control's size and come in turn, each after its delay; a
// GIF's size is its logical screen.
#include "services/filesave.h"
#include "testpictures.h"
#include "services/flowwait.h"
#include "widgets/anipicture.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using testpictures::GifFrame;

class TestAniPicture : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        return WriteWholeFile(path, bytes) ? path : QString();
    }

private Q_SLOTS:
    // Red, green and blue over the whole screen, then again: every colour
    // comes on screen in turn, at the control's size, never the screen's.
    void playsFramesAtItsOwnSize()
    {
        const QString path = write(QStringLiteral("rgb.gif"),
                                   testpictures::makeGif(QSize(400, 300), {GifFrame{QRect(0, 0, 400, 300), 1, 3},
                                                                           GifFrame{QRect(0, 0, 400, 300), 2, 3},
                                                                           GifFrame{QRect(0, 0, 400, 300), 3, 3}}));
        AniPicture control;
        control.resize(100, 75);
        control.setDecodeBox(QSize(800, 600));
        control.show();
        QVERIFY(flow::WaitFor(control.Load(path)));
        QVERIFY(control.animates());
        QCOMPARE(QSize(control.FrameWidth(), control.FrameHeight()), QSize(400, 300));
        control.Play();
        QSet<QRgb> seen;
        QVERIFY(QTest::qWaitFor([&] {
            const QImage frame = control.shownFrame();
            if (frame.size() == QSize(100, 75) * control.devicePixelRatioF())
                seen.insert(frame.pixel(50, 40));
            return seen.size() == 3;
        }, 20000));
        QCOMPARE(seen, (QSet<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
        // Shown larger: the frames come at the new size, never past the
        // picture's own.
        control.resize(200, 150);
        QVERIFY(QTest::qWaitFor([&] { return control.shownFrame().size() == QSize(200, 150) * control.devicePixelRatioF(); }, 20000));
        control.resize(1000, 750);
        QVERIFY(QTest::qWaitFor([&] { return control.shownFrame().size() == QSize(400, 300); }, 20000));
        // Loading another file stops the animation: no frame of it comes
        // once the still is on show.
        QVERIFY(flow::WaitFor(control.Load(write(QStringLiteral("still.gif"),
                                       testpictures::makeGif(QSize(10, 10), {GifFrame{QRect(0, 0, 10, 10), 3}})))));
        QVERIFY(!control.animates());
        QTest::qWait(200);
        QCOMPARE(control.shownFrame().pixel(0, 0), qRgb(0, 0, 255));
    }

    // LoadFile returns at once: a load still on its way is replaced by a
    // later one (its picture never shows, it tells nothing), and a Play()
    // before the picture has come plays it once it has.
    void laterLoadWinsAndPlayWaitsForThePicture()
    {
        const QString small = write(QStringLiteral("small.gif"),
                                    testpictures::makeGif(QSize(10, 10), {GifFrame{QRect(0, 0, 10, 10), 3}}));
        const QString moving = write(QStringLiteral("moving.gif"),
                                     testpictures::makeGif(QSize(400, 300), {GifFrame{QRect(0, 0, 400, 300), 1, 3},
                                                                             GifFrame{QRect(0, 0, 400, 300), 2, 3}}));
        AniPicture control;
        control.resize(100, 75);
        control.show();
        QSignalSpy loaded(&control, &AniPicture::Loaded);
        control.LoadFile(small);
        control.LoadFile(moving);
        QCOMPARE(control.FrameWidth(), 0);   // nothing decoded yet
        control.Play();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QCOMPARE(QSize(control.FrameWidth(), control.FrameHeight()), QSize(400, 300));
        QSet<QRgb> seen;
        QVERIFY(QTest::qWaitFor([&] {
            const QImage frame = control.shownFrame();
            if (!frame.isNull())
                seen.insert(frame.pixel(frame.width() / 2, frame.height() / 2));
            return seen.size() == 2;
        }, 20000));
        QCOMPARE(loaded.count(), 1);
    }

    // What cannot play shows its first frame, never nothing: 1,001 frames.
    void pastTheFrameLimitShowsTheFirstFrame()
    {
        AniPicture control;
        control.resize(64, 48);
        QVERIFY(flow::WaitFor(control.Load(
            write(QStringLiteral("long.gif"), testpictures::walkingGif(QSize(64, 48), 1001, QSize(64, 48))))));
        QVERIFY(!control.animates());
        control.Play();
        QCOMPARE(QSize(control.FrameWidth(), control.FrameHeight()), QSize(64, 48));
        QCOMPARE(control.shownFrame().pixel(10, 10), qRgb(255, 0, 0));
    }
};

QTEST_MAIN(TestAniPicture)
#include "test_anipicture.moc"
