#include "recordingowners.h"

#include "services/appstate.h"
#include "widgets/menulayout.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QLabel>
#include <QTest>

class TestPopupMenu : public QObject {
    Q_OBJECT

private:
    static int fixedWidth(const QString &s) { return 10 * int(s.size()); }

    void fillMenus(AppState &st)
    {
        for (int m = 1; m <= MenuCount; ++m) {
            QStringList items;
            for (int i = 0; i < 7; ++i)
                items << QStringLiteral("M%1 row %2").arg(m).arg(i);
            st.MenuItems[m] = items;
        }
    }

private slots:
    void markersShapeTheRows()
    {
        // rows: plain, arrow+separator, disabled with markers, hidden, plain
        const QStringList items{QStringLiteral("Open"), QStringLiteral("Rotate>="),
                                QStringLiteral("Save<=^"), QStringLiteral("A very long hidden^"),
                                QStringLiteral("Quit")};
        const MenuLayout m = layoutMenu(items, fixedWidth, 20);
        QCOMPARE(m.width, 19 * 10 + 50); // hidden item is the widest and still counts
        QCOMPARE(m.rows[1].shown, QStringLiteral("Rotate"));
        QVERIFY(m.rows[1].arrow && m.rows[1].separator);
        QCOMPARE(m.separatorTops, QVector<int>{23 + 20 + 2});
        QCOMPARE(m.rows[2].shown, QStringLiteral("Save<^")); // "<" stays, "=" goes
        QVERIFY(m.rows[2].disabled && !m.rows[2].hidden && !m.rows[2].separator);
        QVERIFY(m.rows[3].hidden);
        const QVector<int> tops{m.rows[0].top, m.rows[1].top, m.rows[2].top, m.rows[3].top, m.rows[4].top};
        QCOMPARE(tops, (QVector<int>{3, 23, 51, 71, 71})); // separator +8, hidden row takes no space
        QCOMPARE(m.height, 71 + 20 + 3);
    }

    void keepInsideScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("expected");
        const QRect area(0, 0, 1280, 1024);
        Q_UNUSED(area);
        QTest::newRow("fits") << QRect(100, 100, 200, 150) << QPoint(100, 100);
        QTest::newRow("right edge") << QRect(1200, 100, 200, 150) << QPoint(1080, 100);
        QTest::newRow("bottom edge") << QRect(100, 1000, 200, 150) << QPoint(100, 874);
        QTest::newRow("corner") << QRect(1279, 1023, 200, 150) << QPoint(1080, 874);
        QTest::newRow("left/top") << QRect(-30, -5, 200, 150) << QPoint(0, 0);
        QTest::newRow("larger than screen") << QRect(500, 500, 2000, 150) << QPoint(0, 500);
    }
    void keepInsideScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);
        QCOMPARE(keepInside(window, QRect(0, 0, 1280, 1024)), expected);
    }

    void dispatchEveryMenu_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("call");
        QTest::newRow("1") << 1 << 3 << "MnuSettingsClick(3,cap)";
        QTest::newRow("2") << 2 << 4 << "MnuRxMenuClick(4,cap)";
        QTest::newRow("2 rotate row") << 2 << 2 << "";
        QTest::newRow("3") << 3 << 1 << "mnuTxOptionsClick(1,cap)";
        QTest::newRow("3 rotate row") << 3 << 2 << "";
        QTest::newRow("4") << 4 << 0 << "";
        QTest::newRow("5/0") << 5 << 0 << "mnuCopyLastRxClick";
        QTest::newRow("5/1") << 5 << 1 << "mnuSaveLast30Click";
        QTest::newRow("5/2") << 5 << 2 << "mnuLast30DeleteClick(9)";
        QTest::newRow("5/3") << 5 << 3 << "mnuLast30RxToTxClick";
        QTest::newRow("5/4") << 5 << 4 << "mnuRx30DigiClick";
        QTest::newRow("6/0") << 6 << 0 << "mnuCopyLastTxClick";
        QTest::newRow("6/1") << 6 << 1 << "mnuLast30TxToTxClick";
        QTest::newRow("6/2") << 6 << 2 << "mnuTx30DigiClick";
        QTest::newRow("7/0") << 7 << 0 << "mnuDSlast30Click(9)";
        QTest::newRow("7/1") << 7 << 1 << "mnuSaveDS30";
        QTest::newRow("8") << 8 << 2 << "mnuSortClick(2)";
        QTest::newRow("9") << 9 << 0 << "mnuMapsClick(0)";
        QTest::newRow("10 any row") << 10 << 5 << "mnuSaveDSlast30";
        QTest::newRow("11") << 11 << 6 << "mnuOverlaysClick(6)";
        QTest::newRow("12") << 12 << 4 << "mnuUndoClick(4)";
        QTest::newRow("13") << 13 << 3 << "mnuTextOptionsClick(3)";
        QTest::newRow("14") << 14 << 2 << "mnuTranslateOptionsClick(2,9)";
        QTest::newRow("15") << 15 << 1 << "mnuSubTranslateOptionsClick(1,9)";
        QTest::newRow("16/0") << 16 << 0 << "mnuCopyLogClick";
        QTest::newRow("16/1") << 16 << 1 << "mnuSaveLogClick";
        QTest::newRow("16/2") << 16 << 2 << "mnuLogDeleteImageClick";
        QTest::newRow("16/3") << 16 << 3 << "mnuLogDigiClick";
        QTest::newRow("16/4") << 16 << 4 << "mnuLogToTxClick";
        QTest::newRow("16/5") << 16 << 5 << "mnuLogBookToTxClick";
        QTest::newRow("17/0") << 17 << 0 << "mnuSelToTXClick(9)";
        QTest::newRow("17/1") << 17 << 1 << "mnuCreateNewCQClick(1)";
        QTest::newRow("17/2") << 17 << 2 << "mnuDeleteCQ73Click(9)";
        QTest::newRow("out of range") << 18 << 0 << "";
    }
    void dispatchEveryMenu()
    {
        QFETCH(int, menu);
        QFETCH(int, row);
        QFETCH(QString, call);
        RecordingOwners rec;
        MenuOwners owners;
        rec.registerAll(owners);
        QCOMPARE(dispatchMenuPress(owners, menu, row, QStringLiteral("cap"), 9), !call.isEmpty());
        QCOMPARE(rec.calls, call.isEmpty() ? QStringList() : QStringList{call});
        // Without a registered owner nothing is called and nothing breaks.
        QVERIFY(!dispatchMenuPress(MenuOwners{}, menu, row, QStringLiteral("cap"), 9));
    }

    void windowRowsAndPress()
    {
        AppState st;
        fillMenus(st);
        st.MenuItems[8] = QStringList{QStringLiteral("By call"), QStringLiteral("Hidden^"),
                                      QStringLiteral("Greyed<"), QStringLiteral("By time>=")};
        RecordingOwners rec;
        MenuOwners owners;
        rec.registerAll(owners);
        PopupMenus menus(st, owners);
        menus.setOpenPause(0);
        PopupMenu *m = menus.open(QPoint(40, 50), 8, 0);
        QVERIFY(m && m->isVisible());
        QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m->windowType(), Qt::Tool); // a click elsewhere must not close it
        const int pitch = m->layout().rowPitch;
        QCOMPARE(m->row(0)->text(), QStringLiteral("By call"));
        QVERIFY(!m->row(1)->isVisible());
        QCOMPARE(m->row(3)->y(), m->row(0)->y() + 2 * pitch); // the hidden row took no space
        QCOMPARE(m->row(3)->text(), QStringLiteral("By time"));
        QVERIFY(m->arrow(3)->isVisible() && !m->arrow(0)->isVisible());
        QCOMPARE(m->height(), 3 + 3 * pitch + 8 + 3);
        QCOMPARE(m->row(2)->text(), QStringLiteral("Greyed<"));
        QVERIFY(!m->row(2)->isEnabled());

        // A disabled row reacts to neither hover nor press.
        m->lblMenu_MouseEnter(2);
        QVERIFY(!m->highlight()->isVisible());
        QTest::mousePress(m->row(2), Qt::LeftButton);
        QVERIFY(rec.calls.isEmpty());
        QVERIFY(menus.menu());

        // Hover highlights; any button presses the row.
        QTest::mouseMove(m->row(3));
        m->lblMenu_MouseEnter(3);
        QVERIFY(m->highlight()->isVisible());
        QCOMPARE(m->highlight()->geometry().width(), m->width() + 4);
        QTest::mousePress(m->row(3), Qt::RightButton);
        QCOMPARE(rec.calls, QStringList{QStringLiteral("mnuSortClick(3)")});
        QVERIFY(!menus.menu());
    }

    void openingNearTheEdgeStaysOnScreen()
    {
        AppState st;
        fillMenus(st);
        MenuOwners owners;
        PopupMenus menus(st, owners);
        menus.setOpenPause(0);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        PopupMenu *m = menus.open(avail.bottomRight() - QPoint(5, 5), 5, 0);
        QVERIFY(avail.contains(m->frameGeometry()));
    }

    void guiScaleGrowsRows()
    {
        AppState st;
        fillMenus(st);
        MenuOwners owners;
        PopupMenus menus(st, owners);
        menus.setOpenPause(0);
        const int pitch1 = menus.open(QPoint(0, 0), 1, 0)->layout().rowPitch;
        st.settings.GuiScale = 2.0f;
        PopupMenu *m = menus.open(QPoint(0, 0), 1, 0);
        QCOMPARE(m->menuFont().pointSizeF(), 20.0);
        QVERIFY(m->menuFont().bold());
        QVERIFY(m->layout().rowPitch > pitch1 + 5);
    }

    void rotateSubmenu_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<bool>("rxVisible");
        QTest::addColumn<QString>("call");
        QTest::newRow("received picture shown") << 2 << true << "mnuRotateRx(1)";
        QTest::newRow("picture to send shown") << 3 << false << "mnuRotateTx(1)";
    }
    void rotateSubmenu()
    {
        QFETCH(int, menu);
        QFETCH(bool, rxVisible);
        QFETCH(QString, call);
        AppState st;
        fillMenus(st);
        RecordingOwners rec;
        rec.rxVisible = rxVisible;
        MenuOwners owners;
        rec.registerAll(owners);
        PopupMenus menus(st, owners);
        menus.setOpenPause(0);
        PopupMenu *m = menus.open(QPoint(100, 100), menu, 0);
        m->lblMenu_MouseEnter(2);
        RotateSubMenu *sub = menus.subMenu();
        QVERIFY(sub && sub->isVisible());
        QCOMPARE(sub->row(1)->text(), QStringLiteral("180\u00B0"));
        QCOMPARE(sub->x(), m->x() + m->width() - 2);
        const int lift = menu == 3 ? 2 : 0;
        QCOMPARE(sub->y(), m->y() + m->row(1)->y() - lift);
        QCOMPARE(sub->layout().rowPitch, RotateSubMenu::menuBarHeight());
        const QFontMetrics regular(QFont(QStringLiteral("Arial"), 10));
        QCOMPARE(sub->width(), regular.horizontalAdvance(QStringLiteral("180\u00B0")) + 50);

        // Pressing the submenu's own row hides the menu and calls nothing.
        m->lblMenu_MouseDown(2);
        QVERIFY(!m->isVisible());
        QVERIFY(menus.menu() && menus.subMenu());
        QVERIFY(rec.calls.isEmpty());

        QTest::mousePress(sub->row(1), Qt::LeftButton);
        QCOMPARE(rec.calls, QStringList{call});
        QVERIFY(!menus.menu() && !menus.subMenu());
    }

    void hoverElsewhereClosesSubmenu()
    {
        AppState st;
        fillMenus(st);
        MenuOwners owners;
        PopupMenus menus(st, owners);
        menus.setOpenPause(0);
        PopupMenu *m = menus.open(QPoint(100, 100), 2, 0);
        m->lblMenu_MouseEnter(2);
        QVERIFY(menus.subMenu());
        m->lblMenu_MouseEnter(0);
        QVERIFY(!menus.subMenu());
    }
};

QTEST_MAIN(TestPopupMenu)
#include "test_popupmenu.moc"
