// The station link's side of the picture area: the drop zone's presses (open
// the item of the visible pane, the RX and TX picture menus), the menus' rows
// and the rotations. The panes' tags are the item paths of AppState: the
// received item (Last30Rx/image1) and the TX item, never a conversion; what
// needs the picture converts afresh.
#include "stationlink.h"
#include "services/language.h"

#include "services/digisitespublish.h"
#include "mainwindow/mainwindow.h"
#include "panes/panetext.h"
#include "panes/lastrx.h"
#include "panes/picturemenus.h"
#include "panes/rotation.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/dialogs.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/net.h"
#include "services/clipboard.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/picturework.h"
#include "services/waitcursor.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"
#include "widgets/viewer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

namespace stationlink {

namespace {
bool needsConversion(const QString &kind)
{
    return kind == QLatin1String("jp2") || kind == QLatin1String("bmp") || kind == QLatin1String("png");
}

// The target is replaced only by a whole copy; on any failure it keeps what
// it held.
bool copyFileOver(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    return in.error() == QFileDevice::NoError && WriteWholeFile(to, bytes);
}
} // namespace

QSize StationLink::txPictureBox() const
{
    return QSize(panes::kPanePictureBox).expandedTo(m_panes.tx->size() * m_panes.tx->devicePixelRatioF());
}

bool StationLink::rxPaneShown() const { return m_attached && !m_panes.rx->isHidden(); }
bool StationLink::txPaneShown() const { return m_attached && !m_panes.tx->isHidden(); }

void StationLink::registerPictureMenus()
{
    MenuTables &t = m_window->popupMenus()->tables();
    // Rows 2/6 and 3/1, 3, 4 (the editors) are the image preparation's.
    for (int row : {0, 1, 4, 5})
        t.setRow(2, row, [this](int r, const QString &, int) { MnuRxMenuClick(r); });
    for (int row : {0, 5})
        t.setRow(3, row, [this](int r, const QString &, int) { mnuTxOptionsClick(r); });
    t.setSubmenuPress(2, 2, [this](int sub) { rxPaneShown() ? mnuRotateRx(sub) : mnuRotateTx(sub); });
    t.setSubmenuPress(3, 2, [this](int sub) { rxPaneShown() ? mnuRotateRx(sub) : mnuRotateTx(sub); });
}

void StationLink::showDropTarget()
{
    if (m_window)
        m_window->ports().panes->showDropTarget();
}

void StationLink::openViewer()
{
    ViewerHooks hooks = viewerHooks;
    hooks.mainWindow = m_window;
    hooks.tooltip = m_window->tooltip();
    hooks.convertStep = [](QString source, QString target) { return ConvertPictureFileAsync(source, target); };
    hooks.restoreDropTarget = [this] {
        if (rxPaneShown() || txPaneShown())
            showDropTarget();
    };
    PictureViewer::open(m_app, hooks);
}

// Opens a picture or a video item: a video in the player, a picture in the
// viewer (JPEG 2000, BMP and PNG through a fresh Temp.jpg).
void StationLink::openItem(const QString &path)
{
    const QString kind = GetFileKind(path);
    if (IsVideoKind(kind)) {
        startVideo(path, 1);
        return;
    }
    flow::Start(this, openPicture(path));
}

flow::Task<void> StationLink::openPicture(QString path)
{
    m_app.SelectedFile = path;
    if (needsConversion(GetFileKind(path))) {
        const bool converted = co_await ConvertPictureFileAsync(path, m_app.dataPath(QStringLiteral("Temp.jpg")));
        if (converted)
            m_app.SelectedFile = m_app.dataPath(QStringLiteral("Temp.jpg"));
    }
    openViewer();
}

void StationLink::pictureAreaPressed(Qt::MouseButton button, const QPoint &globalPos)
{
    if (!m_attached)
        return;
    PopupMenus *menus = m_window->popupMenus();
    menus->closeAll();
    const bool rx = rxPaneShown();
    const bool tx = !rx && txPaneShown();
    if (button == Qt::LeftButton && rx) {
        const QString item = m_app.rxItemPath();
        m_app.SelectedFile = item;
        if (item.isEmpty())
            return;
        // The viewer's title names what it shows: the received item's sender and caption.
        m_app.ViewerTitle = m_panes.rx->senderLabel()->text() + QStringLiteral("   ")
                            + m_panes.rx->captionLabel()->text();
        openItem(item);
    } else if (button == Qt::LeftButton && tx) {
        const QString item = m_app.txItemPath();
        m_app.SelectedFile = item;
        if (item.isEmpty())
            return;
        // An upload that started and has not ended well (still running, or
        // its notice tells the failure): nothing to open yet.
        const QString notice = m_panes.txFrame->lblUploading->text();
        if (notice == lang(90) || notice == LanguageText(m_app, kTextUploadFailed))
            return;
        m_app.ViewerTitle = m_panes.tx->senderLabel()->text() + QStringLiteral("   ")
                            + m_panes.tx->captionLabel()->text();
        openItem(item);
    } else if (button == Qt::RightButton && rx) {
        const QString item = m_app.rxItemPath();
        m_app.SelectedFile = item;
        if (item.isEmpty())
            return;
        if (m_app.MenuItems.size() > 2) {
            panes::MarkRxMenuRows(m_app.MenuItems[2], GetFileKind(item), m_app.settings.DigiSitesUploadOn != 0,
                                  !m_app.settings.RxArchiveFolder.isEmpty());
        }
        menus->open(globalPos, 2, 0);
    } else if (button == Qt::RightButton && tx) {
        // The TX menu acts on the TX item, whatever an earlier click left.
        const QString item = m_app.txItemPath();
        m_app.SelectedFile = item;
        if (m_app.MenuItems.size() > 3) {
            const QString rotateRow = m_app.MenuItems[2].value(2);
            m_app.MenuItems[3] = panes::BuildTxMenuRows([this](int k) { return lang(k); }, rotateRow,
                                                        ClipboardHasPicture(),
                                                        item.isEmpty() ? QString() : GetFileKind(item),
                                                        !item.isEmpty() && panes::OriginalExists(item));
        }
        menus->open(globalPos, 3, 0);
    }
}

// ---- RX picture menu (2)

void StationLink::MnuRxMenuClick(int index)
{
    if (!m_attached)
        return;
    m_window->popupMenus()->closeAll();
    m_window->activateWindow();
    switch (index) {
    case 0:
        CopyRxPictureToClipboard();
        break;
    case 1:
        SaveRxPictureAs();
        break;
    case 4: {
        // Shown on the status panel as the reception shows it. A failure is
        // told there and leaves the transmit side's upload state as it was
        // (it would stop the next CQ/73 press).
        PublishPanel panel;
        panel.show = [this](const QString &notice) { showStatus(notice, false); };
        panel.progress = [this](qint64 done, qint64 total) { setStatusProgress(done, total); };
        panel.hide = [this] { hideStatus(); };
        flow::Start(this, publishShown(m_app.SelectedFile, panel));
        break;
    }
    case 5:
        if (!m_app.settings.RxArchiveFolder.isEmpty())
            m_window->openDocument(QDir::cleanPath(m_app.settings.RxArchiveFolder));
        break;
    default:
        break;
    }
}

flow::Task<void> StationLink::publishShown(QString file, PublishPanel panel)
{
    // Awaited as a statement of its own: within the condition, the compiler
    // (GCC 12) built a flow that never ran past its start.
    const bool published = co_await PublishWithPanel(m_app, file, panel);
    if (!published) {
        showStatus(QStringLiteral("  ") + LanguageText(m_app, kTextDigiSitesUploadFailed) + QStringLiteral("  "), true);
        startStatusTimer();
    }
}

void StationLink::CopyRxPictureToClipboard()
{
    flow::Start(this, copyRxPicture());
}

flow::Task<void> StationLink::copyRxPicture()
{
    const QString item = m_app.rxItemPath();
    const QString kind = item.isEmpty() ? QString() : GetFileKind(item);
    if (kind.isEmpty() || IsVideoKind(kind))
        co_return;
    // The whole picture; a GIF gives its first frame.
    const DecodedPicture picture = co_await DecodeFileAsync(item);
    if (picture.ok())
        QGuiApplication::clipboard()->setImage(picture.image);
}

void StationLink::SaveRxPictureAs()
{
    flow::Start(this, saveRxPicture());
}

flow::Task<void> StationLink::saveRxPicture()
{
    const QString source = m_app.dataPath(QStringLiteral("Last30Rx/image1"));
    if (!QFileInfo::exists(source))
        co_return;
    const QString kind = GetFileKind(source);
    // Read for its captions: the picture is decoded small.
    const panes::LastRxPane shown = co_await panes::LoadLastRxAsync(m_app, {}, QLocale(), QSize(64, 64));
    const QString name = panes::SaveCopyName(shown.senderLine, shown.caption, kind);
    if (name.isEmpty())
        co_return;
    const QString filter = SaveFilterForKind(m_app, kind);
    const QString target = saveCopyDialog ? saveCopyDialog(name, filter)
                                          : SaveFileDialog(m_app, filter, name, m_app.settings.LastPictureFolder, m_window);
    if (target.isEmpty())
        co_return;
    const QString folder = QFileInfo(target).absolutePath() + u'/';
    m_app.settings.LastPictureFolder = folder;
    m_app.settings.LastSaveFolder = folder;
    if (!copyFileOver(source, target))
        m_app.info(LanguageText(m_app, kTextPictureNotSavedAs, {QDir::toNativeSeparators(target)}));
}

// ---- TX picture menu (3)

void StationLink::mnuTxOptionsClick(int index)
{
    if (!m_attached)
        return;
    m_window->popupMenus()->closeAll();
    switch (index) {
    case 0:
        if (ClipboardHasPicture() && !m_app.refuseWhileItemBusy())
            flow::Start(this, pasteAsTxItem());
        break;
    case 5:
        flow::Start(this, restoreOriginal());
        break;
    default:
        break;
    }
}

// Shows a picture (fitted into the pane's box; `fullSize` its own size) as
// the new TX item, uploads `path` as the current item and reports the
// outcome; the TX item path is the uploaded file from now on.
flow::Task<void> StationLink::showAndUploadTxPicture(QImage picture, QSize fullSize, QString path, QString caption)
{
    const QRectF fit = FitPicture(fullSize.width(), fullSize.height(), panes::kPaneWidth, panes::kPaneHeight);
    m_panes.tx->showPicture(picture, fit);
    m_panes.rx->showCaptions(false);
    m_panes.tx->setCaptions(panes::SenderLine(m_app.settings.OwnCallsign), caption);
    m_panes.tx->showCaptions(true);
    m_app.setTxItemPath(path);
    // The notice says what the upload did, whatever it did.
    if (!co_await panes::UploadTxItemAsync(m_app, m_server, path,
                                           [this](const QString &text, bool done) { setUploadNotice(text, done); })) {
        showUploadFailure();
        m_app.setUploadFailed(false);
    }
    m_panes.txFrame->setTxEnabled(true);
}

flow::Task<void> StationLink::pasteAsTxItem()
{
    const PreparingItem preparing(m_app);
    // Whole, as it is saved and uploaded; decoded and written on a picture
    // thread under the limits of every other path.
    DecodedPicture pasted = co_await ClipboardPicture();
    if (!pasted.ok()) {
        m_app.info(LanguageText(m_app, kTextClipboardNotAPicture));
        co_return;
    }
    m_panes.txFrame->setUploadNotice(QString());
    m_panes.txFrame->setUploadNoticeColour(QColor(240, 240, 240));
    m_app.setUploadFailed(false);
    const QString path = m_app.dataPath(QStringLiteral("Paste.jpg"));
    QImage shown;
    bool saved = false;
    const QSize box = txPictureBox();
    const QSize full = pasted.image.size();
    co_await RunPictureWork([&] {
        saved = PicSave::SavePicture(pasted.image, path, PicSave::Jpeg, 100);
        shown = FittedImage(pasted.image, box);
        pasted.image = QImage();   // hundreds of megabytes, freed here and not on the window's thread
    });
    if (!saved)
        co_return;
    m_app.setTxItemName(panes::TxItemNameOf(path));
    co_await showAndUploadTxPicture(shown, full, path,
                                    QStringLiteral(" ") + panes::TxCaption(m_app.txItemName(), full.width(),
                                                                           full.height(), QString()));
}

flow::Task<void> StationLink::restoreOriginal()
{
    const QString file = m_app.SelectedFile;
    if (file.isEmpty() || !panes::OriginalExists(file) || m_app.refuseWhileItemBusy())
        co_return;
    const PreparingItem preparing(m_app);
    const QFileInfo fi(file);
    if (!copyFileOver(QDir(fi.absolutePath()).filePath(QStringLiteral("[Originals]/") + fi.fileName()), file)) {
        m_app.info(LanguageText(m_app, kTextOriginalNotWritten, {QDir::toNativeSeparators(file)}));
        co_return;
    }
    const DecodedPicture picture = co_await DecodeFileAsync(file, txPictureBox());
    if (!picture.ok())
        co_return;
    co_await showAndUploadTxPicture(picture.image, picture.fullSize, file,
                                    panes::TxCaption(m_app.txItemName(), picture.fullSize.width(),
                                                     picture.fullSize.height(), panes::fileSize(QFileInfo(file).size())));
}

// ---- rotations

void StationLink::mnuRotateRx(int index)
{
    if (!rxPaneShown())
        return;
    flow::Start(this, rotateRx(index));
}

flow::Task<void> StationLink::rotateRx(int index)
{
    WaitCursor wait;
    const QString item = m_app.dataPath(QStringLiteral("Last30Rx/image1"));
    QImage rotated;
    QSize full;
    // GIF and video items are refused; the item is replaced only when the
    // rotated picture and its trailer were both written. The whole picture
    // is turned and written on a picture thread; the pane gets a fitted copy.
    panes::RotateResult result = panes::RotateResult::Unreadable;
    const QSize box = QSize(panes::kPanePictureBox).expandedTo(m_panes.rx->size() * m_panes.rx->devicePixelRatioF());
    co_await RunPictureWork([&] {
        result = panes::RotateReceivedItem(item, index + 1, &rotated);
        full = rotated.size();
        rotated = FittedImage(rotated, box);
    });
    if (result == panes::RotateResult::Rotated) {
        m_panes.rx->clearPicture();
        m_panes.rx->showPicture(rotated, FitPicture(full.width(), full.height(), panes::kPaneWidth, panes::kPaneHeight));
        m_app.SelectedFile = item;
    } else if (result == panes::RotateResult::WriteFailed) {
        m_app.info(LanguageText(m_app, kTextRotatedNotWritten, {QDir::toNativeSeparators(item)}));
    } else if (result == panes::RotateResult::Unreadable) {
        m_app.info(LanguageText(m_app, kTextNotAPicture, {QDir::toNativeSeparators(item)}));
    }
    showDropTarget();
}

void StationLink::mnuRotateTx(int index)
{
    if (!txPaneShown())
        return;
    const QString item = m_app.txItemPath();
    const QString kind = item.isEmpty() ? QString() : GetFileKind(item);
    if (kind.isEmpty() || kind == QLatin1String("gif") || IsVideoKind(kind) || m_app.refuseWhileItemBusy())
        return;
    flow::Start(this, rotateTx(index, item));
}

flow::Task<void> StationLink::rotateTx(int index, QString item)
{
    const PreparingItem preparing(m_app);
    const QString target = m_app.dataPath(QStringLiteral("picTemp.jpg"));
    const QSize box = txPictureBox();
    StoredPicture turned;
    {
        // Decoded whole, turned and written on a picture thread; the pane
        // gets a fitted copy.
        WaitCursor wait;
        PictureRequest request;
        request.path = item;
        request.quarterTurns = index % 4 + 1;
        turned = co_await DecodeAndSaveAsync(request, target, box);
    }
    if (!turned.decoded()) {
        m_app.info(LanguageText(m_app, kTextNotAPicture, {QDir::toNativeSeparators(item)}));
        co_return;
    }
    const QSize full = turned.size;
    if (!turned.saved) {
        m_app.info(LanguageText(m_app, kTextRotatedNotWritten, {QDir::toNativeSeparators(target)}));
        co_return;
    }
    m_app.SelectedFile = target;
    co_await showAndUploadTxPicture(turned.fitted, full, target,
                           panes::TxCaption(m_app.txItemName(), full.width(), full.height(),
                                            panes::fileSize(QFileInfo(target).size())));
    showDropTarget();
}

} // namespace stationlink
