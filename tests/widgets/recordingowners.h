/*
 * Stands in for all seven menu owner interfaces with a single object, so a test can hand it to the
 * menus and then compare a list of strings. Each menu action ends in one of the rec overloads,
 * which append the method's name and its arguments as text to one shared list. That list therefore
 * shows which action ran, with what values and in what order across all the menus.
 */
#pragma once
// Menu owners that write down every call, for the menu tests.
#include "widgets/menuowners.h"

#include <QStringList>

class RecordingOwners : public MainWindowMenuOwner,
                        public Rx30MenuOwner,
                        public Tx30MenuOwner,
                        public DSMenuOwner,
                        public DSlast30MenuOwner,
                        public OverlayEditorMenuOwner,
                        public LogMenuOwner {
public:
    // Oldest call first. Nothing here empties it, so entries pile up until the test clears the
    // list.
    QStringList calls;
    // The test sets this to choose what rxPictureVisible() answers.
    bool rxVisible = true;

    void registerAll(MenuOwners &o)
    {
        // Each assignment converts this to a different base class. The fields receive plain
        // addresses, so this object must outlive every use of o.
        o.main = this; o.rx30 = this; o.tx30 = this; o.ds = this;
        o.dsLast30 = this; o.overlayEditor = this; o.log = this;
    }

    void MnuSettingsClick(int i, const QString &c) override { rec("MnuSettingsClick", i, c); }
    void MnuRxMenuClick(int i, const QString &c) override { rec("MnuRxMenuClick", i, c); }
    void mnuTxOptionsClick(int i, const QString &c) override { rec("mnuTxOptionsClick", i, c); }
    void mnuSortClick(int i) override { rec("mnuSortClick", i); }
    void mnuMapsClick(int i) override { rec("mnuMapsClick", i); }
    void mnuSelToTXClick(int s) override { rec("mnuSelToTXClick", s); }
    void mnuCreateNewCQClick(int i) override { rec("mnuCreateNewCQClick", i); }
    void mnuDeleteCQ73Click(int s) override { rec("mnuDeleteCQ73Click", s); }
    void mnuRotateRx(int i) override { rec("mnuRotateRx", i); }
    void mnuRotateTx(int i) override { rec("mnuRotateTx", i); }
    // A question, not an action: it leaves no entry in calls, so a menu may ask it any number of
    // times without changing the expected list.
    bool rxPictureVisible() const override { return rxVisible; }

    void mnuCopyLastRxClick() override { rec("mnuCopyLastRxClick"); }
    void mnuSaveLast30Click() override { rec("mnuSaveLast30Click"); }
    void mnuLast30DeleteClick(int t) override { rec("mnuLast30DeleteClick", t); }
    void mnuLast30RxToTxClick() override { rec("mnuLast30RxToTxClick"); }
    void mnuRx30DigiClick() override { rec("mnuRx30DigiClick"); }

    void mnuCopyLastTxClick() override { rec("mnuCopyLastTxClick"); }
    void mnuLast30TxToTxClick() override { rec("mnuLast30TxToTxClick"); }
    void mnuTx30DigiClick() override { rec("mnuTx30DigiClick"); }

    void mnuDSlast30Click(int t) override { rec("mnuDSlast30Click", t); }
    void mnuSaveDS30() override { rec("mnuSaveDS30"); }
    void mnuSaveDSlast30() override { rec("mnuSaveDSlast30"); }

    void mnuOverlaysClick(int i) override { rec("mnuOverlaysClick", i); }
    void mnuUndoClick(int i) override { rec("mnuUndoClick", i); }
    void mnuTextOptionsClick(int i) override { rec("mnuTextOptionsClick", i); }
    // The second number goes through the text overload as a string: i = 2 and r = 5 give
    // "mnuTranslateOptionsClick(2,5)".
    void mnuTranslateOptionsClick(int i, int r) override { rec("mnuTranslateOptionsClick", i, QString::number(r)); }
    void mnuSubTranslateOptionsClick(int i, int r) override { rec("mnuSubTranslateOptionsClick", i, QString::number(r)); }

    void mnuCopyLogClick() override { rec("mnuCopyLogClick"); }
    void mnuSaveLogClick() override { rec("mnuSaveLogClick"); }
    void mnuLogDeleteImageClick() override { rec("mnuLogDeleteImageClick"); }
    void mnuLogDigiClick() override { rec("mnuLogDigiClick"); }
    void mnuLogToTxClick() override { rec("mnuLogToTxClick"); }
    void mnuLogBookToTxClick() override { rec("mnuLogBookToTxClick"); }

private:
    // No brackets without an argument: the entry is just "mnuSaveDS30".
    void rec(const char *name) { calls << QString::fromLatin1(name); }
    void rec(const char *name, int a) { calls << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(a); }
    void rec(const char *name, int a, const QString &b)
    {
        // The text goes in last, so a percent sign in it is not taken for a placeholder. An empty
        // text still leaves its comma, as in "MnuSettingsClick(3,)".
        calls << QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(a).arg(b);
    }
};
