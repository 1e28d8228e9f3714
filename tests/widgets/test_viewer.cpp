/*
 * Tests the picture viewer from the bottom up: the AniPicture control that loads and holds frames,
 * the pure functions for fitting, zooming and dragging, then whole PictureViewer windows. A window
 * test fills an AppState through prepare, passes hooks to PictureViewer::open and waits, because
 * loading goes on after open returns. The hooks keep the real pointer still and replace the
 * conversion step, so no outside converter is needed. The files share one temporary folder, which
 * is also the DataFolder, so a file left by one test is visible to the next.
 */
#include "services/appstate.h"
#include "services/flowwait.h"
#include "widgets/anipicture.h"
#include "widgets/viewer.h"
#include "widgets/viewermath.h"
#include "testpictures.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestViewer : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The format is passed explicitly, so the encoding does not depend on the name's suffix. A
    // repeated name overwrites the earlier file.
    QString picture(const QString &name, QSize size, const char *format)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(40, 120, 200));
        const QString path = dir.filePath(name);
        img.save(path, format);
        return path;
    }

    void prepare(AppState &st, const QString &file)
    {
        st.DataFolder = dir.path();
        // A fixed monitor makes the expected sizes independent of the screen the test runs on.
        st.Monitors = {QRect(0, 0, 1920, 1080)};
        st.SelectedFile = file;
        // The tags in the title must come out unchanged in the window title.
        st.ViewerTitle = QStringLiteral("N0CALL <b>x</b>");
    }

    static ViewerHooks quietHooks()
    {
        ViewerHooks h;
        h.pointer = QPoint(500, 400);
        h.movePointer = false;
        return h;
    }

private slots:
    void pictureControlSizes()
    {
        AniPicture pic;
        // Load is asynchronous and yields whether the picture could be read; WaitFor turns that
        // into a plain bool for the check.
        QVERIFY(flow::WaitFor(pic.Load(picture(QStringLiteral("p.bmp"), QSize(33, 44), "BMP"))));
        QCOMPARE(QSize(pic.FrameWidth(0), pic.FrameHeight(0)), QSize(33, 44));
        // An animated GIF of two 1 x 1 frames (red, then blue): it loads and plays.
        const QByteArray gifBytes = QByteArray::fromHex(
            "474946383961010001008000" "00ff00000000ff"
            "21f90400" "0a000000" "2c00000000010001000002024401" "00"
            "21f90400" "0a000000" "2c00000000010001000002024c01" "00" "3b");
        const QString gif = dir.filePath(QStringLiteral("a.gif"));
        QFile g(gif);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(gifBytes);
        // Closing writes the buffered bytes out before the control opens the file.
        g.close();
        QVERIFY(flow::WaitFor(pic.Load(gif)));
        QCOMPARE(pic.FrameWidth(0), 1);
        QCOMPARE(pic.FramePicture(0).pixelColor(0, 0), QColor(255, 0, 0));
        // The next load fails while the animation is running. It must drop the old frames, so the
        // size reads 0 x 0 instead of staying at 1 x 1.
        pic.Play();
        QVERIFY(!flow::WaitFor(pic.Load(dir.filePath(QStringLiteral("missing.jpg")))));
        QCOMPARE(pic.FrameWidth(0), 0);
        QCOMPARE(pic.FrameHeight(0), 0);
        QVERIFY(!flow::WaitFor(pic.Load(QString())));
        QVERIFY(pic.FramePicture(0).isNull());
        // A JPEG that repeats its last scan is refused from its markers, at
        // once; an ordinary progressive one loads.
        const QString repeating = dir.filePath(QStringLiteral("repeating.jpg"));
        const QString progressive = dir.filePath(QStringLiteral("progressive.jpg"));
        for (const auto &[path, bytes] : {std::pair{repeating, testpictures::scanRepeatingJpeg(6000, 4000, 1000)},
                                          std::pair{progressive, testpictures::progressiveJpeg(64, 48)}}) {
            // The file object ends with each pass of the loop, which closes and flushes it before
            // the loads below.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!flow::WaitFor(pic.Load(repeating)));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // Loading into the same control right after a refusal shows that a failed load leaves it
        // usable.
        QVERIFY(flow::WaitFor(pic.Load(progressive)));
        QCOMPARE(pic.FrameWidth(0), 64);
        // A picture decoded elsewhere, shown as a still.
        pic.ShowImage(QImage(20, 10, QImage::Format_RGB32));
        QCOMPARE(QSize(pic.FrameWidth(0), pic.FrameHeight(0)), QSize(20, 10));
    }

    void fit_data()
    {
        QTest::addColumn<QSize>("pic");
        QTest::addColumn<QSize>("border");
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRectF>("placed");
        // The window may take 90% of the monitor, 1728 x 972. A 2:1 picture fills the width,
        // giving 1728 x 864, centred at (1920 - 1728) / 2 = 96 and (1080 - 864) / 2 = 108.
        QTest::newRow("wide") << QSize(1000, 500) << QSize(0, 0) << QRect(96, 108, 1728, 864)
                              << QRectF(0, 0, 1728, 864);
        // Here the height is the limit: 972 * 600 / 800 = 729 wide. The left edge 595.5 rounds to
        // 596.
        QTest::newRow("tall") << QSize(600, 800) << QSize(0, 0) << QRect(596, 54, 729, 972)
                              << QRectF(0, 0, 729, 972);
        QTest::newRow("small picture is enlarged") << QSize(40, 30) << QSize(0, 0)
                                                   << QRect(312, 54, 1296, 972) << QRectF(0, 0, 1296, 972);
        // The border comes off before the picture is fitted: 1728 - 10 = 1718 wide, 859 high, and
        // 859 + 30 = 889 for the outer height. The top edge 95.5 rounds to 96.
        QTest::newRow("framed") << QSize(1000, 500) << QSize(10, 30) << QRect(96, 96, 1728, 889)
                                << QRectF(0, 0, 1718, 859);
    }
    void fit()
    {
        QFETCH(QSize, pic);
        QFETCH(QSize, border);
        const ViewerFit f = fitViewer(pic, QRect(0, 0, 1920, 1080), border);
        QTEST(f.outer, "outer");
        QTEST(f.picture, "placed");
        QCOMPARE(f.client, f.outer.size() - border);
    }

    void zoomSteps()
    {
        const ViewerFit f = fitViewer(QSize(1000, 500), QRect(0, 0, 1920, 1080), QSize(0, 0));
        // Holds the picture's place, the client size, the aspect, the pointer and the relative
        // point under the pointer. Each case below copies it, so no case sees another's steps.
        ViewerZoom z{f.picture, QSizeF(f.client), f.aspect, f.pointer, QPointF(0, 0)};
        // Zooming in right after opening anchors at the client centre with rel 0.
        ViewerZoom in = z;
        // The step's result ends the loop early if zooming is refused. With rel at 0 the picture's
        // top left corner sits on the anchor, the middle of 1728 x 864, and 50 steps of 1.002 give
        // a width of about 1909.5.
        for (int i = 0; i < 50 && zoomInStep(in); ++i) {}
        QCOMPARE(in.picture.topLeft(), QPointF(864, 432));
        QVERIFY(qAbs(in.picture.width() - 1728 * std::pow(1.002, 50)) < 0.01);
        // Zooming out on a picture that fits shrinks it one step and stops.
        ViewerZoom out = z;
        // False means that no further step should follow, not that nothing changed: the width
        // still goes from 1728 to 1724.544.
        QVERIFY(!zoomOutStep(out));
        QCOMPARE(out.picture.topLeft(), QPointF(0, 0));
        QVERIFY(qAbs(out.picture.width() - 1728 * 0.998) < 1e-9);
        // Zooming out of a zoomed picture keeps it over the client area.
        ViewerZoom big = z;
        big.picture = QRectF(-500, -300, 4000, 2000);
        big.rel = QPointF(0.1, 0.1);
        // Ends because the step returns false once the picture fits. From 4000 down to 1728 takes
        // about 420 steps of 0.998.
        while (zoomOutStep(big)) {}
        QVERIFY(big.picture.width() <= 1728 && big.picture.height() <= 864);
        // The size limit stops zooming in.
        ViewerZoom huge = z;
        huge.picture = QRectF(0, 0, 15001, 7500);
        QVERIFY(!zoomInStep(huge));
    }

    void drag_data()
    {
        QTest::addColumn<QRectF>("pic");
        QTest::addColumn<QPointF>("grab");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("topLeft");
        QTest::newRow("fits: nothing moves") << QRectF(0, 0, 800, 400) << QPointF(100, 100) << QPointF(300, 200)
                                             << QPointF(0, 0);
        // The pointer moves 300 to the right, which would put the left edge at 200. It stops at 0
        // so that no gap opens, and y keeps its -100.
        QTest::newRow("right stops at left edge") << QRectF(-100, -100, 2000, 1000) << QPointF(100, 100)
                                                  << QPointF(400, 100) << QPointF(0, -100);
        // The lowest x is 800 - 2000 = -1200, where the right edges meet; the move of -1400 would
        // lead to -1500.
        QTest::newRow("left stops at right edge") << QRectF(-100, 0, 2000, 400) << QPointF(1500, 10)
                                                  << QPointF(100, 10) << QPointF(-1200, 0);
        // Both results lie within the limits, -1200..0 across and -600..0 down, so the full move
        // of +50 and -20 applies.
        QTest::newRow("inside") << QRectF(-500, -300, 2000, 1000) << QPointF(100, 100) << QPointF(150, 80)
                                << QPointF(-450, -320);
    }
    void drag()
    {
        QFETCH(QRectF, pic);
        QFETCH(QPointF, grab);
        QFETCH(QPointF, at);
        QTEST(dragPicture(pic, QSizeF(800, 400), grab, at), "topLeft");
    }

    void opensAJpegAtTheFittedSize()
    {
        AppState st;
        prepare(st, picture(QStringLiteral("wide.jpg"), QSize(1000, 500), "JPG"));
        // An empty Big.jpg stands in the data folder so that the end of the test can show that
        // closing the viewer removes it.
        QFile big(dir.filePath(QStringLiteral("Big.jpg")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.close();
        // A QPointer turns null if the viewer is deleted, so the checks do not touch a dead
        // window.
        QPointer<PictureViewer> v = PictureViewer::open(st, quietHooks());
        QVERIFY(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->isVisible(), 20000);
        // A window manager frames the window a moment after it is shown: the
        // outer size still holds then, with the frame counted once.
        QTest::qWait(500);
        QCOMPARE(v->frameGeometry().width(), 1728);
        // The frame is inside the 1728 outer width, so the client is narrower where there is one.
        // The 2:1 shape must hold for the client, not for the outer size.
        QCOMPARE(v->width(), 2 * v->height());
        QCOMPARE(v->picture()->geometry(), QRect(QPoint(0, 0), v->size()));
        QCOMPARE(v->windowTitle(), QStringLiteral("Talvo    N0CALL <b>x</b>"));
        QVERIFY(v->windowFlags() & Qt::WindowStaysOnTopHint);
        // a close button and neither minimise nor maximise
        QVERIFY(!(v->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(v->windowFlags() & Qt::WindowCloseButtonHint);

        // The point under the pointer stays under it while zooming in.
        v->AniPicture_MouseMove(Qt::NoButton, QPointF(200, 100));
        v->MouseHelper_MouseWheel(120);
        QCOMPARE(v->windowTitle(), QStringLiteral("%1 x %2").arg(v->width()).arg(v->height()));
        const QRect z = v->picture()->geometry();
        QVERIFY(z.width() > v->width() * 1.1);
        // The point at 200 / width of the picture must still lie at x 200. With a client 1728 wide
        // and a picture 1909 wide, that puts the left edge at 200 - 221 = -21. One pixel is
        // allowed for rounding to whole pixels.
        QVERIFY(qAbs(z.x() + 200.0 / v->width() * z.width() - 200) <= 1);
        QVERIFY(qAbs(z.y() + 100.0 / v->height() * z.height() - 100) <= 1);
        // Dragging with the left button pans it, without opening a gap.
        v->AniPicture_MouseDown(QPointF(300, 300));
        v->AniPicture_MouseMove(Qt::LeftButton, QPointF(900, 300));
        // The drag of 600 to the right is far more than the picture overhangs on the left, so it
        // stops at the edge.
        QCOMPARE(v->picture()->x(), 0);

        v->close();
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Big.jpg"))));
    }

    void opensAPng()
    {
        AppState st;
        prepare(st, picture(QStringLiteral("tall.png"), QSize(600, 800), "PNG"));
        QPointer<PictureViewer> v = PictureViewer::open(st, quietHooks());
        QVERIFY(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->isVisible(), 20000);
        // A 3:4 picture is limited by height, 90% of 1080. The frame size below stays at the
        // file's own 600 pixels, whatever the window's size.
        QCOMPARE(v->frameGeometry().height(), 972);
        QCOMPARE(v->picture()->FrameWidth(0), 600);
        v->close();
    }

    void unreadableFileGivesTheNotFoundBox()
    {
        AppState st;
        const QString bad = dir.filePath(QStringLiteral("corrupt.jpg"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture at all");
        f.close();
        prepare(st, bad);
        QStringList shown;
        // Collects the message in place of a real box, which would wait for a user.
        st.showInfoBox = [&](const QString &p) { shown << p; };
        // An earlier conversion's result must not be shown for this file.
        picture(QStringLiteral("Temp.jpg"), QSize(10, 10), "JPG");
        ViewerHooks hooks = quietHooks();
        // The lambda captures nothing: a coroutine's frame keeps copies of its parameters but not
        // of the lambda's captures.
        hooks.convertStep = [](QString, QString) -> flow::Task<bool> { co_return false; };
        QPointer<PictureViewer> v = PictureViewer::open(st, hooks);
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringList{QStringLiteral("404 error\r\nImage not found\r\n")}, 20000);
        // The viewer may already be deleted here, or still exist without having been shown.
        QVERIFY(!v || !v->isVisible());
        // Waits until the viewer is gone, as the message callback refers to locals of this test.
        QTRY_VERIFY(!PictureViewer::current());
    }

    void convertedPictureIsShown()
    {
        AppState st;
        const QString odd = dir.filePath(QStringLiteral("picture.jp2"));
        QFile f(odd);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("unreadable here");
        f.close();
        prepare(st, odd);
        ViewerHooks hooks = quietHooks();
        // Writes a real JPEG to the target path it is given. The viewer must load that result, so
        // the 300 checked below can come from nowhere but the conversion.
        hooks.convertStep = [](QString, QString target) -> flow::Task<bool> {
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(Qt::red);
            co_return img.save(target, "JPG");
        };
        QPointer<PictureViewer> v = PictureViewer::open(st, hooks);
        QVERIFY(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->isVisible(), 20000);
        QCOMPARE(v->picture()->FrameWidth(0), 300);
        bool restored = false;
        ViewerHooks again = quietHooks();
        again.restoreDropTarget = [&] { restored = true; };
        st.SelectedFile = picture(QStringLiteral("again.jpg"), QSize(100, 100), "JPG");
        // The pointer now follows the new viewer, so the checks below no longer concern the
        // replaced one.
        v = PictureViewer::open(st, again); // replaces the open viewer
        QVERIFY(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->isVisible(), 20000);
        QTest::mouseDClick(v->picture(), Qt::LeftButton);
        // The callback must have run by the time the double click returns, while the viewer itself
        // may go a little later, hence the waiting check that follows.
        QVERIFY(restored);
        QTRY_VERIFY(!PictureViewer::current());
    }
};

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
