#include "services/appstate.h"
#include "widgets/menulayout.h"
#include "widgets/menutables.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {
// Writes down every press the tables pass on.
struct Recorder {
    QStringList calls;
    MenuPress menu(const QString &name)
    {
        return [this, name](int row, const QString &caption, int opt) {
            calls << QStringLiteral("%1(%2,%3,%4)").arg(name).arg(row).arg(caption).arg(opt);
        };
    }
    SubmenuPress sub(const QString &name)
    {
        return [this, name](int subRow) { calls << QStringLiteral("%1(%2)").arg(name).arg(subRow); };
    }
};
} // namespace

class TestPopupMenu : public QObject {
    Q_OBJECT

private:
    static int fixedWidth(const QString &s) { return 10 * int(s.size()); }

    void fillMenus(AppState &st)
    {
        for (int m = 1; m <= MenuTables::kMenuCount; ++m) {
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
        QCOMPARE(m.rows[2].shown, QStringLiteral("Save")); // markers only act, none is shown
        QVERIFY(m.rows[2].disabled && !m.rows[2].hidden && !m.rows[2].separator);
        QVERIFY(m.rows[3].hidden);
        const QVector<int> tops{m.rows[0].top, m.rows[1].top, m.rows[2].top, m.rows[3].top, m.rows[4].top};
        QCOMPARE(tops, (QVector<int>{3, 23, 51, 71, 71})); // separator +8, hidden row takes no space
        QCOMPARE(m.height, 71 + 20 + 3);
    }

    // Who acts on a row: the row's own handler, else the menu's, else nobody;
    // a row that opens the submenu calls nothing itself.
    void tablesDispatchRows_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("call");
        QTest::newRow("menu handler") << 5 << 2 << "gallery(2,cap,9)";
        QTest::newRow("row handler wins") << 2 << 3 << "link(3,cap,9)";
        QTest::newRow("other row of a shared menu") << 2 << 4 << "panes(4,cap,9)";
        QTest::newRow("submenu row") << 2 << 2 << "";
        QTest::newRow("nobody registered") << 4 << 0 << "";
        QTest::newRow("out of range") << 18 << 0 << "";
    }
    void tablesDispatchRows()
    {
        QFETCH(int, menu);
        QFETCH(int, row);
        QFETCH(QString, call);
        Recorder rec;
        MenuTables t;
        t.setMenu(5, rec.menu(QStringLiteral("gallery")));
        t.setMenu(2, rec.menu(QStringLiteral("panes")));
        t.setRow(2, 3, rec.menu(QStringLiteral("link")));
        t.setSubmenu(2, 2, 0, rec.sub(QStringLiteral("rotate")));
        QCOMPARE(t.press(menu, row, QStringLiteral("cap"), 9), !call.isEmpty());
        QCOMPARE(rec.calls, call.isEmpty() ? QStringList() : QStringList{call});
        // Once its owner goes, the menu calls nothing and nothing breaks.
        t.clear(menu);
        QVERIFY(!t.press(menu, row, QStringLiteral("cap"), 9));
    }

    void tablesTextsAndSubmenus()
    {
        AppState st;
        fillMenus(st);
        MenuTables t;
        QCOMPARE(t.texts(st, 14).value(0), QStringLiteral("M14 row 0"));
        t.setTexts(14, 13); // a menu that shares another's language table
        QCOMPARE(t.texts(st, 14).value(0), QStringLiteral("M13 row 0"));
        QVERIFY(t.texts(st, 0).isEmpty() && t.texts(st, 18).isEmpty());

        // The window declares the submenu row; its owner fills in the press
        // later, and the lift stays.
        Recorder rec;
        t.setSubmenu(3, 2, 2);
        QVERIFY(t.opensSubmenu(3, 2) && !t.opensSubmenu(3, 1));
        QVERIFY(!t.pressSubmenu(3, 2, 1));
        t.setSubmenuPress(3, 2, rec.sub(QStringLiteral("rotate")));
        QCOMPARE(t.submenuLift(3, 2), 2);
        QVERIFY(t.pressSubmenu(3, 2, 1));
        QCOMPARE(rec.calls, QStringList{QStringLiteral("rotate(1)")});
    }

    void windowRowsAndPress()
    {
        AppState st;
        fillMenus(st);
        st.MenuItems[8] = QStringList{QStringLiteral("By call"), QStringLiteral("Hidden^"),
                                      QStringLiteral("Greyed<"), QStringLiteral("By time>=")};
        Recorder rec;
        PopupMenus menus(st);
        menus.tables().setMenu(8, rec.menu(QStringLiteral("sort")));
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
        QCOMPARE(m->row(2)->text(), QStringLiteral("Greyed"));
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
        // The menu closes at the press; its owner acts right after it, from
        // the event loop.
        QTest::mousePress(m->row(3), Qt::RightButton);
        QVERIFY(!menus.menu());
        QVERIFY(rec.calls.isEmpty());
        QTRY_COMPARE(rec.calls, QStringList{QStringLiteral("sort(3,By time,0)")});
    }

    // A row's owner may ask a question (an event loop of its own, in which
    // Escape is pressed) and then take down the window that opened the menu:
    // the menu has closed before the owner acts, and nothing of it is touched
    // afterwards. (Run inside the row's press, the question's loop took the
    // menu down under that press, and the press went on with what was gone.)
    void ownerActsAfterTheMenuHasClosed()
    {
        AppState st;
        fillMenus(st);
        PopupMenus menus(st);
        menus.setOpenPause(0);
        auto *opener = new QWidget;
        opener->show();
        QVERIFY(QTest::qWaitForWindowExposed(opener, 20000));
        QPointer<QWidget> openerAlive(opener);
        int calls = 0;
        bool menuOpenWhileActing = true;
        menus.tables().setMenu(5, [&](int, const QString &, int) {
            ++calls;
            menuOpenWhileActing = menus.menu() != nullptr;
            QEventLoop question;
            QTimer::singleShot(0, &question, [&] {
                QTest::keyClick(opener, Qt::Key_Escape);
                question.quit();
            });
            question.exec();
            delete opener;
        });
        QPointer<PopupMenu> m = menus.open(QPoint(40, 50), 5, 0);
        QVERIFY(m);
        QTest::mouseClick(m->row(0), Qt::LeftButton);
        QTRY_COMPARE(calls, 1);
        QVERIFY(!menuOpenWhileActing);
        QVERIFY(!openerAlive);
        QTRY_VERIFY(!m);
        QVERIFY(!menus.menu() && !menus.subMenu());
    }

    void escapeClosesTheOpenMenus()
    {
        AppState st;
        fillMenus(st);
        PopupMenus menus(st);
        menus.setOpenPause(0);
        QWidget owner; // the menus take no focus: Escape goes to the active window
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner, 20000));
        menus.tables().setSubmenu(2, 2, 0, [](int) {});
        menus.open(QPoint(40, 50), 2, 0);
        menus.menu()->lblMenu_MouseEnter(2); // the rotate row opens its submenu
        QVERIFY(menus.subMenu());
        QTest::keyClick(&owner, Qt::Key_A);
        QVERIFY(menus.menu());
        QTest::keyClick(&owner, Qt::Key_Escape);
        QVERIFY(!menus.menu() && !menus.subMenu());
    }

    void openingNearTheEdgeStaysOnScreen()
    {
        AppState st;
        fillMenus(st);
        PopupMenus menus(st);
        menus.setOpenPause(0);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        PopupMenu *m = menus.open(avail.bottomRight() - QPoint(5, 5), 5, 0);
        QVERIFY(avail.contains(m->frameGeometry()));
    }

    void guiScaleGrowsRows()
    {
        AppState st;
        fillMenus(st);
        PopupMenus menus(st);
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
        QTest::addColumn<int>("lift");
        QTest::addColumn<QString>("call");
        QTest::newRow("received picture's menu") << 2 << 0 << "rotate2(1)";
        QTest::newRow("menu of the picture to send") << 3 << 2 << "rotate3(1)";
    }
    void rotateSubmenu()
    {
        QFETCH(int, menu);
        QFETCH(int, lift);
        QFETCH(QString, call);
        AppState st;
        fillMenus(st);
        Recorder rec;
        PopupMenus menus(st);
        menus.tables().setMenu(menu, rec.menu(QStringLiteral("row")));
        menus.tables().setSubmenu(2, 2, 0, rec.sub(QStringLiteral("rotate2")));
        menus.tables().setSubmenu(3, 2, 2, rec.sub(QStringLiteral("rotate3")));
        menus.setOpenPause(0);
        PopupMenu *m = menus.open(QPoint(100, 100), menu, 0);
        m->lblMenu_MouseEnter(2);
        RotateSubMenu *sub = menus.subMenu();
        QVERIFY(sub && sub->isVisible());
        QCOMPARE(sub->row(1)->text(), QStringLiteral("180\u00B0"));
        QCOMPARE(sub->x(), m->x() + m->width() - 2);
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
        QVERIFY(!menus.menu() && !menus.subMenu());
        QTRY_COMPARE(rec.calls, QStringList{call});
    }

    void hoverElsewhereClosesSubmenu()
    {
        AppState st;
        fillMenus(st);
        PopupMenus menus(st);
        menus.tables().setSubmenu(2, 2, 0);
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
