// Page switching: lblTab_Click is the one way to change the picture area's
// page; every call starts clean and builds the chosen page afresh.
#include "mainwindow.h"

#include "tabstrip.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cmath>

namespace {
bool isVideo(const QString &path)
{
    return IsVideoKind(GetFileKind(path));
}
} // namespace

void MainWindow::lblTab_Click(int index)
{
    m_state.CurrentTab = index;
    MoveTabs(index);
    for (QWidget *w : {static_cast<QWidget *>(m_panes.rx), static_cast<QWidget *>(m_panes.tx),
                       static_cast<QWidget *>(m_panes.cq73), picLastTx, picLastRx, picDS})
        w->hide();
    if (index != 4)
        m_panes.text->hide();
    m_panes.rx->showCaptions(false);
    m_panes.tx->showCaptions(false);
    // the caption strip and its divider belong to the Rx and Tx pages only
    linCaption->setVisible(index == 1 || index == 2);
    // every page window closes through its own port
    m_ports.video->closeVideoPlayer();
    m_ports.gallery->closeRx30();
    m_ports.gallery->closeTx30();
    m_ports.digiSites->closeDS();
    m_ports.panes->hideDropTarget();
    if (index == 1)
        m_ports.link->closeRxSmall();
    showPage(index);
}

void MainWindow::hidePagesForReception()
{
    for (QWidget *p : {static_cast<QWidget *>(m_panes.tx), static_cast<QWidget *>(m_panes.cq73), picLastRx,
                       picLastTx})
        p->hide();
}

void MainWindow::showPage(int index)
{
    const float s = m_state.settings.GuiScale;
    RxPane *picRx = m_panes.rx;
    TxPane *picTx = m_panes.tx;
    switch (index) {
    case 1:
        picRx->show();
        picRotate0->setPixmap(picRx->lastPicture());
        picRotate0->adjustSize();
        picRx->raise();
        picTx->showCaptions(false);
        picRx->showCaptions(true);
        m_ports.panes->showDropTarget();
        if (const QString rx = m_state.rxItemPath(); !rx.isEmpty() && isVideo(rx))
            m_ports.video->startVideo(rx, 1);
        break;
    case 2: {
        picTx->show();
        picRx->showCaptions(false);
        picTx->showCaptions(true);
        m_ports.panes->placeDropTarget(QRect(0, int(std::lround(25 * s)), picPics->width(),
                                       int(std::lround(picPics->height()))));
        m_ports.panes->showDropTarget();
        const QString txItem = m_state.txItemPath();
        const QString kind = txItem.isEmpty() ? QString() : GetFileKind(txItem);
        QLabel *imgTX = picTx->picture();
        AniPicture *AniGifTX = picTx->animation();
        imgTX->setVisible(kind != QLatin1String("gif"));
        AniGifTX->setVisible(kind == QLatin1String("gif"));
        if (IsVideoKind(kind))
            flow::Start(this, showTxClip(txItem));
        break;
    }
    case 3:
        m_panes.cq73->show();
        m_panes.cq73->showSlots();
        m_ports.panes->cmdCQs_Click(m_state.cqMode() ? 0 : 1);
        break;
    case 4:
        m_panes.text->layoutPage(m_state.settings.GuiScale, m_state.settings.TxTextFont,
                                 m_state.settings.UseSenderFont);
        m_panes.text->show();
        m_panes.text->raise();
        m_panes.text->update();
        break;
    case 5:
        picLastRx->show();
        m_ports.gallery->showRx30(picLastRx);
        break;
    case 6:
        picLastTx->show();
        m_ports.gallery->showTx30(picLastTx);
        break;
    case 7:
        picDS->show();
        m_ports.digiSites->showDS(picDS);
        break;
    default:
        break; // no page: the picture area stays empty
    }
}


// The TX page of a clip: the clip plays, and its still (none for a clip with
// sound only) stands in the pane once the player has written it.
flow::Task<void> MainWindow::showTxClip(QString txItem)
{
    const quint64 serial = ++m_txClipSerial;
    TxPane *picTx = m_panes.tx;
    AniPicture *AniGifTX = picTx->animation();
    AniGifTX->LoadFile(QString());
    co_await m_ports.video->playVideo(txItem, 1);
    if (serial != m_txClipSerial || m_state.txItemPath() != txItem)
        co_return;   // another page or item since
    QLabel *imgTX = picTx->picture();
    const QString stillFile = m_state.dataPath(QStringLiteral("VideoCapture.bmp"));
    if (!QFileInfo::exists(stillFile)) {
        // A clip with sound only leaves no still: no earlier clip's
        // picture stands for it.
        picGetSize->clear();
    } else if (const QPixmap still(stillFile); !still.isNull()) {
        picGetSize->setPixmap(still); // a still that cannot be read leaves the one before
        picGetSize->adjustSize();
    }
    imgTX->hide();
    imgSize->clear();
    AniGifTX->hide();
    AniGifTX->LoadFile(QString());
    const QPixmap shown = picGetSize->pixmap();
    if (!shown.isNull()) {
        // the still fitted into the pane's 685 x 514 units, centred
        const QRectF f = FitPicture(shown.width(), shown.height(), 685, 514);
        imgTX->setGeometry(mainlayout::unitRect(f.x(), f.y(), f.width(), f.height(), picTx->size(), 685, 514));
    }
    imgTX->setPixmap(shown);
    imgTX->show();
}
