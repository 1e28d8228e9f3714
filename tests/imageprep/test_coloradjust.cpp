// Colour adjustment: the neutral call, each stage's effect on known pixels,
// and values outside their ranges falling back to neutral.
#include "imageprep/coloradjust.h"

#include <QtTest>

using namespace imageprep;

namespace {
QImage gradient()
{
    // Red grows with x and green with y, so every pixel differs from its neighbours. Blue mixes
    // both and wraps at the far corner: 15 x 7 + 15 x 11 = 270 gives 14.
    QImage img(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixel(x, y, qRgb(x * 16, y * 16, (x * 7 + y * 11) % 256));
    return img;
}
QImage filled(QRgb c)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(c);
    return img;
}
// One gamma value serves all three channels. Its default 0 lies below the accepted range and so
// acts as neutral, which lets the other tests leave gamma out.
QImage adjust(const QImage &p, int contrast, int brightness, int colorful, int tint, int gamma = 0)
{
    return AdjustPictureColors(p, 0, 0, gamma, gamma, gamma, 0, 0, contrast, brightness, colorful, tint);
}
// Stops at the first pixel that fails. An image without pixels gives true.
bool allPixels(const QImage &img, const std::function<bool(QRgb)> &f)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!f(img.pixel(x, y)))
                return false;
    return true;
}
} // namespace

class TestColorAdjust : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clampOrKeep()
    {
        // The arguments are value, lowest, fallback, highest. Both limits belong to the range, and
        // a value outside gets the fallback, not the nearest limit: 101 gives 7, not 100.
        QCOMPARE(ClampOrKeep(-100, -100, 7, 100), -100);
        QCOMPARE(ClampOrKeep(100, -100, 7, 100), 100);
        QCOMPARE(ClampOrKeep(101, -100, 7, 100), 7);
        QCOMPARE(ClampOrKeep(-101, -100, 7, 100), 7);
    }

    void editorsNeutralCallKeepsEveryPixel()
    {
        const QImage src = gradient();
        QCOMPARE(adjust(src, 0, 0, 0, 0), src);
    }

    void knownResults_data()
    {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("tint");
        QTest::addColumn<QRgb>("out");
        // Contrast scales the distance from 128. At -100 the factor is 0, so the three channels
        // land on 128 whatever they were.
        QTest::newRow("contrast -100") << qRgb(10, 200, 90) << -100 << 0 << 0 << qRgb(128, 128, 128);
        QTest::newRow("brightness +100 on black") << qRgb(0, 0, 0) << 0 << 100 << 0 << qRgb(128, 128, 128);
        // Brightness +100 adds 128: 250 and 200 pass 255 and stop there, while 10 becomes 138.
        QTest::newRow("brightness clamps") << qRgb(250, 10, 200) << 0 << 100 << 0 << qRgb(255, 138, 255);
        // Full tint moves red and green by 50 in opposite directions and leaves blue alone.
        QTest::newRow("tint +100") << qRgb(100, 100, 100) << 0 << 0 << 100 << qRgb(150, 50, 100);
        QTest::newRow("tint -100") << qRgb(100, 100, 100) << 0 << 0 << -100 << qRgb(50, 150, 100);
        // The factor is 2: 100 gives 128 - 56 = 72, 150 gives 128 + 44 = 172, and 0 gives -128,
        // which stops at 0.
        QTest::newRow("contrast +100 doubles the distance") << qRgb(100, 150, 0) << 100 << 0 << 0
                                                           << qRgb(72, 172, 0);
        QTest::newRow("contrast 101 is kept neutral") << qRgb(10, 200, 90) << 101 << 0 << 0 << qRgb(10, 200, 90);
        QTest::newRow("brightness -101 is kept neutral") << qRgb(10, 200, 90) << 0 << -101 << 0 << qRgb(10, 200, 90);
    }
    void knownResults()
    {
        QFETCH(QRgb, in);
        QFETCH(int, contrast);
        QFETCH(int, brightness);
        QFETCH(int, tint);
        QFETCH(QRgb, out);
        const QImage r = adjust(filled(in), contrast, brightness, 0, tint);
        // The mask drops the alpha byte, so only the colour is compared.
        QVERIFY(allPixels(r, [&](QRgb p) { return (p & 0xffffff) == (out & 0xffffff); }));
    }

    void colourfulnessMinus100GivesGrey()
    {
        const QImage r = adjust(gradient(), 0, 0, -100, 0);
        QVERIFY(allPixels(r, [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); }));
        // The grey is the luma: (255, 0, 0) gives 0.299 x 255 = 76.2.
        QCOMPARE(qRed(adjust(filled(qRgb(255, 0, 0)), 0, 0, -100, 0).pixel(0, 0)), 76);
    }

    void gammaRange()
    {
        // 65000 raises to 10000/65000 and brightens the middle; 65001 is out of
        // range and neutral.
        const QImage mid = filled(qRgb(64, 64, 64));
        // Worked out on a 0..1 scale, (64 / 255) to the power 0.154 is about 0.81, or 206 of 255,
        // well above the bound of 150.
        QVERIFY(qRed(adjust(mid, 0, 0, 0, 0, 65000).pixel(0, 0)) > 150);
        QCOMPARE(adjust(mid, 0, 0, 0, 0, 65001), mid);
        QCOMPARE(adjust(mid, 0, 0, 0, 0, 2499), mid);
    }

    void referenceBlackAndWhiteStretch()
    {
        // Black 2000 and white 8000 map 51..204 onto 0..255.
        const QImage r = AdjustPictureColors(filled(qRgb(51, 204, 127)), 0, 0, 0, 0, 0, 2000, 8000, 0, 0, 0, 0);
        // The middle channel checks the slope between the ends: (127 - 51) x 255 / 153 = 126.7,
        // rounded to 127.
        QCOMPARE(r.pixel(0, 0) & 0xffffff, qRgb(0, 255, 127) & 0xffffff);
    }

    void alphaKeptAndNullPicture()
    {
        // This needs a format with an alpha channel; the RGB32 helpers above could not show a lost
        // alpha.
        QImage a(2, 2, QImage::Format_ARGB32);
        a.fill(qRgba(100, 100, 100, 77));
        QCOMPARE(qAlpha(adjust(a, 0, 50, 0, 0).pixel(1, 1)), 77);
        QVERIFY(adjust(QImage(), 0, 50, 0, 0).isNull());
    }
};

QTEST_GUILESS_MAIN(TestColorAdjust)
#include "test_coloradjust.moc"
