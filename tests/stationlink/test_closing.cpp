// Closing the main window while the current item's upload runs on a slow
// line: the close cancels the upload, the window's loop is free again within
// moments, and the server keeps the item it held (the new bytes lay under a
// temporary name that never replaced it).
#include "mainwindow/controlcolumn.h"
#include "mainwindow/mainwindow.h"
#include "services/appstate.h"
#include "stationlink/stationlink.h"
#include "widgets/unicontrols.h"
#include "linktest.h"
#include "stationfixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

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
        srv.writeFile(QStringLiteral("Talvo/image1"), "the item sent before");
        Station a(srv, {"QQ9QQ", "Jan Doe", "14.230", "", {}, {}, {}}, nullptr);
        a.w->signOffMs = 0;   // the sign-off's own pause is not the upload's
        a.w->show();
        TxFrame *tx = a.w->panes().txFrame;
        const QByteArray pic = noisePicture(640, 480, 3);
        QVERIFY2(pic.size() > 200000, qPrintable(QString::number(pic.size())));
        const QString file = a.dir.filePath(QStringLiteral("noise.jpg"));
        QVERIFY(writeBytes(file, pic));
        a.link->openPictureDialog = [&] { return file; };

        QElapsedTimer sinceClose;
        bool closed = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (sinceClose.isValid() || !a.state.uploadRunning() || tx->lblTxProg->width() <= 0)
                return;
            sinceClose.start();
            closed = a.w->close();
        });
        watch.start(20);
        tx->loadPicButton.cmd->click();   // returns once the upload ended
        const qint64 ms = sinceClose.isValid() ? sinceClose.elapsed() : -1;
        watch.stop();
        QVERIFY2(sinceClose.isValid(), "the upload was never seen running");
        QVERIFY(closed);
        QVERIFY2(ms < 2500, qPrintable(QStringLiteral("the window's loop waited %1 ms after the close").arg(ms)));
        QVERIFY(!a.state.uploadRunning());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("the item sent before"));
        // No failure box holds the program's end.
        QVERIFY(a.w->timedBoxesShown.isEmpty());
    }
};

QTEST_MAIN(TestClosing)
#include "test_closing.moc"
