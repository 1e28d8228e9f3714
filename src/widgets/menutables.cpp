/*
 * Maps menu rows to callbacks and finds the right one when a row is pressed. Row handlers and
 * submenus share one 64-bit key built from menu number and row. Menu-wide handlers and text
 * redirections use the menu number alone.
 */
#include "menutables.h"

#include "services/appstate.h"

void MenuTables::setMenu(int menuId, MenuPress press) { m_menus.insert(menuId, std::move(press)); }

void MenuTables::setRow(int menuId, int row, MenuPress press) { m_rows.insert(key(menuId, row), std::move(press)); }

void MenuTables::setSubmenu(int menuId, int row, int lift, SubmenuPress press)
{
    m_submenus.insert(key(menuId, row), Submenu{lift, std::move(press)});
}

void MenuTables::setSubmenuPress(int menuId, int row, SubmenuPress press)
{
    // operator[] creates the entry with lift 0 if the row had none, so this call alone makes the
    // row open a submenu.
    m_submenus[key(menuId, row)].press = std::move(press);
}

void MenuTables::setTexts(int menuId, int textsOfMenu) { m_texts.insert(menuId, textsOfMenu); }

void MenuTables::clear(int menuId)
{
    m_menus.remove(menuId);
    m_texts.remove(menuId);
    // The key's upper half is the menu number: menu 3, row 2 is 0x300000002, and shifting by 32
    // gives 3.
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = (it.key() >> 32) == menuId ? m_rows.erase(it) : std::next(it);
    for (auto it = m_submenus.begin(); it != m_submenus.end();)
        it = (it.key() >> 32) == menuId ? m_submenus.erase(it) : std::next(it);
}

QStringList MenuTables::texts(const AppState &state, int menuId) const
{
    if (menuId < 1 || menuId > kMenuCount)
        return {};
    const int array = m_texts.value(menuId, menuId);
    if (array < 0 || array >= state.MenuItems.size())
        return {};
    return state.MenuItems.at(array);
}

bool MenuTables::opensSubmenu(int menuId, int row) const { return m_submenus.contains(key(menuId, row)); }

int MenuTables::submenuLift(int menuId, int row) const { return m_submenus.value(key(menuId, row)).lift; }

bool MenuTables::press(int menuId, int row, const QString &caption, int opt) const
{
    if (opensSubmenu(menuId, row))
        return false;
    // The handler is copied out, so it may clear its own registration while it runs.
    MenuPress p = m_rows.value(key(menuId, row));
    if (!p)
        p = m_menus.value(menuId);
    if (!p)
        return false;
    p(row, caption, opt);
    return true;
}

bool MenuTables::pressSubmenu(int menuId, int row, int subRow) const
{
    const SubmenuPress p = m_submenus.value(key(menuId, row)).press;
    if (!p)
        return false;
    p(subRow);
    return true;
}
