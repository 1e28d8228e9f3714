/*
 * Implements the received and sent gallery pages: captions, hover texts, slot menus and the
 * commands behind them, on top of GalleryWindow. Opening a slot's menu enables its rows, and the
 * handlers then work on the selected slot, the application's selected file or the tile number
 * passed in. Publishing runs as a flow started on the main window, so it can outlast the page.
 * Dialogs let events run and the history can shift meanwhile, so handlers copy what they need
 * first.
 */
#include "galleries.h"
#include "services/language.h"

#include "gallerygrid.h"
#include "galleryitem.h"
#include "handover.h"
#include "historyhost.h"
#include "mainwindow/filehelpers.h"
#include "panes/panetext.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/picturerefusal.h"
#include "services/digisitespublish.h"
#include "services/itemhistory.h"
#include "widgets/anipicture.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace history {

namespace {

QStringList &menuRows(AppState &app, int mnu)
{
    // Grows the list so that the index is valid, for instance to 6 menus when menu 5 is asked for.
    // The returned reference holds only until MenuItems is resized again.
    if (app.MenuItems.size() <= mnu)
        app.MenuItems.resize(mnu + 1);
    return app.MenuItems[mnu];
}

void markRow(QStringList &rows, int row, bool enabled)
{
    if (row < rows.size())
        MarkMenuRow(rows[row], enabled);
}

// A file of the data folder removed when the flow that made it ends, however
// it ends.
struct RemovedAtEnd {
    QString path;
    RemovedAtEnd() = default;
    // Not copyable, because the first copy to be destroyed would delete the file while the other
    // still needs it.
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;
    ~RemovedAtEnd()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// The sent gallery's Digi-Sites copy: the history file with a trailer of its
// own, written on the file thread, published, and removed afterwards.
flow::Task<void> publishSentCopy(HistoryHost &host, QString historyFile, QByteArray trailer)
{
    const QString dataFolder = host.app().DataFolder;
    QString written;
    RemovedAtEnd copy;
    // The frame outlives the work (its flow goes on only after it).
    co_await RunFileWork([&] { written = WriteSentDigiSitesCopy(dataFolder, historyFile, trailer); });
    // From here on the copy is removed on each way out, including the destruction of the suspended
    // flow. Since the publishing is awaited below, the file exists until it has ended.
    copy.path = written;
    if (copy.path.isEmpty())
        co_return;
    co_await PublishFlow(host, copy.path);
}
} // namespace

void SaveCopyAs(HistoryHost &host, const QString &source, const QString &proposal, QWidget *owner)
{
    AppState &app = host.app();
    QString chosen = host.saveFileDialog(SaveFilterForKind(app, GetFileKind(source)), proposal, app.settings.LastPictureFolder, owner);
    if (chosen.isEmpty())
        return;
    // Reached only after a choice, so a cancelled dialog leaves the remembered folder as it was.
    app.settings.LastPictureFolder = FolderOfChoice(chosen);
    chosen.remove(QChar(0));
    CopyWholeFile(source, chosen);
}

flow::Task<void> PublishFlow(HistoryHost &host, QString path)
{
    // The panel lives in the coroutine's frame and so survives the wait below. Its callbacks refer
    // to the host, which must outlive the flow.
    stationlink::PublishPanel panel;
    panel.show = [&host](const QString &notice) { host.showPublishing(notice); };
    panel.progress = [&host](qint64 done, qint64 total) { host.setStatusProgress(done, total); };
    panel.hide = [&host] { host.hideStatus(); };
    const bool ok = co_await stationlink::PublishWithPanel(host.app(), path, panel);
    if (!ok)
        host.showStatus(QStringLiteral("  ") + LanguageText(host.app(), kTextDigiSitesUploadFailed) + QStringLiteral("  "),
                        true);
}

void PublishToDigiSites(HistoryHost &host, const QString &path)
{
    flow::Start(host.mainWindow(), PublishFlow(host, path));
}

// ---- received gallery

Rx30Window::Rx30Window(HistoryHost &host, QWidget *pane)
    : GalleryWindow(host, pane, host.app().dataPath(QStringLiteral("Last30Rx")))
{
    setObjectName(QStringLiteral("frmRx30"));
    m_press = {2, true, true};
}

void Rx30Window::captionSlot(Slot &s)
{
    const SlotText t = SlotTextOf(ReadImageTrailer(s.path));
    s.caption->setText(t.caption);
    s.saveName = t.saveName;
    s.date = t.date;
    s.report = t.report;
}

// The sender stands in the item's trailer, as the slot's caption shows it.
QString Rx30Window::pictureName(const Slot &s) const
{
    const QString callsign = SlotTextOf(ReadImageTrailer(s.path)).callsign;
    return callsign.isEmpty() ? GalleryWindow::pictureName(s) : ReceivedPictureName(m_host.app(), callsign);
}

void Rx30Window::slotHovered(int n, bool animation)
{
    // Repeated hovers over the same still slot end here. Animation hovers neither test nor change
    // m_hoverSlot, so the tooltip is set again for each of them.
    if (!animation) {
        if (n == m_hoverSlot)
            return;
        m_hoverSlot = n;
    }
    Slot &s = m_slots[n];
    Tooltip *tip = m_host.tooltip();
    const QDateTime when = QFileInfo(s.path).lastModified();
    if (!tip)
        return;
    // The time is invalid when the slot's file no longer exists. A tooltip left from another slot
    // is taken down then.
    if (!when.isValid()) {
        tip->Unload();
        return;
    }
    if (!animation)
        s.saveName = HoverSaveName(s.caption->text(), s.date);
    const QRect frame = toPixels(SlotFrame(n));
    // The 1 x 1 rectangle only serves to convert a point: 25 units below the frame's top. For slot
    // 8, whose frame starts at 125, the tooltip's height comes from unit 150.
    const QRect top = toPixels(QRectF(0, SlotFrame(n).top() + 25, 1, 1));
    tip->Tip(this, HoverText(s.report, when), frame.center().x(), top.top(), true);
}

void Rx30Window::backgroundHovered()
{
    if (Tooltip *tip = m_host.tooltip())
        tip->Unload();
}

void Rx30Window::openSlotMenu(int n, bool animation)
{
    AppState &app = m_host.app();
    const QString kind = GetFileKind(m_slots[n].path);
    QStringList &rows = menuRows(app, 5);
    markRow(rows, 0, !animation && kind != QLatin1String("gif") && !IsVideoKind(kind));
    markRow(rows, 4, app.settings.DigiSitesUploadOn != 0);
    // Stamped before the menu opens, so that mnuLast30DeleteClick can tell whether the slot still
    // holds the same file.
    m_menuFile = StampOf(m_slots[n].path);
    m_host.openMenu(QCursor::pos(), 5, n);
}

void Rx30Window::mnuCopyLastRxClick()
{
    copySlot(m_selected);
}

void Rx30Window::mnuSaveLast30Click()
{
    AppState &app = m_host.app();
    m_host.closeMenus();
    if (m_selected < 1)
        return;
    // Copied before the dialog, since the selection may change while it is open.
    const QString source = app.SelectedFile;
    SaveCopyAs(m_host, source, SaveProposal(m_slots[m_selected].saveName, GetFileKind(source)), this);
}

void Rx30Window::mnuLast30DeleteClick(int tile)
{
    if (tile < 1 || tile > kSlots)
        return;
    HistoryHost &host = m_host;
    const QString folder = m_folder;
    const QString target = SlotPath(folder, tile);
    // Compared with a fresh stamp after the question. If slot 3 was asked about and another item
    // has moved into image3 meanwhile, the stamps differ and nothing is deleted. A null stamp
    // never permits a delete.
    const FileStamp asked = m_menuFile;
    const Slot &s = m_slots[tile];
    const bool confirmed = host.confirmDelete(TrashName(s.caption->text(), s.date, target), this);
    // Only the item the operator was asked about goes: an arrival may have
    // shifted the history while the menu or the question was open.
    if (confirmed && !stationlink::HistoryShiftRunning(folder) && !asked.isNull() && StampOf(target) == asked)
        MoveToRecycleBin(target, true, {});
    // The page is rebuilt even when the operator declined. Afterwards only the local copies may be
    // used, not members.
    host.showPage(5);   // this window goes here
    if (tile == 1)
        host.reloadRxPane();
}

void Rx30Window::mnuLast30RxToTxClick()
{
    HistoryHost &host = m_host;
    host.closeMenus();
    if (m_selected < 1)
        return;
    const Slot &s = m_slots[m_selected];
    // A file that has vanished since the page was drawn is handed over as an empty path.
    const QString path = QFile::exists(s.path) ? s.path : QString();
    const HandOverOptions o{s.caption->text(), true, false};
    HandOverToTx(host.app(), host.txPane(), path, o);
}

void Rx30Window::mnuRx30DigiClick()
{
    PublishToDigiSites(m_host, m_host.app().SelectedFile);
}

// ---- sent gallery

Tx30Window::Tx30Window(HistoryHost &host, QWidget *pane)
    : GalleryWindow(host, pane, host.app().dataPath(QStringLiteral("Last30Tx")))
{
    setObjectName(QStringLiteral("frmTx30"));
    m_press = {3, false, false};
}

void Tx30Window::captionSlot(Slot &s)
{
    // For these kinds the caption is left as it stands, without a date.
    if (s.kind == QLatin1String("video") || s.kind == QLatin1String("404"))
        return;
    s.caption->setText(DisplayDate(QFileInfo(s.path).lastModified()));
}

void Tx30Window::openSlotMenu(int n, bool animation)
{
    AppState &app = m_host.app();
    QStringList &rows = menuRows(app, 6);
    markRow(rows, 0, !animation && m_slots[n].kind != QLatin1String("video"));
    markRow(rows, 2, app.settings.DigiSitesUploadOn != 0);
    // Passes 0 where the received gallery passes the slot: the handlers of this page go by
    // m_selected.
    m_host.openMenu(QCursor::pos(), 6, 0);
}

void Tx30Window::mnuCopyLastTxClick()
{
    // isVisibleTo asks whether the thumbnail itself is hidden within this window, whether or not
    // the window is on screen.
    if (m_selected >= 1 && m_slots[m_selected].thumb->isVisibleTo(this))
        copySlot(m_selected);
    else
        clearClipboard();
}

void Tx30Window::mnuLast30TxToTxClick()
{
    HistoryHost &host = m_host;
    host.closeMenus();
    // Refused before the notice goes: a running upload keeps its caption.
    if (host.app().refuseWhileItemBusy())
        return;
    host.txPane().setUploadStatus(QString(), false);
    if (m_selected < 1)
        return;
    const QString path = QFile::exists(m_slots[m_selected].path) ? m_slots[m_selected].path : QString();
    const HandOverOptions o{panes::SenderLine(host.app().settings.OwnCallsign), true, true};
    HandOverToTx(host.app(), host.txPane(), path, o);
}

void Tx30Window::mnuTx30DigiClick()
{
    AppState &app = m_host.app();
    if (m_selected < 1 || !stationlink::DigiSitesPublishingOn(app))
        return;
    // Path and trailer are made now and passed by value, so the trailer carries the time of the
    // click and the flow needs nothing from this page later.
    flow::Start(m_host.mainWindow(),
                publishSentCopy(m_host, m_slots[m_selected].path,
                                SentDigiSitesTrailer(app.settings.OwnCallsign, m_host.now())));
}

} // namespace history
