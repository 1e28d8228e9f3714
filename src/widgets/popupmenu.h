#pragma once
// The program's popup menus: frmMenu shows one of the 17 menus, frmSubMenu the
// rotate submenu beside a row that opens it. Both are frameless windows that
// stay on top and close only when code closes them (a click elsewhere does not)
// or when Escape is pressed while one is open.
// PopupMenus holds the one open menu and submenu and the menu tables (who acts
// on which row); openers go through it. A pressed row closes the menus, and its
// handler runs from the event loop right after the press (never inside it), so
// a handler may ask a question, rebuild or close what opened the menu.

#include "menulayout.h"
#include "menutables.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

class AppState;
class QLabel;
#include "tooltip.h"
class UniLabel;
class PopupMenus;

// The highlight picture behind the hovered row (154 x 26, stretched).
QPixmap menuHighlightPixmap();

class PopupMenu : public QWidget {
    Q_OBJECT
public:
    PopupMenu(AppState &state, PopupMenus &menus);

    // Builds menu mnu (1..17) and shows it; opt is the opener's value.
    void MakeMenu(int mnu, int opt);

    int MenuId() const { return m_menuId; }
    int MenuOption() const { return m_option; }
    const MenuLayout &layout() const { return m_layout; }
    UniLabel *row(int i) const { return m_rows.value(i); }
    QLabel *arrow(int i) const { return m_arrows.value(i); }
    QLabel *highlight() const { return m_highlight; }
    QFont menuFont() const { return m_font; }

    void lblMenu_MouseEnter(int index);
    void lblMenu_MouseDown(int index);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void BuildMenu(const QStringList &items);

    AppState &m_state;
    PopupMenus &m_menus;
    int m_menuId = 0;
    int m_option = 0;
    QFont m_font;
    MenuLayout m_layout;
    QVector<UniLabel *> m_rows;
    QVector<QLabel *> m_arrows;
    QLabel *m_highlight;
};

class RotateSubMenu : public QWidget {
    Q_OBJECT
public:
    RotateSubMenu(AppState &state, PopupMenus &menus);

    void MakeMenu(const QStringList &items);
    const MenuLayout &layout() const { return m_layout; }
    UniLabel *row(int i) const { return m_rows.value(i); }
    QLabel *highlight() const { return m_highlight; }

    void lblMenu_MouseEnter(int index);
    void lblMenu_MouseDown(int index);

    // Distance between rows: the system's menu-bar height.
    static int menuBarHeight();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    AppState &m_state;
    PopupMenus &m_menus;
    QFont m_rowFont;
    QFont m_measureFont;
    MenuLayout m_layout;
    QVector<UniLabel *> m_rows;
    QLabel *m_highlight;
};

class PopupMenus : public QObject {
    Q_OBJECT
public:
    explicit PopupMenus(AppState &state);
    ~PopupMenus() override;

    // Closes any open menu and submenu, then opens menu mnu with its top-left
    // corner at the screen point pos. A menu that would reach past the edge
    // of the available screen area is moved inside it.
    PopupMenu *open(QPoint pos, int mnu, int opt = 0);
    void closeMenu();
    void closeSubMenu();
    void closeAll();

    PopupMenu *menu() const { return m_menu; }
    RotateSubMenu *subMenu() const { return m_sub; }
    // The rows' handlers; subsystems register theirs here.
    MenuTables &tables() { return m_tables; }

    // The balloon tip closed when a row is hovered (optional).
    void setTooltip(Tooltip *tip);
    Tooltip *tooltip() const { return m_tooltip; }
    // The pause after a menu is shown (ms); tests shorten it.
    void setOpenPause(int ms) { m_openPauseMs = ms; }
    int openPause() const { return m_openPauseMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PopupMenu;
    friend class RotateSubMenu;
    void openSubMenu(QPoint pos, int menuId, int row);
    // Runs a pressed row's handler (subRow >= 0: the submenu's row) from the
    // event loop, after the press that chose it and the menus' closing.
    void pressLater(int menu, int row, const QString &caption, int opt, int subRow = -1);

    AppState &m_state;
    MenuTables m_tables;
    int m_subMenuOf = 0;      // the menu and row whose submenu is open
    int m_subMenuRow = -1;
    QPointer<PopupMenu> m_menu;
    QPointer<RotateSubMenu> m_sub;
    QPointer<Tooltip> m_tooltip;
    int m_openPauseMs = 500;
};
