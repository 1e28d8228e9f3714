// Closing the main window while the current item's upload runs on a slow
// line: the close cancels the upload at once and hands the window's loop
// back, the server keeps the item it held (the new bytes lay under a
// temporary name that never replaced it), and the sign-off then runs as a
// flow: it tells the Digi-Sites boards the station has stopped (the 2 px
// wide marker), removes the cut upload's part file and hides the window,
// without a timed box.
#include "mainwindow/controlcolumn.h"
#include "mainwindow/mainwindow.h"
#include "services/appstate.h"
#include "stationlink/stationlink.h"
#include "widgets/unicontrols.h"
#include "linktest.h"
#include "stationfixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QtTest>

namespace {
// The width of the change marker on the Digi-Sites server; 0 when there is none.
int markerWidth(const TestServers &srv)
{
    return QImage::fromData(srv.readFile(QStringLiteral("ds/checknew.jpg")), "JPEG").width();
}
} // namespace

class TestClosing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingDuringAnUpload()
    {
        TestServers srv;
        srv.setFtpSlow(30000, 0);   // the picture below takes many seconds
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        srv.makeDir(QStringLiteral("ds"));
        srv.writeFile(QStringLiteral("Talvo/image1"), "the item sent before");
        // Publishing to Digi-Sites is on: the start-up's marker says running.
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, QStringLiteral("ds"), {}}, nullptr);
        a.w->signOffMs = 0;   // the sign-off's own pause is not the upload's
        a.w->show();
        QVERIFY(flowsEnded());
        QCOMPARE(markerWidth(srv), 1);
        TxFrame *tx = a.w->panes().txFrame;
        const QByteArray pic = noisePicture(640, 480, 3);
        QVERIFY2(pic.size() > 200000, qPrintable(QString::number(pic.size())));
        const QString file = a.dir.filePath(QStringLiteral("noise.jpg"));
        QVERIFY(writeBytes(file, pic));
        a.link->openPictureDialog = [&] { return file; };

        QElapsedTimer sinceClose;
        qint64 closeMs = -1;
        bool closed = true;
        bool partWhileUploading = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (sinceClose.isValid() || !a.state.uploadRunning() || tx->lblTxProg->width() <= 0)
                return;
            partWhileUploading = srv.exists(QStringLiteral("Talvo/image1.part"));
            sinceClose.start();
            closed = a.w->close();
            closeMs = sinceClose.elapsed();
        });
        watch.start(20);
        tx->loadPicButton.cmd->click();
        QTRY_VERIFY2_WITH_TIMEOUT(sinceClose.isValid(), "the upload was never seen running", 60000);
        // The close returns at once: the window stays while it signs off.
        QVERIFY2(closeMs < 2500, qPrintable(QStringLiteral("the close took %1 ms").arg(closeMs)));
        QVERIFY(!closed);
        // The upload ends within moments of the close, not after its bytes.
        QTRY_VERIFY_WITH_TIMEOUT(!a.state.uploadRunning(), 60000);
        const qint64 ms = sinceClose.elapsed();
        QVERIFY2(ms < 2500, qPrintable(QStringLiteral("the upload ran %1 ms after the close").arg(ms)));
        watch.stop();
        QTRY_VERIFY_WITH_TIMEOUT(a.w->shutDownDone(), 60000);
        QVERIFY(!a.w->isVisible());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("the item sent before"));
        // The shut-down marker went after the cancel, though an upload was
        // running when the window closed, and the cut upload's part file is
        // gone.
        QCOMPARE(markerWidth(srv), 2);
        QVERIFY(partWhileUploading);
        QVERIFY(!srv.exists(QStringLiteral("Talvo/image1.part")));
        // No failure box holds the program's end.
        QVERIFY(flowsEnded());
        QVERIFY(a.w->timedBoxesShown.isEmpty());
    }
};

QTEST_MAIN(TestClosing)
#include "test_closing.moc"
