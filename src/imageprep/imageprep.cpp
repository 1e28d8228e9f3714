#include "imageprep.h"

#include "mainwindow/mainlayout.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowstyle.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "widgets/anipicture.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace imageprep {

ImagePrep::ImagePrep(AppState &app, MainWindow &window, ServerItem &server)
    : m_app(app), m_window(window), m_server(server)
{
    if (PopupMenus *menus = m_window.popupMenus()) {
        MenuTables &t = menus->tables();
        for (int row : {1, 3, 4})
            t.setRow(3, row, [this](int r, const QString &, int) { txMenuRow(r); });
        t.setRow(2, 6, [this](int r, const QString &, int) { rxMenuRow(r); });
    }
}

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
    // The reception the card confirms: time and report from the RX caption,
    // the sender from the RX pane's "de" line.
    const QString caption = m_window.lblRxName ? m_window.lblRxName->text() : QString();
    if (m_window.lblLastTime)
        m_window.lblLastTime->setText(caption.mid(12, 23).trimmed());
    if (m_window.lblLastSNR)
        m_window.lblLastSNR->setText(caption.mid(6, 6).trimmed());
    if (m_window.lblLastCall && m_window.lblRxDe)
        m_window.lblLastCall->setText(QString(m_window.lblRxDe->text()).remove(QStringLiteral("de ")));
}

void ImagePrep::txMenuRow(int row)
{
    if (row == 1) {
        setReceptionLabels();
        m_window.ports().panes->hideDropTarget();
        showOverlayEditor(m_app.txItemPath());
    } else if (row == 3 || row == 4) {
        m_app.EditCropMode = row == 3;
        loadPic(m_app.txItemPath());
    }
}

void ImagePrep::rxMenuRow(int row)
{
    if (row != 6)
        return;
    // The TX still takes the received still's picture.
    if (m_window.imgTX && m_window.imgRx && !m_window.imgRx->pixmap().isNull()) {
        const QImage rx = m_window.imgRx->pixmap().toImage();
        placeInTxPane(rx);
    }
    setReceptionLabels();
    m_window.ports().panes->hideDropTarget();
    m_window.ports().video->closeVideoPlayer();
    showOverlayEditor(m_app.rxItemPath());
}

// ---- the port

void ImagePrep::showOverlayEditor(const QString &picturePath)
{
    if (!picturePath.isEmpty())
        m_app.SelectedFile = picturePath;
    Form3::open(m_form3, m_app, *this);
}

void ImagePrep::loadPic(const QString &picturePath)
{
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
    const bool free = m_editorsOpen == 0;
    m_window.setEnabled(free);
    m_window.setCloseBlocked(!free, free ? QString() : QStringLiteral("Close the picture editor first."));
}

void ImagePrep::closeTooltip()
{
    if (Tooltip *tip = m_window.tooltip())
        tip->Unload();
}

void ImagePrep::info(const QString &message) { m_app.info(message); }

void ImagePrep::placeInTxPane(const QImage &picture)
{
    MainWindow &w = m_window;
    if (!w.imgTX || !w.picTx || picture.isNull())
        return;
    const QRectF fit = panes::FitPicture(picture.width(), picture.height());
    if (!fit.isEmpty())
        w.imgTX->setGeometry(mainlayout::unitRect(fit.x(), fit.y(), fit.width(), fit.height(), w.picTx->size(),
                                                  panes::kPaneWidth, panes::kPaneHeight));
    w.imgTX->setPixmap(QPixmap::fromImage(picture));
    if (w.AniGifTX) {
        w.AniGifTX->hide();
        w.AniGifTX->LoadFile(QString());
    }
    w.imgTX->show();
}

void ImagePrep::showInTxPane(const QString &path, const QImage &picture)
{
    placeInTxPane(picture);
    if (m_app.txItemPath() != path && QFileInfo(path).fileName() != QFileInfo(m_app.txItemPath()).fileName())
        m_app.setTxItemName(panes::TxItemNameOf(path));
    m_app.setTxItemPath(path);
    m_app.SelectedFile = path;
}

void ImagePrep::uploadItem(const QString &path)
{
    MainWindow &w = m_window;
    if (w.lblUploading) {
        setBackground(w.lblUploading, QColor(240, 240, 240));
        w.lblUploading->setText(lang(90));
    }
    if (!panes::UploadTxItem(m_app, m_server, path)) {
        // The hand-overs' failure box: 15 seconds.
        const int saved = w.timedBoxMs;
        w.timedBoxMs = failureBoxMs;
        w.showTimedBox(panes::UploadFailureText());
        w.timedBoxMs = saved;
        return;
    }
    if (w.lblUploading) {
        w.lblUploading->setText(lang(108));
        setBackground(w.lblUploading, QColor(0, 255, 0));
    }
}

// ---- what the overlay editor needs

QString ImagePrep::selectedFile() const { return m_app.SelectedFile; }

QImage ImagePrep::txPanePicture() const
{
    return m_window.imgTX ? m_window.imgTX->pixmap().toImage() : QImage();
}

QImage ImagePrep::lastRxPicture() const
{
    return m_window.imgLastRx ? m_window.imgLastRx->pixmap().toImage() : QImage();
}

ReceptionInfo ImagePrep::reception() const
{
    const MainWindow &w = m_window;
    return {w.lblRxDe ? w.lblRxDe->text() : QString(), w.lblLastTime ? w.lblLastTime->text() : QString(),
            w.lblLastSNR ? w.lblLastSNR->text() : QString()};
}

PopupMenus *ImagePrep::popupMenus() const { return m_window.popupMenus(); }

void ImagePrep::handOver(const QString &path, const QImage &picture)
{
    MainWindow &w = m_window;
    placeInTxPane(picture);
    if (w.picRotate0)
        w.picRotate0->setPixmap(QPixmap::fromImage(picture));
    m_app.setTxItemPath(path);
    m_app.setTxItemName(QFileInfo(path).fileName());
    m_app.SelectedFile = path;
    uploadItem(path);
    w.lblTab_Click(2);
}

void ImagePrep::closeVideoPlayer() { m_window.ports().video->closeVideoPlayer(); }

void ImagePrep::openDocument(const QUrl &address)
{
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        return;
    if (m_window.openDocument)
        m_window.openDocument(address.toString());
    else
        QDesktopServices::openUrl(address);
}

} // namespace imageprep
