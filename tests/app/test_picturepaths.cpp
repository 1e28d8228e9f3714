// Every path that shows, edits or hands over a picture decodes it through the
// picture service, off the window's thread: a JPEG that repeats its last scan
// a thousand times is refused on each of them within a second while the
// window's event loop keeps turning (a 10 ms timer never waits a second).
//
// Two bombs: the plain scan-repeat, and the same with one stray 0x00 byte
// between two marker segments before the first scan (the decoder skips it
// with a warning; a marker walk that stops there counts no scans). A small
// probe tells first whether the decoder counts the scans itself; where it
// does not, the stray-byte rows fail.
//
// Animations on the paths that play them (a received item, the last RX
// picture, a Tx drop, a board of 30 tiles): a GIF whose logical screen is
// 8191 x 8191 with 1 x 1 frames plays while the event loop keeps turning
// and the process stays small; one of 1,001 frames shows its first.
//
// Also: the overlay editor's received picture is the whole picture, the same
// after a reception and after a restart.
#include "services/flowwait.h"
#include "picturepaths.h"
#include "digisites/boardlogic.h"
#include "digisites/tilegrid.h"
#include "imageprep/overlayeditor.h"
#include "services/gifdecode.h"
#include "services/picturedecode.h"
#include "stationlink/receiver.h"
#include "testpictures.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace picturepaths;

namespace {

QByteArray bombBytes(bool stray)
{
    static const QByteArray plain = testpictures::scanRepeatingJpeg(3000, 2000, 1000);
    return stray ? withStrayByte(plain) : plain;
}

// Whether the decoder counts the scans itself: a small stray-byte file of
// more scans than the limit is refused (decoded in milliseconds otherwise).
bool decoderCountsScans()
{
    PictureRequest probe;
    probe.bytes = withStrayByte(testpictures::scanRepeatingJpeg(64, 48, 200));
    return DecodePicture(probe).fault == PictureFault::TooManyScans;
}

// A board of 30 tiles, each showing `file` as a tile file of its own.
struct Board {
    QWidget widget;
    digisites::TileGrid grid{&widget, digisites::kBoardHeight, digisites::kBoardTop};
    Board()
    {
        widget.resize(1030, 828);
        widget.show();
        grid.layout();
    }
    void showAll(const QString &folder, const QByteArray &bytes)
    {
        for (int k = 1; k <= digisites::kTiles; ++k) {
            const QString tileFile = folder + QStringLiteral("/image%1").arg(k);
            writeFile(tileFile, bytes);
            grid.showArrived(k, tileFile);
        }
    }
    bool allShown() const
    {
        if (grid.decodesPending() > 0)
            return false;
        for (int k = 1; k <= digisites::kTiles; ++k)
            if (!grid.tile(k).ani->isVisible() || grid.tile(k).ani->shownFrame().isNull())
                return false;
        return true;
    }
};

} // namespace

class TestPicturePaths : public QObject {
    Q_OBJECT

    bool m_counts = false;

private Q_SLOTS:
    void initTestCase() { m_counts = decoderCountsScans(); }

    void bombRefusedOnEveryPath_data()
    {
        QTest::addColumn<bool>("stray");
        QTest::addColumn<QString>("path");
        Station probe;
        const auto paths = picturePaths(probe, QString(), QByteArray());
        for (bool stray : {false, true})
            for (const PathCase &p : paths)
                QTest::addRow("%s, %s", p.name, stray ? "stray byte" : "scan repeat") << stray << QString::fromLatin1(p.name);
    }

    void bombRefusedOnEveryPath()
    {
        QFETCH(bool, stray);
        QFETCH(QString, path);
        // Fails at once rather than reading the bomb for minutes.
        QVERIFY2(!stray || m_counts, "the decoder does not count the scans of a file with a stray byte");
        const QByteArray bomb = bombBytes(stray);
        Station st;
        const QString bombFile = st.data(QStringLiteral("bomb.jpg"));
        writeFile(bombFile, bomb);
        std::vector<PathCase> paths = picturePaths(st, bombFile, bomb);
        const auto it = std::find_if(paths.begin(), paths.end(), [&](const PathCase &p) { return path == QLatin1String(p.name); });
        QVERIFY(it != paths.end());
        it->prepare();
        QCoreApplication::processEvents();

        StallMeter meter;
        QElapsedTimer took;
        took.start();
        it->run();
        const qint64 ms = took.elapsed();
        const qint64 stall = meter.longestMs();
        // Wide margins: refused within seconds where the decoder reads the
        // bomb for minutes; the loop turned at least every two seconds
        // meanwhile, whatever the machine's load.
        QVERIFY2(ms < 5000, qPrintable(QStringLiteral("%1 ms to refuse").arg(ms)));
        QVERIFY2(stall < 2000, qPrintable(QStringLiteral("the event loop stalled %1 ms").arg(stall)));
        QVERIFY2(!it->shown(), "the bomb was shown");
    }

    void animationOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("gif");
        QTest::addColumn<bool>("plays");
        // 1,000 frames of one pixel each on a screen of 8191 x 8191 (23 KB);
        // 1,001 frames of 64 x 48, one more than an animation may have.
        const QByteArray screen = testpictures::walkingGif(QSize(8191, 8191), 1000, QSize(1, 1), 2);
        const QByteArray long1001 = testpictures::walkingGif(QSize(640, 480), 1001, QSize(64, 48), 4);
        for (const char *path : {"received item", "last RX picture", "Tx drop", "board of 30 tiles"}) {
            QTest::addRow("%s, 8191 x 8191 screen", path) << QString::fromLatin1(path) << screen << true;
            QTest::addRow("%s, 1001 frames", path) << QString::fromLatin1(path) << long1001 << false;
        }
    }

    // The window's thread only paints frames composed on the picture
    // threads at the size shown: it composes none itself and never waits
    // long, the process stays under 300 MB, and an animation past the frame
    // limit shows its first.
    void animationOnEveryPath()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, gif);
        QFETCH(bool, plays);
        Station st;
        const QString file = st.data(QStringLiteral("anim.gif"));
        const QString image1 = st.data(QStringLiteral("Last30Rx/image1"));
        writeFile(file, gif);
        writeFile(image1, gif);
        std::unique_ptr<Board> board;
        AniPicture *control = nullptr;
        std::function<void()> run;
        if (path == QLatin1String("received item")) {
            control = st.w->panes().rx->animation();
            run = [&] {
                flow::WaitFor(static_cast<stationlink::ReceptionView &>(*st.link).showItem(image1, QStringLiteral("gif")));
            };
        } else if (path == QLatin1String("last RX picture")) {
            control = st.w->panes().rx->animation();
            run = [&] { st.link->loadLastRx(); };
        } else if (path == QLatin1String("Tx drop")) {
            control = st.w->panes().tx->animation();
            run = [&] { st.link->DragDrop(file); };
        } else {
            board = std::make_unique<Board>();
            run = [&] { board->showAll(st.data(QStringLiteral("board")), gif); };
        }
        st.w->show();
        QCoreApplication::processEvents();
        resetPeakMemory();

        const GifComposeTally composedBefore = GifFramesComposed();
        StallMeter meter;
        run();
        if (board)
            QVERIFY(QTest::qWaitFor([&] { return board->allShown(); }, 60000));
        else   // its first frame comes composed from a picture thread
            QTRY_VERIFY_WITH_TIMEOUT(control && !control->shownFrame().isNull(), 30000);
        // Frames go by: one loop of the 8191 screen's animation at least.
        QTest::qWait(2500);
        const qint64 stall = meter.longestMs();
        const double peak = peakMemoryMB();
        const GifComposeTally composedAfter = GifFramesComposed();
        qInfo("longest stall %lld ms, peak %.0f MB", stall, peak);
        QVERIFY(composedAfter.frames > composedBefore.frames);
        QVERIFY2(composedAfter.onWindowThread == composedBefore.onWindowThread,
                 qPrintable(QStringLiteral("%1 of %2 frames composed on the window's thread")
                                .arg(composedAfter.onWindowThread - composedBefore.onWindowThread)
                                .arg(composedAfter.frames - composedBefore.frames)));
        // The stall's figures are the paths benchmark's; here only a window
        // held for the seconds a large frame takes to compose fails.
        QVERIFY2(stall < 2000, qPrintable(QStringLiteral("the event loop stalled %1 ms").arg(stall)));
        QVERIFY2(peak < 300, qPrintable(QStringLiteral("the process took %1 MB").arg(peak)));

        AniPicture *shown = board ? board->grid.tile(1).ani : control;
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->animates(), plays);
        // The picture's own size is its screen; what is painted is no
        // larger than the control.
        QCOMPARE(QSize(shown->FrameWidth(), shown->FrameHeight()), plays ? QSize(8191, 8191) : QSize(640, 480));
        QVERIFY(shown->shownFrame().width() <= qMax(shown->width() * 2, 1920));
    }

    // The overlay editor's received picture is the whole received picture,
    // from its file: the same after a reception and after a restart, though
    // the RX pane keeps only a copy fitted to its box.
    void overlaySourceIsTheWholeReceivedPicture()
    {
        QTemporaryDir data;
        const QByteArray photo = testpictures::cameraJpeg(4000, 3000, 80);
        const QString tx = data.filePath(QStringLiteral("tx.jpg"));
        writeFile(tx, testpictures::cameraJpeg(640, 480, 80));
        // The received picture as the editor's overlay 0 takes it, once the
        // editor shows its picture and the received one has been read.
        auto overlaySource = [&](Station &st) {
            st.state.SelectedFile = tx;
            st.prep->showOverlayEditor(tx);
            imageprep::Form3 *editor = st.prep->overlayEditor();
            if (!editor || !QTest::qWaitFor([editor] { return !editor->basePicture().isNull(); }, 30000))
                return QSize();
            editor->AddLastRxOverlay();
            (void)QTest::qWaitFor([editor] { return !editor->overlaySource(0).isNull(); }, 30000);
            const QSize size = editor->overlaySource(0).size();
            editor->close();
            return size;
        };
        {
            Station st(data.path());
            const QString image1 = st.data(QStringLiteral("Last30Rx/image1"));
            writeFile(image1, photo);
            // A reception shows the item in the pane, fitted to its box.
            flow::WaitFor(static_cast<stationlink::ReceptionView &>(*st.link).showItem(image1, QStringLiteral("jpg")));
            QVERIFY(!st.w->panes().rx->lastPicture().isNull());
            QVERIFY(st.w->panes().rx->lastPicture().width() < 4000);
            QCOMPARE(overlaySource(st), QSize(4000, 3000));
        }
        Station restarted(data.path());
        restarted.link->loadLastRx();
        QTRY_VERIFY_WITH_TIMEOUT(!restarted.w->panes().rx->lastPicture().isNull(), 30000);
        QVERIFY(restarted.w->panes().rx->lastPicture().width() < 4000);
        QCOMPARE(overlaySource(restarted), QSize(4000, 3000));
    }
};

QTEST_MAIN(TestPicturePaths)
#include "test_picturepaths.moc"
