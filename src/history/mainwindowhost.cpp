/*
 * Carries out what the history windows ask of the running program by passing it on to the main
 * window's menus, panes, ports and boxes. The second half does the same for the hand-over of an
 * item to the TX pane: item paths and the upload flag go into the shared AppState, pictures and
 * captions go to the panes. Where a call reaches into the window it tests the pointer first, and
 * without a window it does nothing or returns an empty value. The upload is the one coroutine
 * here; the other calls run straight through.
 */
#include "mainwindowhost.h"

#include "mainwindow/filehelpers.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/dialogs.h"
#include "services/picturewaiting.h"
#include "services/pictures.h"
#include "services/currentitem.h"
#include "mainwindow/ports.h"
#include "widgets/menutables.h"
#include "widgets/anipicture.h"
#include "widgets/infobox.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"
#include "widgets/viewer.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace history {

// Takes no ownership: the application state, the window and the server item must all outlive this
// host.
MainWindowHost::MainWindowHost(AppState &app, MainWindow &window, ServerItem &server)
    : m_app(app), m_window(&window), m_server(server)
{
}

QWidget *MainWindowHost::mainWindow()
{
    return m_window;
}

void MainWindowHost::showPage(int page)
{
    if (m_window)
        m_window->lblTab_Click(page);
}

void MainWindowHost::openMenu(QPoint screenPos, int mnu, int opt)
{
    if (m_window && m_window->popupMenus())
        m_window->popupMenus()->open(screenPos, mnu, opt);
}

MenuTables *MainWindowHost::menuTables()
{
    // Points into the popup menus' own tables, so callers must accept null and must not delete the
    // result.
    return m_window && m_window->popupMenus() ? &m_window->popupMenus()->tables() : nullptr;
}

void MainWindowHost::closeMenus()
{
    if (m_window && m_window->popupMenus())
        m_window->popupMenus()->closeAll();
}

Tooltip *MainWindowHost::tooltip()
{
    return m_window ? m_window->tooltip() : nullptr;
}

void MainWindowHost::openViewer()
{
    // The viewer reads every kind the picture service decodes (JPEG 2000,
    // PNG and BMP too): a file it cannot show has nothing a conversion by the
    // same service could show, so none is offered.
    ViewerHooks hooks;
    hooks.mainWindow = m_window;
    hooks.tooltip = tooltip();
    PictureViewer::open(m_app, hooks);
}

void MainWindowHost::startVideo(const QString &path, int source)
{
    // The video port may be absent; the request is then dropped without a message, and
    // closeVideoPlayer() behaves the same way.
    if (m_window && m_window->ports().video)
        m_window->ports().video->startVideo(path, source);
}

void MainWindowHost::closeVideoPlayer()
{
    if (m_window && m_window->ports().video)
        m_window->ports().video->closeVideoPlayer();
}

QPixmap MainWindowHost::errorPagePicture()
{
    return m_window && m_window->img404 ? m_window->img404->pixmap() : QPixmap();
}

QPixmap MainWindowHost::videoPicture()
{
    return m_window && m_window->imgMp4 ? m_window->imgMp4->pixmap() : QPixmap();
}

void MainWindowHost::reloadRxPane()
{
    if (m_window)
        m_window->ports().link->loadLastRx();
}

bool MainWindowHost::confirmDelete(const QString &shownName, QWidget *parent)
{
    return ConfirmTrashOf(app(), shownName, parent);
}

QString MainWindowHost::saveFileDialog(const QString &filter, const QString &proposal, const QString &folder,
                                       QWidget *owner)
{
    return SaveFileDialog(m_app, filter, proposal, folder, owner);
}

void MainWindowHost::showStatus(const QString &text, bool red)
{
    if (!m_window)
        return;
    StatusPanel *status = m_window->panes().status;
    status->showNotice(text, 14 * m_app.settings.GuiScale, red);
    // The hide timer makes this a passing notice. showPublishing() starts none, because its text
    // has to stay while setStatusProgress() reports, and it is taken down through hideStatus().
    status->startHideTimer();
}

void MainWindowHost::showPublishing(const QString &notice)
{
    if (!m_window)
        return;
    m_window->panes().status->showNotice(notice, 14 * m_app.settings.GuiScale, false);
}

void MainWindowHost::setStatusProgress(qint64 done, qint64 total)
{
    if (m_window)
        m_window->panes().status->setProgress(done, total);
}

void MainWindowHost::hideStatus()
{
    if (m_window)
        m_window->panes().status->hideStatus();
}

QStringList MainWindowHost::frequencies()
{
    return m_window ? m_window->panes().txFrame->frequencies() : QStringList();
}

QString MainWindowHost::currentFrequency()
{
    return m_window && m_window->panes().txFrame->cboFreq ? m_window->panes().txFrame->cboFreq->currentText()
                                                           : QString();
}

void MainWindowHost::openFolder(const QString &folder)
{
    // openDocument is a callable that can be unset, so it is tested before the call.
    if (m_window && m_window->openDocument)
        m_window->openDocument(folder);
}

void MainWindowHost::infoBox(const QString &text)
{
    if (m_window && m_window->infoBox())
        m_window->infoBox()->info(text, m_window);
    else
        m_app.info(text);
}

void MainWindowHost::setTabStops(QListWidget *list, const QVector<int> &stops)
{
    if (m_window)
        m_window->SetLBTabStops(list, stops);
}

// ---- the TX pane

void MainWindowHost::setUploadStatus(const QString &text, bool done)
{
    if (!m_window)
        return;
    TxFrame *f = m_window->panes().txFrame;
    f->setUploadNotice(text);
    // Pure green marks a finished upload, a light grey one that is not done.
    f->setUploadNoticeColour(done ? QColor(0, 255, 0) : QColor(240, 240, 240));
}

void MainWindowHost::clearTxPicture()
{
    if (!m_window)
        return;
    TxPane *tx = m_window->panes().tx;
    // Stills and animations have separate widgets in the TX pane. The item before may have used
    // either, so both are hidden and emptied; otherwise an old picture could remain beside the
    // next one.
    tx->picture()->hide();
    tx->picture()->clear();
    tx->animation()->hide();
    tx->animation()->LoadFile(QString());
}

void MainWindowHost::setTxItem(const QString &path, const QString &itemName)
{
    // Path and name belong together and are kept in AppState rather than in the pane, so they are
    // set even when there is no window.
    m_app.setTxItemPath(path);
    m_app.setTxItemName(itemName);
}

void MainWindowHost::showTxStill(const QImage &picture, const QRectF &fit)
{
    if (m_window)
        m_window->panes().tx->showPicture(picture, fit);
}

void MainWindowHost::showTxAnimation(const QString &path, const QRectF &fit)
{
    if (m_window)
        m_window->panes().tx->showAnimation(path, fit);
}

QSize MainWindowHost::playTxVideo(const QString &path)
{
    startVideo(path, 1);
    // The size is read from the application state as soon as the start request returns. When no
    // video port took the request, these are the values that were there before.
    return QSize(m_app.VideoWidth, m_app.VideoHeight);
}

void MainWindowHost::showTxPage()
{
    showPage(2);
}

// The strings are taken by value so that they live in the coroutine's own frame while the upload
// is awaited; references could dangle by then. This host must also outlive the task, since its
// members are used after the wait.
flow::Task<bool> MainWindowHost::uploadCurrentItem(QString uploadPath, QString itemPath)
{
    m_app.setUploadFailed(false);
    const bool ok = co_await m_server.upload(m_app, uploadPath, itemPath);
    // Cleared again after the upload, so a failure is not left behind in the shared flag: the
    // returned bool is the only result the caller gets from here.
    m_app.setUploadFailed(false);
    co_return ok;
}

QObject *MainWindowHost::handOverOwner()
{
    return m_window;
}

void MainWindowHost::showUploadFailure()
{
    if (m_window)
        m_window->showTimedBox(panes::UploadFailureText(m_app));
}

void MainWindowHost::setTxCaptions(const QString *sender, const QString &itemLine)
{
    if (!m_window)
        return;
    TxPane *tx = m_window->panes().tx;
    m_window->panes().rx->showCaptions(false);
    // A null sender keeps the text the label shows now, while a pointer to an empty string
    // replaces it with nothing. The RX captions are hidden first, so that the two sets are not
    // shown together.
    tx->setCaptions(sender ? *sender : tx->senderLabel()->text(), itemLine);
    tx->showCaptions(true);
}

void MainWindowHost::focusTxButton()
{
    if (m_window && m_window->panes().txFrame->transmitButton.cmd)
        m_window->panes().txFrame->transmitButton.cmd->setFocus();
}

} // namespace history
