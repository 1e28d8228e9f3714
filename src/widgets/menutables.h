#pragma once
// The rows of the popup menus and who acts on them. A menu's texts come from
// the language tables (AppState::MenuItems[menu number]); what a press does is
// registered by the subsystem that owns the menu, in its own folder. A menu
// whose rows belong to several subsystems is filled row by row. A row nobody
// registered calls nothing.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class AppState;

// A pressed row: its index, its shown text and the opener's value.
using MenuPress = std::function<void(int row, const QString &caption, int opt)>;
// A pressed row of the rotate submenu (0, 1, 2: 90, 180, 270 degrees).
using SubmenuPress = std::function<void(int subRow)>;

class MenuTables {
public:
    // Number of menus in the language tables (numbered 1..menuCount()).
    static constexpr int kMenuCount = 17;

    // One handler for every row of a menu.
    void setMenu(int menuId, MenuPress press);
    // The handler of one row; it wins over the menu's handler.
    void setRow(int menuId, int row, MenuPress press);
    // Row `row` opens the rotate submenu beside it (raised by `lift` pixels);
    // its rows call `press`. Called again with only a press, it keeps the lift.
    void setSubmenu(int menuId, int row, int lift, SubmenuPress press = {});
    void setSubmenuPress(int menuId, int row, SubmenuPress press);
    // The menu shows the texts of another menu's language table.
    void setTexts(int menuId, int textsOfMenu);
    // Forgets everything registered for the menu (its owner goes).
    void clear(int menuId);

    // The item array of a menu; empty for numbers out of range.
    QStringList texts(const AppState &state, int menuId) const;
    bool opensSubmenu(int menuId, int row) const;
    int submenuLift(int menuId, int row) const;
    // Calls the handler of a pressed row; false when none is registered.
    bool press(int menuId, int row, const QString &caption, int opt) const;
    bool pressSubmenu(int menuId, int row, int subRow) const;

private:
    static qint64 key(int menuId, int row) { return (qint64(menuId) << 32) | quint32(row); }
    struct Submenu {
        int lift = 0;
        SubmenuPress press;
    };
    QHash<int, MenuPress> m_menus;
    QHash<qint64, MenuPress> m_rows;
    QHash<qint64, Submenu> m_submenus;
    QHash<int, int> m_texts;
};
