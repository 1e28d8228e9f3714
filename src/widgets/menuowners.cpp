/*
 * Maps a menu number and a row index to one call on the window that owns the menu. True means that
 * an owner's operation was called; a missing owner, a row without an operation or the rotate row
 * gives false and calls nothing. The rotate row is left to its submenu, whose choice goes through
 * dispatchRotate.
 */
#include "menuowners.h"

#include "services/appstate.h"

QStringList menuItemsOf(const AppState &state, int menuId)
{
    if (menuId < 1 || menuId > MenuCount)
        return {};
    // The bounds test below uses the mapped number, so menu 15 needs an entry 13 in the list, not
    // an entry 15.
    const int array = (menuId == 14 || menuId == 15) ? 13 : menuId;
    if (array >= state.MenuItems.size())
        return {};
    return state.MenuItems.at(array);
}

bool opensRotateSubmenu(int menuId, int index)
{
    return index == 2 && (menuId == 2 || menuId == 3);
}

bool dispatchMenuPress(const MenuOwners &o, int menuId, int index, const QString &cap, int opt)
{
    // Tested before the switch, so MnuRxMenuClick and mnuTxOptionsClick are never called from here
    // with index 2.
    if (opensRotateSubmenu(menuId, index))
        return false;
    switch (menuId) {
    case 1:
        if (!o.main) return false;
        o.main->MnuSettingsClick(index, cap);
        return true;
    case 2:
        if (!o.main) return false;
        o.main->MnuRxMenuClick(index, cap);
        return true;
    case 3:
        if (!o.main) return false;
        o.main->mnuTxOptionsClick(index, cap);
        return true;
    case 5:
        if (!o.rx30) return false;
        // Each row has its own operation here, and an index with no case falls through to the
        // false below. Only the delete row needs opt, the tile it acts on.
        switch (index) {
        case 0: o.rx30->mnuCopyLastRxClick(); return true;
        case 1: o.rx30->mnuSaveLast30Click(); return true;
        case 2: o.rx30->mnuLast30DeleteClick(opt); return true;
        case 3: o.rx30->mnuLast30RxToTxClick(); return true;
        case 4: o.rx30->mnuRx30DigiClick(); return true;
        }
        return false;
    case 6:
        if (!o.tx30) return false;
        switch (index) {
        case 0: o.tx30->mnuCopyLastTxClick(); return true;
        case 1: o.tx30->mnuLast30TxToTxClick(); return true;
        case 2: o.tx30->mnuTx30DigiClick(); return true;
        }
        return false;
    case 7:
        if (!o.ds) return false;
        switch (index) {
        case 0: o.ds->mnuDSlast30Click(opt); return true;
        case 1: o.ds->mnuSaveDS30(); return true;
        }
        return false;
    case 8:
        if (!o.main) return false;
        // The index goes on unchecked and true is returned whatever it is, so the owner has to
        // handle its range.
        o.main->mnuSortClick(index);
        return true;
    case 9:
        if (!o.main) return false;
        o.main->mnuMapsClick(index);
        return true;
    case 10:
        if (!o.dsLast30) return false;
        // The index is not looked at: a press on any row of this menu saves.
        o.dsLast30->mnuSaveDSlast30();
        return true;
    case 11:
        if (!o.overlayEditor) return false;
        o.overlayEditor->mnuOverlaysClick(index);
        return true;
    case 12:
        if (!o.overlayEditor) return false;
        o.overlayEditor->mnuUndoClick(index);
        return true;
    case 13:
        if (!o.overlayEditor) return false;
        o.overlayEditor->mnuTextOptionsClick(index);
        return true;
    case 14:
        if (!o.overlayEditor) return false;
        // Menus 13, 14 and 15 show the same items but call different operations; these last two
        // also pass opt, as the row.
        o.overlayEditor->mnuTranslateOptionsClick(index, opt);
        return true;
    case 15:
        if (!o.overlayEditor) return false;
        o.overlayEditor->mnuSubTranslateOptionsClick(index, opt);
        return true;
    case 16:
        if (!o.log) return false;
        switch (index) {
        case 0: o.log->mnuCopyLogClick(); return true;
        case 1: o.log->mnuSaveLogClick(); return true;
        case 2: o.log->mnuLogDeleteImageClick(); return true;
        case 3: o.log->mnuLogDigiClick(); return true;
        case 4: o.log->mnuLogToTxClick(); return true;
        case 5: o.log->mnuLogBookToTxClick(); return true;
        }
        return false;
    case 17:
        if (!o.main) return false;
        switch (index) {
        case 0: o.main->mnuSelToTXClick(opt); return true;
        // This operation gets the row index, which is always 1 here, while its two neighbours get
        // the slot from opt.
        case 1: o.main->mnuCreateNewCQClick(index); return true;
        case 2: o.main->mnuDeleteCQ73Click(opt); return true;
        }
        return false;
    default: // menu 4 and numbers out of range call nothing
        return false;
    }
}

bool dispatchRotate(const MenuOwners &o, int index)
{
    if (!o.main)
        return false;
    // The choice is made at the moment of the call and follows the picture on show, not the menu
    // that opened the submenu.
    if (o.main->rxPictureVisible())
        o.main->mnuRotateRx(index);
    else
        o.main->mnuRotateTx(index);
    return true;
}
