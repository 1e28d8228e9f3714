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
// Also: the overlay editor's received picture is the whole picture, the same
// after a reception and after a restart.
#include "picturepaths.h"
#include "imageprep/overlayeditor.h"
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
        // Wide margins: refused within a second where the decoder reads the
        // bomb for minutes; the loop turned at least every second meanwhile.
        QVERIFY2(ms < 5000, qPrintable(QStringLiteral("%1 ms to refuse").arg(ms)));
        QVERIFY2(stall < 1000, qPrintable(QStringLiteral("the event loop stalled %1 ms").arg(stall)));
        QVERIFY2(!it->shown(), "the bomb was shown");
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
        // The received picture as the editor's overlay 0 takes it.
        auto overlaySource = [&](Station &st) {
            st.state.SelectedFile = tx;
            st.prep->showOverlayEditor(tx);
            imageprep::Form3 *editor = st.prep->overlayEditor();
            if (!editor)
                return QSize();
            editor->AddLastRxOverlay();
            const QSize size = editor->overlaySource(0).size();
            editor->close();
            return size;
        };
        {
            Station st(data.path());
            const QString image1 = st.data(QStringLiteral("Last30Rx/image1"));
            writeFile(image1, photo);
            // A reception shows the item in the pane, fitted to its box.
            QString item = image1;
            static_cast<stationlink::ReceptionView &>(*st.link).showItem(&item, QStringLiteral("jpg"));
            QVERIFY(!st.w->panes().rx->lastPicture().isNull());
            QVERIFY(st.w->panes().rx->lastPicture().width() < 4000);
            QCOMPARE(overlaySource(st), QSize(4000, 3000));
        }
        Station restarted(data.path());
        restarted.link->loadLastRx();
        QVERIFY(!restarted.w->panes().rx->lastPicture().isNull());
        QVERIFY(restarted.w->panes().rx->lastPicture().width() < 4000);
        QCOMPARE(overlaySource(restarted), QSize(4000, 3000));
    }
};

QTEST_MAIN(TestPicturePaths)
#include "test_picturepaths.moc"
