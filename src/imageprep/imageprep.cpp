/*
 * Joins the two picture editors to the main window. A picture-menu row or a port call notes which
 * file is meant and opens an editor, which then calls back here for its picture, the window's
 * state and the delivery of its result. A result is put in the TX pane, made the TX item and
 * uploaded by a coroutine that outlives the call. Both editors share the count in m_editorsOpen,
 * which decides whether the main window can be used. State an editor reads while opening, such as
 * the reception, the crop mode and the selected file, has to be set before it is opened.
 */
#include "imageprep.h"
#include "services/language.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "services/picturewaiting.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace imageprep {

ImagePrep::ImagePrep(AppState &app, MainWindow &window, ServerItem &server)
    : m_app(app), m_window(window), m_server(server)
{
    // Without popup menus no rows are hooked, and the editors open through the port calls alone.
    if (PopupMenus *menus = m_window.popupMenus()) {
        MenuTables &t = menus->tables();
        for (int row : {1, 3, 4})
            t.setRow(3, row, [this](int r, const QString &, int) { txMenuRow(r); });
        t.setRow(2, 6, [this](int r, const QString &, int) { rxMenuRow(r); });
    }
}

// The editors go first, while the members are still alive, because Form3's destructor calls
// setMainWindowAvailable on this object. Deleting skips closeEvent, so an overlay editor still
// open hands over nothing. An editor already closed has left a null pointer, which delete accepts.
ImagePrep::~ImagePrep()
{
    delete m_form3;
    delete m_edit;
}

QString ImagePrep::lang(int k) const
{
    return m_app.LangText.value(k);
}

// ---- the menu rows

void ImagePrep::setReceptionLabels()
{
    // The reception the card confirms, taken together from the RX pane: the
    // time (characters 13 to 35 of its caption) and the report (7 to 12),
    // and its "de" line.
    const RxPane *rx = m_window.panes().rx;
    // A missing pane gives an empty caption, and mid on a short text returns what is there or
    // nothing, so no length check is needed.
    const QString caption = rx ? rx->captionLabel()->text() : QString();
    m_reception.lastTime = caption.mid(12, 23).trimmed();
    m_reception.lastSnr = caption.mid(6, 6).trimmed();
    m_reception.senderLine = rx ? rx->senderLabel()->text() : QString();
}

void ImagePrep::txMenuRow(int row)
{
    if (row == 1) {
        // Must come before the opening, because Form3 copies the reception while it loads.
        setReceptionLabels();
        m_window.ports().panes->hideDropTarget();
        showOverlayEditor(m_app.txItemPath());
    } else if (row == 3 || row == 4) {
        // loadPic passes this mode on to the editor, so it is set first: row 3 crops, row 4 does
        // not.
        m_app.EditCropMode = row == 3;
        loadPic(m_app.txItemPath());
    }
}

void ImagePrep::rxMenuRow(int row)
{
    if (row != 6)
        return;
    // The TX still takes the received still's picture.
    if (const RxPane *rx = m_window.panes().rx)
        placeInTxPane(rx->lastPicture().toImage());
    setReceptionLabels();
    m_window.ports().panes->hideDropTarget();
    m_window.ports().video->closeVideoPlayer();
    showOverlayEditor(m_app.rxItemPath());
}

// ---- the port

void ImagePrep::showOverlayEditor(const QString &picturePath)
{
    // Form3 loads the picture named by SelectedFile, so the path is stored before it opens. An
    // empty path keeps the present selection.
    if (!picturePath.isEmpty())
        m_app.SelectedFile = picturePath;
    Form3::open(m_form3, m_app, *this);
}

void ImagePrep::loadPic(const QString &picturePath)
{
    // An open editor is just brought forward. Leaving m_editPath alone keeps it answering with the
    // file that editor was opened on.
    if (m_edit) {
        m_edit->raise();
        return;
    }
    m_editPath = picturePath;
    frmEdit::loadPic(m_edit, m_app, *this, m_app.EditCropMode);
}

// ---- what both editors need

QString ImagePrep::txItemPath() const { return m_editPath; }

QRect ImagePrep::mainWindowFrame() const { return m_window.frameGeometry(); }

void ImagePrep::setMainWindowAvailable(bool available)
{
    // Counted: the two editors may each hold it.
    m_editorsOpen = std::max(0, m_editorsOpen + (available ? -1 : 1));
    // With one editor open the count goes from 1 to 0 when it closes. Form3 releases a second time
    // in its destructor, and the floor at zero absorbs that.
    const bool free = m_editorsOpen == 0;
    m_window.setEnabled(free);
    m_window.setCloseBlocked(!free, free ? QString() : LanguageText(m_app, kTextCloseEditorFirst));
}

void ImagePrep::closeTooltip()
{
    if (Tooltip *tip = m_window.tooltip())
        tip->Unload();
}

void ImagePrep::info(const QString &message) { m_app.info(message); }

void ImagePrep::placeInTxPane(const QImage &picture)
{
    TxPane *tx = m_window.panes().tx;
    if (!tx || picture.isNull())
        return;
    tx->showPicture(picture, FitPicture(picture.width(), picture.height(), panes::kPaneWidth, panes::kPaneHeight));
}

void ImagePrep::showInTxPane(const QString &path, const QImage &picture)
{
    placeInTxPane(picture);
    // Compared before the path below is replaced. A result written to another file name gets a new
    // item name; the same name in another folder keeps the old one.
    if (m_app.txItemPath() != path && QFileInfo(path).fileName() != QFileInfo(m_app.txItemPath()).fileName())
        m_app.setTxItemName(panes::TxItemNameOf(path));
    m_app.setTxItemPath(path);
    m_app.SelectedFile = path;
}

void ImagePrep::showTxCaption(const QString &path)
{
    TxPane *tx = m_window.panes().tx;
    const QFileInfo file(path);
    // Size and length are read from the file on disk, so the captions describe what was written
    // and not the picture in the editor.
    const QSize size = ReadPictureFileSize(path);
    if (!tx || !file.exists() || !size.isValid())
        return;
    m_window.panes().rx->showCaptions(false);
    tx->setCaptions(panes::SenderLine(m_app.settings.OwnCallsign),
                    panes::TxCaption(m_app.txItemName(), size.width(), size.height(), panes::fileSize(file.size())));
    tx->showCaptions(true);
}

void ImagePrep::uploadItem(const QString &path)
{
    showTxCaption(path);
    flow::Start(this, uploadFlow(path));
}

// The path is taken by value because the coroutine goes on after the caller's string may be gone.
flow::Task<void> ImagePrep::uploadFlow(QString path)
{
    // The item stays as it is until its upload has ended.
    const PreparingItem preparing(m_app);
    // The frame can be destroyed while the upload is awaited; the notice then finds a null pointer
    // and does nothing.
    QPointer<TxFrame> frame = m_window.panes().txFrame;
    if (frame)
        frame->setUploadNoticeColour(QColor(240, 240, 240));
    // The notice says what the upload did, whatever it did.
    const panes::UploadNotice notice = [frame](const QString &text, bool done) {
        if (!frame)
            return;
        frame->setUploadNotice(text);
        if (done)
            frame->setUploadNoticeColour(QColor(0, 255, 0));
    };
    const bool ok = co_await panes::UploadTxItemAsync(m_app, m_server, path, notice);
    if (!ok)
        m_window.showTimedBox(panes::UploadFailureText(m_app), failureBoxMs);   // the hand-overs' failure box
}

// ---- what the overlay editor needs

QString ImagePrep::selectedFile() const { return m_app.SelectedFile; }

QImage ImagePrep::txPanePicture() const
{
    const TxPane *tx = m_window.panes().tx;
    return tx ? tx->picture()->pixmap().toImage() : QImage();
}

flow::Task<QImage> ImagePrep::lastRxPicture() const
{
    // The received picture itself, whole, from its file: the same after a
    // reception and after a restart (the pane keeps only a fitted copy). A
    // video gives the still its player left; a GIF its first frame.
    const QString item = m_app.dataPath(QStringLiteral("Last30Rx/image1"));
    // No received file gives a null picture, which the overlay editor reports to the user.
    if (!QFileInfo::exists(item))
        co_return QImage();
    const QString file = IsVideoKind(GetFileKind(item)) ? m_app.dataPath(QStringLiteral("VideoCapture.bmp")) : item;
    const DecodedPicture decoded = co_await DecodeFileAsync(file);
    co_return decoded.image;
}

ReceptionInfo ImagePrep::reception() const { return m_reception; }

PopupMenus *ImagePrep::popupMenus() const { return m_window.popupMenus(); }

// The item's path and name must be set before uploadItem, whose caption shows the item name. The
// file at `path` has to be written already, since its size is read from disk.
void ImagePrep::handOver(const QString &path, const QImage &picture)
{
    placeInTxPane(picture);
    m_app.setTxItemPath(path);
    m_app.setTxItemName(QFileInfo(path).fileName());
    m_app.SelectedFile = path;
    uploadItem(path);
    m_window.lblTab_Click(2);
}

void ImagePrep::closeVideoPlayer() { m_window.ports().video->closeVideoPlayer(); }

void ImagePrep::openDocument(const QUrl &address)
{
    // Other schemes, such as file, are ignored, so just web addresses reach the window's handler
    // or the desktop's.
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        return;
    if (m_window.openDocument)
        m_window.openDocument(address.toString());
    else
        QDesktopServices::openUrl(address);
}

} // namespace imageprep
