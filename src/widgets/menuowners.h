#pragma once
// The windows that own popup menus. Each owner window implements its own small
// interface and registers itself in MenuOwners while it exists; the popup menu
// calls the registered owner and needs no change when owners arrive later.

#include <QString>
#include <QStringList>

class AppState;

// The main window: settings (1), received picture (2), picture to send (3),
// on-air list (8), RX-OK list (9), CQ/73 slots (17), and the rotate submenu.
class MainWindowMenuOwner {
public:
    virtual ~MainWindowMenuOwner() = default;
    virtual void MnuSettingsClick(int index, const QString &caption) = 0;
    virtual void MnuRxMenuClick(int index, const QString &caption) = 0;
    virtual void mnuTxOptionsClick(int index, const QString &caption) = 0;
    virtual void mnuSortClick(int index) = 0;
    virtual void mnuMapsClick(int index) = 0;
    virtual void mnuSelToTXClick(int slot) = 0;
    virtual void mnuCreateNewCQClick(int index) = 0;
    virtual void mnuDeleteCQ73Click(int slot) = 0;
    // Rotation by 90, 180 or 270 degrees (index 0, 1, 2).
    virtual void mnuRotateRx(int index) = 0;
    virtual void mnuRotateTx(int index) = 0;
    // True while the received picture is the one shown.
    virtual bool rxPictureVisible() const = 0;
};

// Gallery of received items (5).
class Rx30MenuOwner {
public:
    virtual ~Rx30MenuOwner() = default;
    virtual void mnuCopyLastRxClick() = 0;
    virtual void mnuSaveLast30Click() = 0;
    virtual void mnuLast30DeleteClick(int tile) = 0;
    virtual void mnuLast30RxToTxClick() = 0;
    virtual void mnuRx30DigiClick() = 0;
};

// Gallery of sent items (6).
class Tx30MenuOwner {
public:
    virtual ~Tx30MenuOwner() = default;
    virtual void mnuCopyLastTxClick() = 0;
    virtual void mnuLast30TxToTxClick() = 0;
    virtual void mnuTx30DigiClick() = 0;
};

// Board of 30 sites (7).
class DSMenuOwner {
public:
    virtual ~DSMenuOwner() = default;
    virtual void mnuDSlast30Click(int tile) = 0;
    virtual void mnuSaveDS30() = 0;
};

// Board of one site's last 30 pictures (10).
class DSlast30MenuOwner {
public:
    virtual ~DSlast30MenuOwner() = default;
    virtual void mnuSaveDSlast30() = 0;
};

// Overlay editor (11 to 15).
class OverlayEditorMenuOwner {
public:
    virtual ~OverlayEditorMenuOwner() = default;
    virtual void mnuOverlaysClick(int index) = 0;
    virtual void mnuUndoClick(int index) = 0;
    virtual void mnuTextOptionsClick(int index) = 0;
    virtual void mnuTranslateOptionsClick(int index, int row) = 0;
    virtual void mnuSubTranslateOptionsClick(int index, int row) = 0;
};

// Log window (16).
class LogMenuOwner {
public:
    virtual ~LogMenuOwner() = default;
    virtual void mnuCopyLogClick() = 0;
    virtual void mnuSaveLogClick() = 0;
    virtual void mnuLogDeleteImageClick() = 0;
    virtual void mnuLogDigiClick() = 0;
    virtual void mnuLogToTxClick() = 0;
    virtual void mnuLogBookToTxClick() = 0;
};

// The registered owners; a window sets its pointer when it is created and
// clears it when it goes. A missing owner makes its menu rows call nothing.
struct MenuOwners {
    MainWindowMenuOwner *main = nullptr;
    Rx30MenuOwner *rx30 = nullptr;
    Tx30MenuOwner *tx30 = nullptr;
    DSMenuOwner *ds = nullptr;
    DSlast30MenuOwner *dsLast30 = nullptr;
    OverlayEditorMenuOwner *overlayEditor = nullptr;
    LogMenuOwner *log = nullptr;
};

// Number of popup menus (numbered 1..MenuCount).
constexpr int MenuCount = 17;

// The item array of a menu: AppState::MenuItems[menuId]; menus 13, 14 and 15
// share the text-options array of menu 13. Empty for numbers out of range.
QStringList menuItemsOf(const AppState &state, int menuId);

// True for the row that opens the rotate submenu instead of calling an owner.
bool opensRotateSubmenu(int menuId, int index);

// Calls the owner operation of a pressed row. caption is the row's shown text,
// opt the opener's value. Returns true when an operation was called.
bool dispatchMenuPress(const MenuOwners &owners, int menuId, int index, const QString &caption, int opt);

// Calls the rotation of the picture that is shown. Returns true when called.
bool dispatchRotate(const MenuOwners &owners, int index);
