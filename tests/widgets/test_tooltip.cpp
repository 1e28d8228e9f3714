/*
 * Tests the balloon's placement twice: tipRect as plain arithmetic on fixed numbers, then a real
 * Tooltip whose position must agree with tipRect for the text size it measured.
 */
#include "widgets/tooltip.h"

#include <QTest>

class TestTooltip : public QObject {
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("centered");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("balloon");
        // a text 100 x 19 px gives a 120 x 29 balloon
        QTest::newRow("centred") << 300 << 100 << true << 1.0 << QRect(240, 48, 120, 29);
        QTest::newRow("left edge at x") << 300 << 100 << false << 1.0 << QRect(300, 48, 120, 29);
        QTest::newRow("gui scale 2") << 300 << 100 << false << 2.0 << QRect(300, 26, 120, 29);
    }
    void placement()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, centered);
        QFETCH(double, scale);
        QTEST(tipRect(QSize(100, 19), x, y, centered, scale), "balloon");
    }

    void oneBalloonFollowsTheCalls()
    {
        QWidget host;
        host.setGeometry(100, 100, 400, 300);
        host.show();
        Tooltip tip;
        tip.Tip(&host, QStringLiteral("<i>DL1ABC</i>"), 200, 150, true);
        QVERIFY(tip.isVisible());
        QCOMPARE(tip.text(), QStringLiteral("<i>DL1ABC</i>"));
        QCOMPARE(tip.textRect().topLeft(), QPoint(10, 5));
        QCOMPARE(tip.width(), tip.textRect().width() + 20);
        // Text size depends on the installed font, so the expected place is computed from the
        // measured text. tipRect works in the host's coordinates, hence the mapping to the screen.
        const QRect expected = tipRect(tip.textRect().size(), 200, 150, true, 1.0);
        QCOMPARE(tip.pos(), host.mapToGlobal(expected.topLeft()));
        const int firstWidth = tip.width();
        // A second call without Unload must replace the text and measure the same balloon again.
        tip.Tip(&host, QStringLiteral("A much longer text for the same balloon"), 10, 20, false);
        QVERIFY(tip.width() > firstWidth);
        QCOMPARE(tip.pos().x(), host.mapToGlobal(QPoint(10, 0)).x());
        tip.Unload();
        QVERIFY(!tip.isVisible());
    }
};

QTEST_MAIN(TestTooltip)
#include "test_tooltip.moc"
