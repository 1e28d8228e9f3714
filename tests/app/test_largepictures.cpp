// Pictures larger than the picture threads' memory budget are shown on every
// path that fits them into a window: a progressive JPEG of 75 megapixels
// (its coefficients alone are beyond the budget) and a PNG of 60 megapixels
// (decoded whole before it is scaled). Such work runs alone, so a board of
// thirty of them shows them one after another and stays within memory.
// A picture beyond the pixel limits is refused with its name and why.
#include "services/flowwait.h"
#include "picturepaths.h"
#include "digisites/boardlogic.h"
#include "digisites/tilegrid.h"
#include "services/pictures.h"
#include "services/picturebudget.h"
#include "services/picturedecode.h"
#include "services/itemhistory.h"
#include "stationlink/receiver.h"
#include "testpictures.h"
#include "widgets/infobox.h"

#include <QtTest>

using namespace picturepaths;

namespace {

// The paths that show a picture fitted into a window.
const char *const kFittedPaths[] = {"received item", "last RX picture", "Tx drop", "Tx load button",
                                    "received gallery", "log preview", "hand-over", "CQ/73 gallery",
                                    "picture control"};

// The received item as a reception shows it in the RX pane.
PathCase receivedItem(Station &st, const QByteArray &bytes, stationlink::ShownItem *shown)
{
    const QString image1 = st.data(QStringLiteral("Last30Rx/image1"));
    RxPane *rx = st.w->panes().rx;
    return {"received item", [=] { writeFile(image1, bytes); },
            [&st, image1, shown] {
                *shown = flow::WaitFor(static_cast<stationlink::ReceptionView &>(*st.link).showItem(image1, QString()));
            },
            [rx] { return shownPicture(rx->picture()); }};
}

// What the main window's information box says now (empty when it is closed).
QString infoShown(Station &st)
{
    const UniMsgBox *box = st.w->infoBox();
    return box && box->isVisible() ? box->promptText() : QString();
}

PathCase findPath(Station &st, const QString &file, const QByteArray &bytes, const QString &name,
                  stationlink::ShownItem *shown)
{
    if (name == QLatin1String("received item"))
        return receivedItem(st, bytes, shown);
    for (PathCase &p : picturePaths(st, file, bytes))
        if (name == QLatin1String(p.name))
            return p;
    return {};
}

} // namespace

class TestLargePictures : public QObject {
    Q_OBJECT

    QTemporaryDir m_fixtures;
    QByteArray m_jpeg, m_png;

    QByteArray bytesOf(const QString &kind) const { return kind == QLatin1String("jpg") ? m_jpeg : m_png; }

private Q_SLOTS:
    void initTestCase()
    {
        // Made here, flat: small files, whatever their pixels.
        m_jpeg = testpictures::progressiveJpeg(10000, 7500);
        m_png = testpictures::flatPng(8944, 6708);
        QVERIFY(!m_jpeg.isEmpty() && !m_png.isEmpty());
        // Each alone needs more than the whole budget.
        QVERIFY(ReadJpegFacts(m_jpeg).coefficientBytes > kPictureMemoryBudget);
        QVERIFY(qint64(8944) * 6708 * 4 > kPictureMemoryBudget);
    }

    void shownOnEveryPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        for (const char *kind : {"jpg", "png"})
            for (const char *path : kFittedPaths)
                QTest::addRow("%s, %s", path, kind == QByteArray("jpg") ? "75 MP progressive JPEG" : "60 MP PNG")
                    << QString::fromLatin1(kind) << QString::fromLatin1(path);
    }

    void shownOnEveryPath()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        const QByteArray bytes = bytesOf(kind);
        Station st;
        const QString file = st.data(QStringLiteral("large.") + kind);
        writeFile(file, bytes);
        stationlink::ShownItem shown;
        PathCase p = findPath(st, file, bytes, path, &shown);
        QVERIFY(p.run);
        st.w->show();
        p.prepare();
        QCoreApplication::processEvents();
        p.run();
        QVERIFY2(QTest::qWaitFor(p.shown, 15000), qPrintable(infoShown(st)));
        // Nothing said about the picture (a Tx path's upload fails here, for
        // want of a server, in a box of its own).
        QVERIFY2(!infoShown(st).contains(QStringLiteral("large.")), qPrintable(infoShown(st)));
        if (path == QLatin1String("received item"))
            QCOMPARE(shown.size, kind == QLatin1String("jpg") ? QSize(10000, 7500) : QSize(8944, 6708));
    }

    // Beyond the pixel limits: each path names the picture and says why,
    // never the network or a server. A received picture is named by its
    // sender (its trailer's), in the RX pane as in the gallery, and the pane
    // keeps no caption of the picture before it.
    void refusalNamesThePicture()
    {
        const QByteArray huge = testpictures::jpegClaiming(20000, 15000);   // 300 megapixels
        const QByteArray received =
            huge + stationlink::TrailerLine(QStringLiteral("QQ9QQ"), QStringLiteral("S/N=12dB"),
                                            QStringLiteral("06/15/2024  3:45 pm"));
        const QString why = QStringLiteral(" is too large to be shown: 20000 x 15000 pixels.");
        const QString fromSender = QStringLiteral("The picture from QQ9QQ") + why;
        Station st;
        const QString file = st.data(QStringLiteral("huge.jpg"));
        writeFile(file, huge);
        st.w->show();
        stationlink::ShownItem shown;

        RxPane *rx = st.w->panes().rx;
        rx->setCaptions(QStringLiteral("de QA1ABC"), QStringLiteral("  1600 x 1200 pixels    310 KB"));
        PathCase item = findPath(st, file, received, QStringLiteral("received item"), &shown);
        item.prepare();
        item.run();
        QVERIFY(!shown.size.isValid());
        QCOMPARE(shown.refusal.fault, PictureFault::TooLarge);
        QCOMPARE(shown.refusal.size, QSize(20000, 15000));
        QVERIFY2(rx->refusalLabel()->isVisible(), "the RX pane tells nothing");
        QCOMPARE(rx->refusalLabel()->text(), fromSender);
        QCOMPARE(rx->senderLabel()->text(), QStringLiteral("de QQ9QQ"));
        QCOMPARE(rx->captionLabel()->text(), QString());

        // The same item at start-up: the same refusal, no caption.
        rx->setCaptions(QString(), QString());
        st.link->loadLastRx();
        QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 30000);
        QVERIFY(rx->refusalLabel()->isVisible());
        QCOMPARE(rx->refusalLabel()->text(), fromSender);
        QCOMPARE(rx->captionLabel()->text(), QString());

        // The Tx drop: told, and the item stays what it was.
        const QString earlier = st.state.txItemPath();
        PathCase drop = findPath(st, file, huge, QStringLiteral("Tx drop"), &shown);
        drop.prepare();
        drop.run();
        QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 30000);
        QCOMPARE(infoShown(st), QStringLiteral("huge.jpg") + why);
        QCOMPARE(st.state.txItemPath(), earlier);
        QVERIFY(!drop.shown());

        st.w->infoBox()->hide();
        PathCase log = findPath(st, file, huge, QStringLiteral("log preview"), &shown);
        log.prepare();
        log.run();
        QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 30000);
        QCOMPARE(infoShown(st), QStringLiteral("The picture from QQ9QQ") + why);

        PathCase gallery = findPath(st, file, received, QStringLiteral("received gallery"), &shown);
        gallery.prepare();
        gallery.run();
        QVERIFY(QTest::qWaitFor([&] { return st.pages->rx30() && st.pages->rx30()->slot(1).notice; }, 30000));
        const UniLabel *notice = st.pages->rx30()->slot(1).notice;
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), fromSender);
        QVERIFY(!gallery.shown());
    }

    // A progressive greyscale JPEG of 200 megapixels, within the pixel
    // limit (its coefficients 400 MB): dropped on the TX pane, it is shown
    // and nothing is said about it.
    void greyProgressiveDropShown()
    {
        const QByteArray grey = testpictures::greyProgressiveClaiming(14142, 14142);
        QVERIFY(!grey.isEmpty());
        Station st;
        const QString file = st.data(QStringLiteral("grey.jpg"));
        writeFile(file, grey);
        st.w->show();
        stationlink::ShownItem shown;
        PathCase drop = findPath(st, file, grey, QStringLiteral("Tx drop"), &shown);
        drop.prepare();
        drop.run();
        QVERIFY2(QTest::qWaitFor(drop.shown, 15000), qPrintable(QStringLiteral("not shown; said: ") + infoShown(st)));
        QVERIFY2(!infoShown(st).contains(QStringLiteral("grey.jpg")), qPrintable(infoShown(st)));
        QVERIFY(st.w->panes().tx->captionLabel()->text().contains(QStringLiteral("14142 x 14142")));
    }

    // Thirty board tiles of the 75-megapixel picture: each decode needs
    // more than the budget, so they run one at a time; all are shown, and the
    // process holds one picture's work at a time, not thirty.
    void boardOfThirty()
    {
        QTemporaryDir folder;
        QWidget widget;
        widget.resize(1030, 828);
        widget.show();
        digisites::TileGrid grid(&widget, digisites::kBoardHeight, digisites::kBoardTop);
        grid.layout();
        QCoreApplication::processEvents();
        ResetPictureMemoryPeak();
        resetPeakMemory();
        const double before = peakMemoryMB();
        for (int k = 1; k <= digisites::kTiles; ++k) {
            const QString tileFile = folder.filePath(QStringLiteral("image%1").arg(k));
            writeFile(tileFile, m_jpeg);
            grid.showArrived(k, tileFile);
        }
        QVERIFY(QTest::qWaitFor([&] { return grid.decodesPending() == 0; }, 300000));
        // Shown, not the not-found picture of a tile beyond the caps.
        for (int k = 1; k <= digisites::kTiles; ++k)
            QVERIFY2(grid.tile(k).frameTag.isEmpty() && !grid.tile(k).file.isEmpty() && grid.tile(k).image->hasPicture(),
                     qPrintable(QString::number(k)));
        const qint64 one = ReadJpegFacts(m_jpeg).coefficientBytes;
        QVERIFY2(PictureMemoryPeak() < 2 * one, qPrintable(QString::number(PictureMemoryPeak() >> 20)));
        const double grew = peakMemoryMB() - before;
        qInfo("the process grew by %.0f MB", grew);
        QVERIFY2(grew < 3 * (one >> 20), qPrintable(QString::number(grew)));
    }
};

QTEST_MAIN(TestLargePictures)
#include "test_largepictures.moc"
