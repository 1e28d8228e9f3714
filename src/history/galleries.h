#pragma once
// The two gallery pages: the received gallery (page 5, menu 5) with its hover
// tooltip, gap closing and delete, and the sent gallery (page 6, menu 6) with
// the time of sending as caption and its own Digi-Sites copy.

#include "gallerywindow.h"
#include "services/currentitem.h"

#include <QByteArray>

namespace history {

class Rx30Window : public GalleryWindow {
    Q_OBJECT
public:
    Rx30Window(HistoryHost &host, QWidget *pane);
    int hoverSlot() const { return m_hoverSlot; }

    void mnuCopyLastRxClick();
    void mnuSaveLast30Click();
    void mnuLast30DeleteClick(int tile);
    void mnuLast30RxToTxClick();
    void mnuRx30DigiClick();

protected:
    bool closesGaps() const override { return true; }
    void captionSlot(Slot &s) override;
    QString pictureName(const Slot &s) const override;
    void openSlotMenu(int n, bool animation) override;
    void slotHovered(int n, bool animation) override;
    void backgroundHovered() override;

private:
    int m_hoverSlot = 0;
    FileStamp m_menuFile;   // the file of the slot the menu was opened on
};

class Tx30Window : public GalleryWindow {
    Q_OBJECT
public:
    Tx30Window(HistoryHost &host, QWidget *pane);

    void mnuCopyLastTxClick();
    void mnuLast30TxToTxClick();
    void mnuTx30DigiClick();

protected:
    bool closesGaps() const override { return false; }
    void captionSlot(Slot &s) override;
    void openSlotMenu(int n, bool animation) override;
};

// "Save as": asks for a target (proposing `proposal`) and copies the file
// there, replacing a file the operator chose to replace.
void SaveCopyAs(HistoryHost &host, const QString &source, const QString &proposal, QWidget *owner);

// Publishes a file to the station's Digi-Site leaving UploadFailed as it was,
// with the status panel's notice and bar meanwhile; a failure shows in the
// status panel. Nothing happens while publishing is off. The steps of a flow
// (`host` outlives it).
flow::Task<void> PublishFlow(HistoryHost &host, QString path);
// Starts PublishFlow, owned by the main window (the page that asked for it
// may close meanwhile).
void PublishToDigiSites(HistoryHost &host, const QString &path);

} // namespace history
