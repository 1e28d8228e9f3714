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
    // One preview at a time: a second click while one downloads is ignored.
    if (m_previewing || !m_attached)
        return;
    flow::Start(this, previewStation(folder));
}

flow::Task<void> StationLink::previewStation(QString folder)
{
    m_previewing = true;
    const QString preview = m_app.dataPath(QStringLiteral("image1"));
    // A failed download never shows the previous station's item.
    QFile::remove(preview);
    const QString address = PreviewAddress(folder, CompactTimeStamp());
    if (!address.isEmpty())
        co_await DownloadItem(address, preview, QStringLiteral("Talvo"));
    m_previewing = false;
    const QString kind = GetFileKind(preview);
    if (IsVideoKind(kind)) {
        startVideo(preview, 1);
        co_return;
    }
    m_app.SelectedFile = preview;
    if (kind == QLatin1String("jp2") || kind == QLatin1String("png")) {
        const bool converted = co_await ConvertPictureFileAsync(preview, m_app.dataPath(QStringLiteral("Temp.jpg")));
        if (converted)
            m_app.SelectedFile = m_app.dataPath(QStringLiteral("Temp.jpg"));
    }
    openViewer();
}

// ---- new version and the Digi-Sites list

void StationLink::CheckNewVersion()
{
    flow::Start(this, checkNewVersion());
}

flow::Task<void> StationLink::checkNewVersion()
{
    // Without a shared server there is nothing to ask: the message says so.
    if (!SharedServerSet(m_app)) {
        ShowServerUnreachable(m_app);
        co_return;
    }
    long status = 0;
    const QString listing = co_await HttpGetText(NewVersionFolder(m_app.ServerUrl) + CacheBustingStamp(), &status);
    if (!listing.contains(QStringLiteral("NewVersion"))) {
        ShowServerUnreachable(m_app, status);
        co_return;
    }
    if (NewerVersionListed(listing, m_app.ProgramVersion)) {
        QApplication::beep();
        m_app.info(lang(99) + QStringLiteral("\r\n") + NewVersionFolder(m_app.ServerUrl));
    }
    co_await updateDigiSitesList();
}

void StationLink::UpdateDigiSitesList()
{
    flow::Start(this, updateDigiSitesList());
}

flow::Task<void> StationLink::updateDigiSitesList()
{
    const QString address = UpdateFileAddress(m_app.ServerUrl);
    long status = 0;
    QString text;
    if (!address.isEmpty())
        text = co_await HttpGetText(address + CacheBustingStamp(), &status);
    const DigiSitesUpdate update = ParseDigiSitesUpdate(text, QDate::currentDate());
    if (!update.reachable) {
        ShowServerUnreachable(m_app, status);
        co_return;
    }
    // An update that fails its test, or holds no usable row, changes nothing.
    if (!update.accepted)
        co_return;
    m_app.setDigiSitesRows(MergeDigiSites(m_app.digiSitesRows(), update.rows));
}

} // namespace stationlink
