/*
 * Tests the label and tool tip helpers: text from outside is shown literally, never as markup, and
 * mouse actions on a label arrive as its own signals.
 */
#include "widgets/unicontrols.h"

#include <QSignalSpy>
#include <QTest>

class TestUniControls : public QObject {
    Q_OBJECT
private slots:
    void outsideTextStaysPlain()
    {
        const QString call = QStringLiteral("<b>DL1ABC</b> &amp; <img src=x>");
        UniLabel label(call);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        label.setText(call);
        QCOMPARE(label.text(), call);
        // The markup characters are escaped, so tags show up as typed. Empty input stays empty
        // instead of gaining a wrapper.
        const QString tip = plainToolTip(call);
        QVERIFY(!tip.contains(QStringLiteral("<b>")));
        QVERIFY(tip.contains(QStringLiteral("&lt;b&gt;DL1ABC")));
        QCOMPARE(plainToolTip(QString()), QString());
    }

    void labelEvents()
    {
        QWidget host;
        // The label is declared after its parent, so it is destroyed first and the host does not
        // delete a stack object.
        UniLabel label(QStringLiteral("row"), &host);
        label.setGeometry(0, 0, 100, 20);
        host.show();
        QSignalSpy click(&label, &UniLabel::Click);
        QSignalSpy down(&label, &UniLabel::MouseDown);
        QSignalSpy dbl(&label, &UniLabel::DblClick);
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(down.size(), 1);
        QCOMPARE(down.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(click.size(), 1);
        QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dbl.size(), 1);
        // A disabled label takes no mouse events.
        const auto clicks = click.size();
        label.setEnabled(false);
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(click.size(), clicks);
    }
};

QTEST_MAIN(TestUniControls)
#include "test_unicontrols.moc"
