// Page switching: lblTab_Click is the one way to change the picture area's
// page; every call starts clean and builds the chosen page afresh.
#include "mainwindow.h"

#include "tabstrip.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cmath>

namespace {
const QString kVideoKinds = QStringLiteral("avimp4mpg");

bool isVideo(const QString &path)
{
    const QString k = GetFileKind(path);
    return k.size() == 3 && kVideoKinds.contains(k);
}
} // namespace

void MainWindow::lblTab_Click(int index)
{
    m_state.CurrentTab = index;
    MoveTabs(index);
    for (QWidget *w : {picRx, picTx, picCQ, picLastTx, picLastRx, picDS})
        w->hide();
    if (index != 4)
        picTxText->hide();
    lblRxName->hide();
    lblTxName->hide();
    // every page window closes through its own port
    m_ports.video->closeVideoPlayer();
    m_ports.gallery->closeRx30();
    m_ports.gallery->closeTx30();
    m_ports.digiSites->closeDS();
    m_ports.panes->hideDropTarget();
    if (index == 1)
        m_ports.link->closeRxSmall();
    QCoreApplication::processEvents();
    showPage(index);
}

void MainWindow::showPage(int index)
{
    const float s = m_state.settings.GuiScale;
    switch (index) {
    case 1:
        picRx->show();
        picRotate0->setPixmap(imgRx->pixmap());
        picRotate0->adjustSize();
        picRx->raise();
        lblTxDe->hide();
        lblTxName->hide();
        lblRxDe->show();
        lblRxName->show();
        m_ports.panes->showDropTarget();
        if (const QString rx = m_state.rxItemPath(); !rx.isEmpty() && isVideo(rx))
            m_ports.video->startVideo(rx, 1);
        break;
    case 2: {
        picTx->show();
        lblRxDe->hide();
        lblRxName->hide();
        lblTxDe->show();
        lblTxName->show();
        m_ports.panes->placeDropTarget(QRect(0, int(std::lround(25 * s)), picPics->width(),
                                       int(std::lround(picPics->height()))));
        m_ports.panes->showDropTarget();
        const QString txItem = m_state.txItemPath();
        const QString kind = txItem.isEmpty() ? QString() : GetFileKind(txItem);
        imgTX->setVisible(kind != QLatin1String("gif"));
        AniGifTX->setVisible(kind == QLatin1String("gif"));
        if (kind.size() == 3 && kVideoKinds.contains(kind)) {
            m_ports.video->startVideo(txItem, 1);
            AniGifTX->LoadFile(QString());
            QPixmap still(m_state.dataPath(QStringLiteral("VideoCapture.bmp")));
            if (!still.isNull()) {
                picGetSize->setPixmap(still); // a still that cannot be read leaves the one before
                picGetSize->adjustSize();
            }
            imgTX->hide();
            imgSize->clear();
            AniGifTX->hide();
            AniGifTX->LoadFile(QString());
            QCoreApplication::processEvents();
            const QPixmap shown = picGetSize->pixmap();
            if (!shown.isNull()) {
                // the still fitted into the pane's 685 x 514 units, centred
                const QRectF f = mainlayout::fitPicture(shown.width(), shown.height(), 685, 514);
                imgTX->setGeometry(mainlayout::unitRect(f.x(), f.y(), f.width(), f.height(), picTx->size(), 685, 514));
            }
            imgTX->setPixmap(shown);
            imgTX->show();
        }
        break;
    }
    case 3:
        picCQ->show();
        picCQ73->setGeometry(picCQ->rect());
        if (imgCQ73.size() < 17) {
            imgCQ73.resize(17);
            shpCQ73.resize(17);
            for (int i = 2; i <= 16; ++i) {
                if (!shpCQ73[i]) {
                    shpCQ73[i] = new QFrame(picCQ73);
                    shpCQ73[i]->setAutoFillBackground(true);
                    shpCQ73[i]->setPalette(shpCQ73[1]->palette());
                }
                if (!imgCQ73[i]) {
                    imgCQ73[i] = new QLabel(picCQ73);
                    imgCQ73[i]->setScaledContents(true);
                }
                shpCQ73[i]->show();
                imgCQ73[i]->show();
            }
        }
        m_ports.panes->cmdCQs_Click(m_state.cqMode() ? 0 : 1);
        break;
    case 4:
        layoutTextPage();
        picTxText->show();
        picTxText->raise();
        picTxText->update();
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
        QCoreApplication::processEvents();
        m_ports.digiSites->showDS(picDS);
        QCoreApplication::processEvents();
        break;
    default:
        break; // no page: the picture area stays empty
    }
}

void MainWindow::layoutTextPage()
{
    const float s = m_state.settings.GuiScale;
    const QSize px = picTxText->size();
    auto at = [px](double x, double y, double w, double h) {
        return mainlayout::unitRect(x, y, w, h, px, 685, 514);
    };
    lblRxText->setGeometry(at(5, 30, 35, 25));
    txtRxText->setGeometry(at(0, 60, 685, 186));
    txtTxText->setGeometry(at(0, 305, 685, 186));
    txTextButton.setGeometry(at(86, 277, 95, 25));
    lblTxText->setGeometry(at(10, 285, 30, 20));
    txFontButton.setGeometry(at(292, 252, 165, 25));
    optFont[0]->setGeometry(at(295, 6, 170, 25));
    optFont[1]->setGeometry(at(295, 31, 170, 25));
    lblMsg30->setGeometry(at(480, 31, 205, 25));
    lblArrow->setGeometry(at(661, 32, 21, 21));
    saveMsgButton.setGeometry(at(292, 277, 165, 25));
    lblSavedMsg->setGeometry(at(470, 277, 215, 25));
    lblCboArrow->setGeometry(at(661, 278, 21, 21));
    rxClearButton.setGeometry(at(105, 31, 100, 25));
    speakButton.setGeometry(at(210, 31, 80, 25));
    txClearButton.setGeometry(at(186, 277, 100, 25));
    txSpeakButton.setGeometry(at(186, 252, 100, 25));
    lblDe->setGeometry(at(5, 45, 75, 25));
    lblArrow->raise();
    lblCboArrow->raise();

    // the outgoing text's font from its specification: face_size_bold_italic
    const QStringList spec = m_state.settings.TxTextFont.split(QLatin1Char('_'));
    QFont f = txtTxText->font();
    if (spec.size() > 0 && !spec[0].isEmpty())
        f.setFamily(spec[0]);
    bool ok = false;
    const double size = spec.size() > 1 ? spec[1].toDouble(&ok) : 0;
    if (ok && size > 0)
        f.setPointSizeF(size);
    if (spec.size() > 2)
        f.setBold(spec[2].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    if (spec.size() > 3)
        f.setItalic(spec[3].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    txtTxText->setFont(f);
    optFont[m_state.settings.UseSenderFont ? 0 : 1]->setChecked(true);

    auto points = [s](QWidget *w) {
        QFont fw = w->font();
        fw.setPointSizeF(10.0 * s);
        w->setFont(fw);
    };
    for (QWidget *w : std::initializer_list<QWidget *>{
             lblRxText, optFont[0], optFont[1], lblMsg30, lblArrow, lblTxText, txTextButton.cmd, txFontButton.cmd,
             saveMsgButton.cmd, rxClearButton.cmd, txClearButton.cmd, lblSelMsg, lblSavedMsg, lblCboArrow,
             speakButton.cmd, lblDe})
        points(w);
}
