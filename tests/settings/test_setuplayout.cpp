// The settings window's geometry at the GUI scales, in pixels.
#include "settings/setuplayout.h"

#include <QtTest>

using namespace setuplayout;

// Compares the rectangles and font sizes computed by LayoutSetup and mugShotRect with fixed pixel
// values at scales 1, 1.5 and 2. No window is created: size, scale and drop-down height go in as
// plain numbers. Most rectangles go through near, while QCOMPARE is used where the exact pixel
// matters.
class TestSetupLayout : public QObject {
    Q_OBJECT

    static void near(const QRect &got, const QRect &want)
    {
        // Each of the four values may be off by one pixel, so a width of 106 doubled to 212 still
        // matches 211.
        const bool ok = qAbs(got.x() - want.x()) <= 1 && qAbs(got.y() - want.y()) <= 1 &&
                        qAbs(got.width() - want.width()) <= 1 && qAbs(got.height() - want.height()) <= 1;
        // QFAIL returns only from this helper, so the calling test runs on; the message names both
        // rectangles because the reported line is this one.
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("got %1,%2 %3x%4, want %5,%6 %7x%8")
                                 .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())
                                 .arg(want.x()).arg(want.y()).arg(want.width()).arg(want.height())));
    }

private Q_SLOTS:
    void scaleOne()
    {
        const Layout l = LayoutSetup(QSize(995, 600), 1.0f, 22);
        near(l["picCloseMe"].rect, QRect(433, 543, 106, 28));
        near(l["frFreq"].rect, QRect(320, 8, 314, 169));
        near(l["frColor"].rect, QRect(644, 8, 339, 209));
        QCOMPARE(l["lstFreq"].container, QStringLiteral("frFreq"));
        // The position is relative to the container frFreq, not to the window.
        near(l["lstFreq"].rect, QRect(8, 24, 87, 130));
        for (const char *t : {"lblFreq", "lblTxServer", "lblDigiSites", "lblColors", "lblSound", "lblSaveRx",
                              "lblSpeech"})
            QCOMPARE(l[QLatin1String(t)].rect.topLeft(), QPoint(10, 0));
        QCOMPARE(l.cboIn, QRect(24, 203, 265, 25));
        QCOMPARE(l.cboOut.topLeft(), QPoint(24, 250));
        // Heights taken from the drop-down list's own height.
        QCOMPARE(l["txtCall"].rect.height(), 22);
        QCOMPARE(l["ckSaveRx"].rect.height(), 22);
        QVERIFY(l["cboGuiSize"].keepHeight);
    }

    void scaleTwo()
    {
        // The drop-down height is an input of its own and is not scaled from the 22 used at scale
        // 1.
        const Layout l = LayoutSetup(QSize(1990, 1200), 2.0f, 40);
        near(l["picCloseMe"].rect, QRect(866, 1086, 211, 56));
        near(l["lstFreq"].rect, QRect(16, 48, 174, 260));
        // the speech frame's contents grow with the frame
        QCOMPARE(l["ckOnOff"].rect, QRect(32, 48, 194, 34));
        QCOMPARE(l["ckOnOff"].fontPoints, 19.5);
        QCOMPARE(l["lblFreq"].rect.topLeft(), QPoint(10, 0));
        // These three keep a small font at scale 2, while the captions in the next loop get 20.
        for (const char *n : {"lblLatLon", "lblLat", "lblLon"})
            QCOMPARE(l[QLatin1String(n)].fontPoints, 8.25);
        for (const char *n : {"lblGuiSize", "txtCall", "lstFreq", "lblFreq", "picCloseMe", "ckSaveRx"})
            QCOMPARE(l[QLatin1String(n)].fontPoints, 20.0);
        QCOMPARE(l["sliTxMod"].fontPoints, 0.0);
        // The same scale twice gives the same layout.
        QCOMPARE(LayoutSetup(QSize(1990, 1200), 2.0f, 40).places.value("frSaveRx").rect, l["frSaveRx"].rect);
    }

    void deviceListsHalfToEven()
    {
        const Layout l = LayoutSetup(QSize(1493, 900), 1.5f, 30);
        // Ties go to even: 203 x 1.5 = 304.5 gives 304, but 265 x 1.5 = 397.5 gives 398. near
        // would hide a wrong pixel here.
        QCOMPARE(l.cboIn, QRect(36, 304, 398, 38));
        QCOMPARE(l.cboOut, QRect(36, 375, 398, 38));
    }

    void mugShotFit()
    {
        const QSize c(995, 600);
        // The picture keeps its ratio within about 211 x 150: height limits this one to 200 x 150,
        // width limits 800 x 400 to 211 x 106.
        near(mugShotRect(640, 480, c, 1.0f), QRect(21, 395, 200, 150));
        near(mugShotRect(800, 400, c, 1.0f), QRect(21, 395, 211, 106));
        near(mugShotRect(300, 600, c, 1.0f), QRect(21, 395, 75, 150));
        near(mugShotRect(640, 480, QSize(1990, 1200), 2.0f), QRect(42, 790, 400, 300));
        // A picture without width or height has no ratio, so the result is empty.
        QVERIFY(mugShotRect(0, 480, c, 1.0f).isEmpty());
        QVERIFY(mugShotRect(640, 0, c, 1.0f).isEmpty());
    }
};

// Only value types such as QRect are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestSetupLayout)
#include "test_setuplayout.moc"
