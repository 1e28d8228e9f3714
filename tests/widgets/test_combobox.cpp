/*
 * Pins down the drop-down list's layout, texts, row colours and pick signal in exact pixels and
 * strings. The first test follows one list through create, open, highlight, pick and reopen, each
 * step building on the state the last one left.
 */
#include "widgets/combobox.h"
#include "widgets/unicontrols.h"

#include <QSignalSpy>
#include <QTest>

class TestComboBox : public QObject {
    Q_OBJECT

    static QColor background(UniLabel *l) { return l->palette().color(QPalette::Window); }

private slots:
    void openPickAndHighlight()
    {
        QWidget host;
        host.resize(400, 300);
        frmComboBox list;
        const QStringList devices{QStringLiteral("Default device"), QStringLiteral("USB <Codec>"),
                                  QStringLiteral("\u00C9cho")};
        // The 2 is a zero-based row, so the third entry is shown at first. Then come left, top,
        // width and the height of one row.
        list.Create(devices, &host, 2, 24, 203, 265, 25);
        host.show();
        QCOMPARE(list.parentWidget(), &host);
        QCOMPARE(list.geometry(), QRect(24, 203, 265, 25));
        QCOMPARE(list.shownText(), QStringLiteral("\u00C9cho")); // no leading blank after Create
        QCOMPARE(list.arrowButton()->geometry(), QRect(265 - 25 + 2, 0, 27, 22));

        QTest::mouseClick(list.arrowButton(), Qt::LeftButton);
        QVERIFY(list.isOpen());
        // 25 for the closed control, 3 * 25 for the rows and 2 more. Row n starts at 26 + 25 * n,
        // so row 2 is at 76.
        QCOMPARE(list.height(), 102);
        QCOMPARE(list.row(0)->geometry(), QRect(1, 26, 263, 25));
        QCOMPARE(list.row(2)->y(), 76);
        QCOMPARE(list.row(1)->text(), QStringLiteral(" USB <Codec>"));
        // As plain text, "<Codec>" is shown and not read as a tag.
        QCOMPARE(list.row(1)->textFormat(), Qt::PlainText);

        list.lblCombo_MouseEnter(1);
        QCOMPARE(background(list.row(1)), QColor(51, 153, 255));
        QCOMPARE(background(list.row(0)), QColor(Qt::white));

        QSignalSpy selected(&list, &frmComboBox::Selected);
        QTest::mouseClick(list.row(0), Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 0); // the settings window takes index - 1: device -1
        QVERIFY(!list.isOpen());
        QCOMPARE(list.height(), 25);
        // After a pick the row's own text is shown, leading blank included.
        QCOMPARE(list.shownText(), QStringLiteral(" Default device"));

        // Opening again shows every row white until the pointer enters one.
        list.cmdArrow_Click();
        QCOMPARE(background(list.row(1)), QColor(Qt::white));
    }

    void singleItemAndBadDefault()
    {
        frmComboBox list;
        // Row 5 does not exist in a list of one: no text is shown, yet the list still opens.
        list.Create({QStringLiteral("Only")}, nullptr, 5, 0, 0, 200, 30);
        QCOMPARE(list.shownText(), QString());
        list.cmdArrow_Click();
        QCOMPARE(list.height(), 2 * 30 + 2);
    }
};

QTEST_MAIN(TestComboBox)
#include "test_combobox.moc"
