// The spectrum view: scale arithmetic (tone, dial frequency, lower-sideband
// mirror) and a real waterfall fed by a modem hearing a tone.

#include "modem/air.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "modem/viewscale.h"

#include <QSignalSpy>
#include <QtTest>

class TestModemView : public QObject {
    Q_OBJECT
private slots:
    void scale_data();
    void scale();
    void waterfallShowsTone_data();
    void waterfallShowsTone();
};

void TestModemView::scale_data()
{
    QTest::addColumn<double>("tone");
    QTest::addColumn<qlonglong>("rf");
    QTest::addColumn<bool>("lsb");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("fraction");
    QTest::newRow("tone scale") << 1500.0 << 0LL << false << "1500" << 0.5;
    QTest::newRow("tone scale ignores sideband") << 500.0 << 0LL << true << "500" << 500.0 / 3000;
    QTest::newRow("upper sideband 14.233") << 1500.0 << 14233000LL << false << "14234.5" << 0.5;
    QTest::newRow("lower sideband 7.171, mirrored") << 500.0 << 7171000LL << true << "7170.5"
                                                     << 1.0 - 500.0 / 3000;
}

void TestModemView::scale()
{
    QFETCH(double, tone);
    QFETCH(qlonglong, rf);
    QFETCH(bool, lsb);
    QFETCH(QString, label);
    QFETCH(double, fraction);
    QCOMPARE(viewscale::label(tone, rf, lsb), label);
    QVERIFY(std::fabs(viewscale::fractionOf(tone, rf, lsb) - fraction) < 1e-9);
    QVERIFY(std::fabs(viewscale::toneAt(fraction, rf, lsb) - tone) < 1e-6);
}

void TestModemView::waterfallShowsTone_data()
{
    QTest::addColumn<int>("rf");
    QTest::addColumn<bool>("lsb");
    QTest::addColumn<double>("expectedFraction");
    QTest::newRow("tone scale") << 0 << false << 1000.0 / 3000;
    QTest::newRow("dial scale, lower sideband") << 7171000 << true << 1.0 - 1000.0 / 3000;
}

void TestModemView::waterfallShowsTone()
{
    QFETCH(int, rf);
    QFETCH(bool, lsb);
    QFETCH(double, expectedFraction);
    ModemAir::Settings s;
    s.snrDb = 20;
    s.speed = 4;
    auto air = ModemAir::create(s);
    Modem tx(air), rx(air);
    ModemView view;
    view.resize(600, 160);
    view.setRfFrequency(rf);
    view.setLowerSideband(lsb);
    int handle = rx.DisplayHandle();
    connect(&rx, &Modem::DisplayUpdate, &view, [&] { view.DrawDisplay(handle); });
    connect(&rx, &Modem::LevelUpdate, &view, [&] { view.DrawLevel(handle); });
    tx.setTxCarrier(QStringLiteral("1000"));
    tx.SetTxState(4);
    QTest::qWait(1500);
    tx.SetTxState(0);
    const QImage img = view.grab().toImage();
    if (qEnvironmentVariableIsSet("TALVO_SHOT"))
        img.save(qEnvironmentVariable("TALVO_SHOT") + QTest::currentDataTag() + ".png");
    // The brightest column of the newest waterfall line is the tone's.
    const int y = 4;
    int best = 0, bestValue = -1;
    for (int x = 8; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        const int v = c.red() + c.green() + c.blue();
        if (v > bestValue) {
            bestValue = v;
            best = x;
        }
    }
    const double fraction = double(best - 7) / (img.width() - 7);
    QVERIFY2(std::fabs(fraction - expectedFraction) < 0.02, qPrintable(QString::number(fraction)));
    QVERIFY(bestValue > 300);
    // A click reports the tone under the pointer.
    QSignalSpy notify(&view, &ModemView::ViewNotify);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(best, 50));
    QCOMPARE(notify.count(), 1);
    QVERIFY(std::abs(notify.at(0).at(0).toInt() - 1000) < 40);
}

QTEST_MAIN(TestModemView)
#include "test_modemview.moc"
