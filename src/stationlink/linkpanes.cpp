// The station link's side of the picture panes: the received item shown by
// the reception and by the pane refresh, send to TX with its three entry
// points, the text message, and the block-list panel.
#include "stationlink.h"

#include "mainwindow/mainlayout.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowstyle.h"
#include "panes/lastrx.h"
#include "panes/panelayout.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "rxsmall.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/net.h"
#include "services/pictures.h"
#include "services/speech.h"
#include "textitem.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace stationlink {

namespace {
enum Entry { LoadButton, ReceivedPicture, Dropped };
}

void StationLink::placePicture(QWidget *pane, QWidget *surface, const QRectF &fit)
{
    if (fit.isEmpty())
        return; // no size: the control keeps its place
    surface->setGeometry(mainlayout::unitRect(fit.x(), fit.y(), fit.width(), fit.height(), pane->size(),
                                              panes::kPaneWidth, panes::kPaneHeight));
}

// ---- received item

void StationLink::loadLastRx()
{
    MainWindow *w = window;
    if (!w)
        return;
    w->AniGifRX->hide();
    w->imgRx->hide();
    if (!QFileInfo::exists(m_app.dataPath(QStringLiteral("Last30Rx/image1")))) {
        // Nothing received yet: no captions rather than a caption of nothing.
        w->lblRxName->clear();
        w->lblRxDe->clear();
        return;
    }
    const panes::LastRxPane p = panes::LoadLastRx(m_app, [this](const QString &path) {
        startVideo(path, 1);
        return m_app.dataPath(QStringLiteral("VideoCapture.bmp"));
    });
    m_app.setRxItemPath(p.itemPath.isEmpty() ? m_app.dataPath(QStringLiteral("Last30Rx/image1")) : p.itemPath);
    net::pumpEvents();
    if (p.animated) {
        placePicture(w->picRx, w->AniGifRX, p.fit);
        w->AniGifRX->LoadFile(m_app.rxItemPath());
        w->AniGifRX->show();
        w->AniGifRX->Play();
        w->imgLastRx->setPixmap(QPixmap::fromImage(w->AniGifRX->FramePicture(0)));
    } else if (!p.picture.isNull()) {
        placePicture(w->picRx, w->imgRx, p.fit);
        w->imgRx->setPixmap(QPixmap::fromImage(p.picture));
        w->imgRx->show();
        w->imgLastRx->setPixmap(w->imgRx->pixmap());
    }
    net::pumpEvents();
    w->lblTxDe->hide();
    w->lblTxName->hide();
    w->lblRxName->setText(p.caption);
    w->lblRxDe->setText(p.senderLine);
    w->lblRxDe->show();
}

QSize StationLink::showItem(QString *itemPath, const QString &kind)
{
    Q_UNUSED(kind); // the display follows the file the path names now
    MainWindow *w = window;
    if (!w)
        return MeasurePicture(*itemPath);
    w->AniGifRX->LoadFile(QString());
    w->imgRx->clear();
    net::pumpEvents();
    w->AniGifRX->hide();
    w->imgRx->hide();
    w->picRx->show();
    if (m_app.CurrentTab == 4) {
        if (!m_small)
            m_small = new RxSmallWindow();
        m_small->Start(m_app, itemPath, m_rx->receivedCallsign(), w->mapToGlobal(QPoint(0, 0)),
                       [this](const QString &path) {
                           startVideo(path, 1);
                           return m_app.dataPath(QStringLiteral("VideoCapture.bmp"));
                       });
        net::pumpEvents();
        w->picRx->hide();
    } else {
        w->lblTab_Click(1);
        w->picTxText->hide();
    }
    for (QWidget *p : {w->picTx, w->picCQ, w->picLastRx, w->picLastTx})
        p->hide();

    const ItemDisplay plan = PlanItemDisplay(*itemPath);
    if (plan == ItemDisplay::Video) {
        startVideo(*itemPath, 1);
        *itemPath = m_app.dataPath(QStringLiteral("VideoCapture.bmp"));
    } else if (plan == ItemDisplay::Convert) {
        if (ConvertToTempJpg(m_app, *itemPath))
            *itemPath = m_app.dataPath(QStringLiteral("Temp.jpg"));
    }
    const QImage picture = LoadPictureAnyFormat(*itemPath);
    const QRectF fit = panes::FitPicture(picture.width(), picture.height());
    m_app.setRxItemPath(*itemPath);
    if (plan == ItemDisplay::Animated) {
        placePicture(w->picRx, w->AniGifRX, fit);
        w->AniGifRX->LoadFile(*itemPath);
        w->AniGifRX->show();
        w->AniGifRX->Play();
        net::pumpEvents();
        w->imgLastRx->setPixmap(QPixmap::fromImage(w->AniGifRX->FramePicture(0)));
    } else {
        placePicture(w->picRx, w->imgRx, fit);
        w->imgRx->setPixmap(QPixmap::fromImage(picture));
        w->imgRx->setVisible(m_app.CurrentTab != 4);
        net::pumpEvents();
        w->imgLastRx->setPixmap(w->imgRx->pixmap());
    }
    return picture.isNull() ? QSize() : picture.size();
}

void StationLink::showReceivedCaptions(const QString &senderLine, const QString &caption)
{
    if (!window)
        return;
    window->lblRxDe->setText(senderLine);
    window->lblRxName->setText(caption);
    if (m_app.CurrentTab == 1) {
        window->lblRxDe->show();
        window->lblRxName->show();
        window->lblTxDe->hide();
        window->lblTxName->hide();
    }
}

void StationLink::showTextMessage(const QString &callsign, const TextReception &text)
{
    MainWindow *w = window;
    if (!w)
        return;
    w->lblTab_Click(4);
    if (w->lblDe)
        w->lblDe->setText(panes::SenderLine(callsign));
    if (!w->txtRxText)
        return;
    // The sender's font: "Face_Size_Bold_Italic"; a part that does not read
    // keeps the box's own.
    const QStringList f = text.fontSpec.split(u'_');
    QFont font = w->txtRxText->font();
    if (f.size() == 4) {
        if (!f[0].isEmpty())
            font.setFamily(f[0]);
        bool ok = false;
        const double size = QLocale().toDouble(f[1], &ok);
        if (ok && size > 0 && size < 200)
            font.setPointSizeF(size);
        font.setBold(f[2] == QLatin1String("True"));
        font.setItalic(f[3] == QLatin1String("True"));
    }
    w->txtRxText->setFont(font);
    w->txtRxText->setPlainText(text.message);
}

void StationLink::speak(const QString &message)
{
    if (!speechAllowed || message.isEmpty())
        return;
    Speak(m_app, message);
}

// ---- send to TX

void StationLink::cmdLoadPic_Click()
{
    if (!window)
        return;
    setBackground(window->lblUploading, QColor(240, 240, 240));
    QString p = openPictureDialog
                    ? openPictureDialog()
                    : QFileDialog::getOpenFileName(
                          window, QString(), m_app.settings.LastPictureFolder,
                          QStringLiteral("Image Files (.bmp, .jpg,  .gif, .png, .jp2) (*.bmp *.jpg *.gif *.png *.jp2);;"
                                         "Video Files (.mp4, .mpg, .avi) (*.mp4 *.mpg *.avi)"));
    p.remove(u'\r');
    if (p.isEmpty()) {
        m_app.setUploadFailed(false);
        return;
    }
    m_app.SelectedFile = p;
    m_app.settings.LastPictureFolder = QFileInfo(p).absolutePath() + u'/';
    sendToTx(p, LoadButton);
}

void StationLink::RxPictureToTx()
{
    if (!window)
        return;
    setBackground(window->lblUploading, QColor(240, 240, 240));
    window->lblUploading->clear();
    sendToTx(m_app.dataPath(QStringLiteral("Last30Rx/image1")), ReceivedPicture);
}

void StationLink::DragDrop(const QString &fnPath) { sendToTx(fnPath, Dropped); }

void StationLink::sendToTx(const QString &path, int entry)
{
    MainWindow *w = window;
    if (!w)
        return;
    m_app.setUploadFailed(false);
    m_app.setTxItemPath(path);
    if (entry != Dropped)
        m_app.setTxItemName(panes::TxItemNameOf(path));
    if (entry != ReceivedPicture)
        w->lblTab_Click(2);
    const QString kind = entry == LoadButton ? panes::KindByExtension(path) : GetFileKind(path);
    const panes::TxItem item = panes::PrepareTxItem(m_app, path, kind);
    const bool video = panes::IsVideoKind(kind);
    auto captions = [&](bool withSize) {
        w->lblRxDe->hide();
        w->lblRxName->hide();
        w->lblTxDe->setText(item.senderLine);
        w->lblTxName->setText(withSize ? item.caption
                                       : panes::TxCaption(item.itemName, item.width, item.height, QString()).trimmed());
        w->lblTxDe->show();
        w->lblTxName->show();
    };

    if (video && entry == ReceivedPicture)
        startVideo(path, 1);
    if (item.pictureFailed) {
        showUploadFailure();
        m_app.setUploadFailed(false);
        if (entry == ReceivedPicture)
            captions(true);
        return;
    }
    if (!video) {
        net::pumpEvents();
        if (kind == QLatin1String("gif")) {
            w->imgTX->hide();
            placePicture(w->picTx, w->AniGifTX, item.fit);
            w->AniGifTX->LoadFile(path);
            w->AniGifTX->show();
            w->AniGifTX->Play();
        } else {
            w->AniGifTX->hide();
            w->AniGifTX->LoadFile(QString());
            placePicture(w->picTx, w->imgTX, item.fit);
            w->imgTX->setPixmap(QPixmap::fromImage(item.picture));
            w->imgTX->show();
        }
    }
    w->lblUploading->setText(lang(90));
    if (entry == ReceivedPicture)
        w->lblTab_Click(2);
    if (entry == LoadButton)
        captions(true);
    else if (entry == Dropped)
        captions(false);

    const bool ok = panes::UploadTxItem(m_app, m_server, path);
    if (entry == Dropped)
        m_app.setTxItemName(item.itemName);
    if (!ok) {
        showUploadFailure();
        m_app.setUploadFailed(false);
    } else {
        w->lblUploading->setText(lang(108));
        setBackground(w->lblUploading, QColor(0, 255, 0));
    }
    if (entry != LoadButton)
        captions(true);
}

void StationLink::cmdTxText_Click()
{
    if (!window || !window->txtTxText)
        return;
    const QFont f = window->txtTxText->font();
    const QString spec = MessageFontSpec(f.family(), f.pointSizeF(), f.bold(), f.italic());
    m_tx->textPress(spec, window->txtTxText->toPlainText());
}

// ---- block-list panel

void StationLink::layoutBlockPanel()
{
    MainWindow *w = window;
    const double s = m_app.settings.GuiScale;
    const panes::BlockPanelLayout l = panes::LayoutBlockPanel(s);
    w->picBlock->setGeometry(
        panes::BlockPanelRect(w->frRx->geometry(), w->settingsButton.holder->geometry()));
    w->lblBorder->setGeometry(w->picBlock->contentsRect());
    const QFont f = arial(l.fontSize);
    auto place = [&](QWidget *c, const QRect &r, const QString *text = nullptr) {
        c->setFont(f);
        c->setGeometry(r);
        if (auto *label = qobject_cast<QLabel *>(c); label && text)
            label->setText(*text);
        c->raise();
    };
    const QString title = lang(47), callsign = lang(18);
    place(w->lblBlock, l.title, &title);
    place(w->lblCallsign, l.callsignCaption, &callsign);
    place(w->lstBlock, l.list);
    place(w->txtBlock, l.textBox);
    for (auto [b, r, k] : {std::tuple{&w->addButton, l.add, 24}, std::tuple{&w->removeButton, l.remove, 25},
                           std::tuple{&w->closeButton, l.close, 45}}) {
        b->cmd->setFont(f);
        b->setGeometry(r);
        b->cmd->setText(lang(k));
        b->holder->raise();
    }
}

void StationLink::ShowBlockList()
{
    MainWindow *w = window;
    if (!w)
        return;
    layoutBlockPanel();
    w->lstBlock->clear();
    w->lstBlock->addItems(m_blocks.entries());
    w->picBlock->show();
    w->picBlock->raise();
    w->txtBlock->setFocus();
}

void StationLink::cmdAdd_Click()
{
    if (!window)
        return;
    m_blocks.add(window->txtBlock->text());
    window->lstBlock->clear();
    window->lstBlock->addItems(m_blocks.entries());
}

void StationLink::cmdRemove_Click()
{
    if (!window)
        return;
    const int row = window->lstBlock->currentRow();
    if (row < 0 || !window->lstBlock->currentItem() || !window->lstBlock->currentItem()->isSelected())
        return;
    m_blocks.removeAt(row);
    window->lstBlock->clear();
    window->lstBlock->addItems(m_blocks.entries());
}

void StationLink::cmdClose_Click()
{
    if (!window)
        return;
    window->picBlock->hide();
    m_blocks.save(m_app.dataPath(QStringLiteral("Block.txt")));
    m_onAir.markBlocked(m_blocks.entries());
    showOnAirRows();
}

} // namespace stationlink
