// The on-air list under the pointer (tooltip, station preview, sort menu) and
// the start-up's new-version check with the Digi-Sites list update.
#include "stationlink.h"

#include "mainwindow/mainwindow.h"
#include "newversion.h"
#include "panes/picturemenus.h"
#include "preview.h"
#include "fetch.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/htmltext.h"
#include "services/net.h"
#include "services/picturewaiting.h"
#include "services/pictures.h"
#include "services/sharedserver.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "services/waitingcalls.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QComboBox>
#include <QListWidget>

namespace stationlink {

void StationLink::lstOnAir_MouseDown(Qt::MouseButton button, const QPoint &globalPos, int row)
{
    if (!m_attached)
        return;
    m_window->ports().video->closeVideoPlayer();
    if (button == Qt::LeftButton) {
        if (row < 0)
            return;
        const QString entry = m_panes.onAirFrame->lstOnAir->item(row)->text();
        PreviewStationPicture(entry.split(u'\t').value(2).trimmed());
    } else if (button == Qt::RightButton) {
        if (m_app.MenuItems.size() > 8 && m_app.MenuItems[8].size() > 1) {
            QString &item = m_app.MenuItems[8][1];
            item = SortItemWithFrequency(item, m_panes.txFrame->cboFreq->currentText());
        }
        m_window->popupMenus()->open(globalPos, 8, 0);
    }
}

void StationLink::lstOnAir_MouseMove(int row, const QPoint &inList)
{
    if (!m_attached)
        return;
    Tooltip *tip = m_window->tooltip();
    if (!tip)
        return;
    QListWidget *list = m_panes.onAirFrame->lstOnAir;
    const QString text = row >= 0 && row < list->count() ? list->item(row)->text() : QString();
    if (text.isEmpty()) {
        tip->Unload();
        return;
    }
    const int blank = int(text.indexOf(u' '));
    const QString shown = blank < 0 ? text
                                    : panes::OnAirTooltip(text.left(blank), text.split(u'\t').value(1));
    // The balloon's left edge at the list's, its point 10 px below the pointer.
    const QPoint at = list->mapTo(m_window, QPoint(0, inList.y() + 10));
    tip->Tip(m_window, shown, at.x(), at.y(), false);
}

void StationLink::PreviewStationPicture(const QString &folder)
{
    // One preview at a time: the download pumps events, a second click waits.
    if (m_previewing || !m_attached)
        return;
    m_previewing = true;
    const QString preview = m_app.dataPath(QStringLiteral("image1"));
    // A failed download never shows the previous station's item.
    QFile::remove(preview);
    net::pumpEvents();
    const QString address = PreviewAddress(folder, CompactTimeStamp());
    if (!address.isEmpty())
        DownloadItem(address, preview, QStringLiteral("Talvo"));
    net::pumpEvents();
    m_previewing = false;
    const QString kind = GetFileKind(preview);
    if (IsVideoKind(kind)) {
        startVideo(preview, 1);
        return;
    }
    m_app.SelectedFile = preview;
    QPointer<StationLink> self(this);
    if ((kind == QLatin1String("jp2") || kind == QLatin1String("png"))
        && ConvertPictureFileWaiting(preview, m_app.dataPath(QStringLiteral("Temp.jpg")))) {
        if (!self)
            return;
        m_app.SelectedFile = m_app.dataPath(QStringLiteral("Temp.jpg"));
    }
    if (self)
        openViewer();
}

// ---- new version and the Digi-Sites list

void StationLink::CheckNewVersion()
{
    // Without a shared server there is nothing to ask: the message says so.
    if (!SharedServerSet(m_app)) {
        ShowServerUnreachable(m_app);
        return;
    }
    long status = 0;
    const QString listing = Waited(HttpGetText(NewVersionFolder(m_app.ServerUrl) + CacheBustingStamp(), &status));
    if (!listing.contains(QStringLiteral("NewVersion"))) {
        ShowServerUnreachable(m_app, status);
        return;
    }
    if (NewerVersionListed(listing, m_app.ProgramVersion)) {
        QApplication::beep();
        m_app.info(lang(99) + QStringLiteral("\r\n") + NewVersionFolder(m_app.ServerUrl));
    }
    UpdateDigiSitesList();
}

void StationLink::UpdateDigiSitesList()
{
    const QString address = UpdateFileAddress(m_app.ServerUrl);
    long status = 0;
    const QString text = address.isEmpty() ? QString() : Waited(HttpGetText(address + CacheBustingStamp(), &status));
    const DigiSitesUpdate update = ParseDigiSitesUpdate(text, QDate::currentDate());
    if (!update.reachable) {
        ShowServerUnreachable(m_app, status);
        return;
    }
    // An update that fails its test, or holds no usable row, changes nothing.
    if (!update.accepted)
        return;
    m_app.setDigiSitesRows(MergeDigiSites(m_app.digiSitesRows(), update.rows));
}

} // namespace stationlink
