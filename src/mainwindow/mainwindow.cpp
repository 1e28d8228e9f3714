#include "mainwindow.h"

#include "filehelpers.h"
#include "secretstore.h"
#include "serverfile.h"
#include "skins.h"
#include "windowstyle.h"
#include "tabstrip.h"
#include "services/appstate.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "widgets/anipicture.h"
#include "widgets/infobox.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"
#include "widgets/videoplayer.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QTimer>
#include <QUrl>
#include <cmath>


namespace {
// The video player of the widgets, centred on the main window.
class PlayerPort : public VideoPort {
public:
    PlayerPort(AppState &state, QWidget *window) : m_state(state), m_window(window) {}
    void startVideo(const QString &path, int source) override
    {
        PlayerHooks hooks;
        hooks.mainWindow = m_window;
        VideoPlayer::startup(m_state, path, source, hooks);
    }
    void closeVideoPlayer() override { VideoPlayer::closePlayer(); }

private:
    AppState &m_state;
    QPointer<QWidget> m_window;
};
} // namespace

MainWindow::MainWindow(AppState &state, Modem *modemIn, const Ports &ports, QWidget *parent)
    : QWidget(parent), modem(modemIn), m_state(state), m_ports(ports)
{
    if (!m_ports.video) {
        m_ownVideo = std::make_unique<PlayerPort>(state, this);
        m_ports.video = m_ownVideo.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Talvo"));
    setWindowIcon(windowIcon());
    setMouseTracking(true);
    openDocument = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    buildControls();
    lblSNR->setText(m_state.signalReport());
    connect(&m_state, &AppState::signalReportChanged, lblSNR, &QLabel::setText);
    m_layout = mainlayout::compute(1.0f, QString());

    m_menus = std::make_unique<PopupMenus>(m_state);
    registerMenus();
    m_tooltip = new Tooltip(1.0);
    m_menus->setTooltip(m_tooltip);
    m_infoBox = new UniMsgBox(m_state);
    m_state.showInfoBox = [this](const QString &prompt) {
        if (m_infoBox)
            m_infoBox->info(prompt, this);
    };
    m_state.TxProgress = this;
    m_state.LanguageCaptions = this;
}

MainWindow::~MainWindow()
{
    if (m_state.TxProgress == this)
        m_state.TxProgress = nullptr;
    if (m_state.LanguageCaptions == this)
        m_state.LanguageCaptions = nullptr;
    m_state.showInfoBox = nullptr;
    m_menus.reset();
    delete m_tooltip.data();
    delete m_infoBox.data();
}

void MainWindow::Timer4_Timer()
{
    if (++timer4Ticks >= 10) {
        timer4Ticks = 0;
        m_ports.link->ListOnAir();
    }
}

QString MainWindow::Decrypt(const QString &name, qint32 key)
{
    return serverfile::Decrypt(name, key).value_or(QString());
}

void MainWindow::applyFrameFonts(double s)
{
    for (FramePanel *g : {frRx, frTx})
        g->setFont(arial(10 * s, true));
}

void MainWindow::FormLayout()
{
    const float s = m_state.settings.GuiScale;
    m_layout = mainlayout::compute(s, m_state.settings.PanelSide);
    const auto &l = m_layout;
    setFixedSize(l.W, l.H);
    LayoutWidth = l.W;
    LayoutHeight = l.H;

    cmdLeft->setVisible(!l.columnLeft);
    cmdRight->setVisible(l.columnLeft);
    frRx->setGeometry(l.frRx);
    frTx->setGeometry(l.frTx);
    frOnAir->setGeometry(l.frOnAir);
    picPics->setGeometry(l.picPics);
    cmdRight->setGeometry(l.cmdRight);
    cmdLeft->setGeometry(l.cmdLeft);
    settingsButton.cmd->setFont(arial(l.font10, true));
    settingsButton.setGeometry(l.picSettings);

    picTabstrip->setGeometry(l.picTabstrip);
    MoveTabs(1);
    picRx->setGeometry(l.picRx);
    picTx->setGeometry(l.picTx);
    picCQ->setGeometry(l.picCQ);
    picLastTx->setGeometry(l.picLastTx);
    picLastRx->setGeometry(l.picLastRx);
    picDS->setGeometry(l.picDS);
    picTxText->setGeometry(l.picTxText);

    for (QLabel *c : {lblRxDe, lblTxDe, lblRxName, lblTxName})
        c->setFont(arial(l.font10, true));
    lblRxName->clear();
    lblTxName->clear();
    lblTxName->hide();
    lblRxDe->setGeometry(l.lblRxDe);
    lblTxDe->setGeometry(l.lblTxDe);
    lblRxName->setGeometry(l.lblRxName);
    lblTxName->setGeometry(l.lblTxName);
    AniGifRX->setGeometry(picRx->rect());
    imgTX->setGeometry(picTx->rect());
    QCoreApplication::processEvents();

    lblFrom->setFont(arial(l.font10, true));
    lblFrom->setGeometry(l.lblFrom);
    lblCall->setFont(arial(l.font12, true));
    picCall->setGeometry(l.picCall);
    lblCall->setGeometry(picCall->rect());
    picInfo->setGeometry(l.picInfo);
    picFreq->setGeometry(l.picFreq);
    picMode->setGeometry(l.picMode);
    picSNR->setGeometry(l.picSNR);
    for (QLabel *c : {lblFreq, lblMode, lblSNR}) {
        c->setGeometry(0, -1, c->parentWidget()->width(), c->parentWidget()->height());
        c->setFont(arial(l.font10, true));
    }
    picMode->raise();
    picView->setGeometry(l.picView);
    ModemView->setGeometry(l.modemView);

    loadPicButton.cmd->setFont(arial(l.font10, true));
    loadPicButton.setGeometry(l.picLoadPic);
    picUploading->setGeometry(l.picUploading);
    lblUploading->setFont(arial(l.font10, true));
    lblUploading->setGeometry(picUploading->rect());
    transmitButton.cmd->setFont(arial(l.font10, true));
    transmitButton.setGeometry(l.picTransmit);
    cqButton.cmd->setFont(arial(l.font10, true));
    cqButton.setGeometry(l.piccmdCQ);
    lblIDon->setGeometry(l.lblIDon);
    lblRPTRon->setGeometry(l.lblRPTRon);
    cboFreq->setFont(courier(l.font11));
    cboFreq->setGeometry(l.cboFreq.x(), l.cboFreq.y(), l.cboFreq.width(), cboFreq->sizeHint().height());
    tuneButton.cmd->setFont(arial(l.font10, true));
    tuneButton.setGeometry(l.picTune);
    picTxProg->setGeometry(l.picTxProg);
    lblTxProg->setGeometry(l.lblTxProg);

    lblOnAir->setFont(arial(l.font10, true));
    lblOnAir->setGeometry(l.lblOnAir);
    lblRxOk->setFont(arial(l.font10, true));
    lblRxOk->setGeometry(l.lblRxOk);
    if (l.listFont > 0) {
        lstOnAir->setFont(courier(l.listFont));
        lstRxOk->setFont(courier(l.listFont));
    }
    setBackground(lstOnAir, QColor(240, 240, 240));
    setBackground(lstRxOk, QColor(240, 240, 240));
    lstOnAir->setGeometry(l.lstOnAir);
    lstRxOk->setGeometry(l.lstRxOk);
    applyFrameFonts(s);

    picMsg->setGeometry(l.picMsg);
    lblMsg->setFont(arial(l.font14, true));
    lblMsg->setGeometry(picMsg->rect());
    lblUpProg->setGeometry(mainlayout::areaRect(3, 5, 100, 8, picMsg->size()));
    picBlock->setGeometry(l.picBlock);

    picRx->show();
    for (QWidget *w : {picTx, picCQ, picLastTx, picLastRx, picDS})
        w->hide();

    applySkins();
    applyColours();

    // texts of the text page from the language's main texts
    const QStringList &mt = m_state.MainTexts;
    auto text = [&mt](int item) { return item < mt.size() ? mt.at(item) : QString(); };
    auto set = [](auto *w, const QString &t) {
        if (w && !t.isEmpty())
            w->setText(t);
    };
    set(rxClearButton.cmd, text(6));
    set(txClearButton.cmd, text(6));
    set(speakButton.cmd, text(7));
    set(txSpeakButton.cmd, text(7));
    set(optFont[0], text(8));
    set(optFont[1], text(9));
    set(txFontButton.cmd, text(9));
    set(lblMsg30, text(10));
    set(txTextButton.cmd, text(11));
    set(saveMsgButton.cmd, text(12));
    set(lblSavedMsg, text(13));
    set(lblSelMsg, text(14));

    if (m_tooltip)
        m_tooltip->setGuiScale(s);
}

void MainWindow::applySkins()
{
    const QString custom = m_state.assetPath(QStringLiteral("Button image.bmp"));
    QPixmap skin;
    if (QFileInfo::exists(custom))
        skin.load(custom);
    if (skin.isNull())
        return; // the skins the window was made with stay
    for (SkinButton *b : {&transmitButton, &tuneButton, &loadPicButton, &cqButton, &settingsButton, &fontButton,
                          &fcolorButton})
        b->img->setPixmap(skin);
}

void MainWindow::applyColours()
{
    const QColor back = colourFromValue(m_state.settings.BackgroundColor);
    const QColor text = colourFromValue(m_state.settings.TextColor);
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(picTabstrip),
                       static_cast<QWidget *>(frRx), static_cast<QWidget *>(frTx),
                       static_cast<QWidget *>(frOnAir)})
        setBackground(w, back);
    for (QWidget *w : {static_cast<QWidget *>(frRx), static_cast<QWidget *>(frTx),
                       static_cast<QWidget *>(lblRxOk), static_cast<QWidget *>(lblOnAir),
                       static_cast<QWidget *>(lblFrom)})
        setTextColour(w, text);
    for (QWidget *w : {picRx, picTx, picPics, picCQ, picLastRx, picLastTx, picDS})
        setBackground(w, QColor(32, 32, 32));
    AniGifRX->setBackColor(QColor(32, 32, 32));
    AniGifTX->setBackColor(QColor(32, 32, 32));
}

void MainWindow::MoveTabs(int ind)
{
    const double points = 10.0 * m_state.settings.GuiScale;
    tabstrip::moveTabs(picTabstrip->tabs, m_state.settings.LanguageName, m_state.settings.GuiScale, ind,
                       [this, points](int i) { return picTabstrip->captionUnits(i, points); });
    picTabstrip->apply();
}

void MainWindow::setLanguageCaptions(const QString &settings, const QString &loadPicture,
                                     const QStringList &tabs, const QString &imageFrom)
{
    settingsButton.cmd->setText(settings);
    loadPicButton.cmd->setText(loadPicture);
    for (int i = 0; i < tabstrip::kTabs && i < tabs.size(); ++i)
        picTabstrip->lblTab[i]->setText(tabs.at(i));
    lblFrom->setText(imageFrom);
}

void MainWindow::cmdRight_Click()
{
    mainlayout::swapRight(m_layout);
    frRx->move(m_layout.frRx.topLeft());
    frTx->move(m_layout.frTx.topLeft());
    frOnAir->move(m_layout.frOnAir.topLeft());
    cmdLeft->move(m_layout.cmdLeft.topLeft());
    settingsButton.holder->move(m_layout.picSettings.topLeft());
    picPics->move(m_layout.picPics.topLeft());
    picMsg->move(m_layout.picMsg.left(), picMsg->y());
    cmdLeft->show();
    cmdRight->hide();
    m_state.settings.PanelSide = QStringLiteral("Right");
    picBlock->setGeometry(m_layout.picBlock);
}

void MainWindow::cmdLeft_Click()
{
    mainlayout::swapLeft(m_layout);
    frRx->move(m_layout.frRx.topLeft());
    frTx->move(m_layout.frTx.topLeft());
    frOnAir->move(m_layout.frOnAir.topLeft());
    cmdLeft->move(m_layout.cmdLeft.topLeft());
    cmdRight->move(m_layout.cmdRight.left(), cmdRight->y());
    settingsButton.holder->move(m_layout.picSettings.topLeft());
    picPics->move(m_layout.picPics.topLeft());
    picMsg->move(m_layout.picMsg.left(), picMsg->y());
    cmdLeft->hide();
    cmdRight->show();
    m_state.settings.PanelSide = QStringLiteral("Left");
    picBlock->setGeometry(m_layout.picBlock);
}

bool MainWindow::MoveToRecycleBin(const QString &fileSpec, bool noConfirm)
{
    return ::MoveToRecycleBin(fileSpec, noConfirm, this);
}

void MainWindow::showStatus(const QString &text, double points)
{
    setBackground(lblMsg, QColor(0, 255, 0));
    lblMsg->setText(text);
    lblMsg->setFont(arial(points, true));
    const int w = int(std::ceil(QFontMetricsF(lblMsg->font()).horizontalAdvance(text)));
    const int left = int(std::lround(picPics->x() + picPics->width() / 2.0 - w / 2.0));
    picMsg->setGeometry(left, picPics->y() + picRx->y(), w, 40);
    lblMsg->setGeometry(picMsg->rect());
    lblUpProg->setGeometry(3, 3, picMsg->width() - 10, picMsg->height() - 6);
    picMsg->show();
    picMsg->raise();
}

// ---- settings menu and hover effects

void MainWindow::cmdSettings_Click()
{
    m_menus->closeAll();
    const QRect r = settingsButton.holder->geometry();
    m_menus->open(mapToGlobal(QPoint(r.left(), r.top() + r.height())), 1, 0);
}

QString MainWindow::helpFilePath() const
{
    static const QStringList known = {"English", "Spanish", "German", "French",
                                      "Dutch",   "Polish",  "Japanese", "Russian"};
    const QString lang = known.contains(m_state.settings.LanguageName) ? m_state.settings.LanguageName
                                                                       : QStringLiteral("English");
    return m_state.assetPath(QStringLiteral("Help/Help ") + lang + QStringLiteral(".txt"));
}

void MainWindow::registerMenus()
{
    MenuTables &t = m_menus->tables();
    t.setMenu(1, [this](int row, const QString &, int) { MnuSettingsClick(row); });
    // The received picture's menu (2) and the picture to send's (3): row 2
    // opens the rotate submenu; the panes and the station link fill the rows.
    t.setSubmenu(2, 2, 0);
    t.setSubmenu(3, 2, 2);
}

void MainWindow::MnuSettingsClick(int index)
{
    switch (index) {
    case 0: m_ports.settings->showSetup(); break;
    case 1: m_ports.link->ShowBlockList(); break;
    case 2: m_ports.gallery->showLog(); break;
    case 3: if (openDocument) openDocument(helpFilePath()); break;
    case 4: m_ports.settings->showCredits(); break;
    default: break;
    }
}

void MainWindow::lblMenu_MouseEnter(int index)
{
    for (UniLabel *row : lblMenu) {
        setBackground(row, QColor(255, 255, 225));
        setTextColour(row, Qt::black);
    }
    QCoreApplication::processEvents();
    if (index >= 0 && index < lblMenu.size()) {
        setBackground(lblMenu[index], QColor(0, 120, 215));
        setTextColour(lblMenu[index], Qt::white);
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (m_tooltip)
        m_tooltip->Unload();
    QWidget::mouseMoveEvent(e);
}

bool MainWindow::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseMove) {
        const bool closeTip = o == frOnAir || o == lblOnAir || o == lblRxOk;
        const bool closeMenus = o == frOnAir || o == frTx || o == lblFrom;
        if (closeTip && m_tooltip)
            m_tooltip->Unload();
        if (closeMenus && m_menus)
            m_menus->closeAll();
        if (closeTip || closeMenus)
            return true; // handled here, not again by the window's background
    }
    return QWidget::eventFilter(o, e);
}

bool MainWindow::rxPictureVisible() const { return picRx && picRx->isVisible(); }

// ---- upload progress

void MainWindow::setUploadScale(qint64 totalBytes) { m_uploadScale = totalBytes > 0 ? totalBytes : 1; }

void MainWindow::setUploadFilled(qint64 bytes)
{
    const int track = std::max(0, picTxProg->width() - 4);
    const int w = bytes <= 0 ? 0 : int(std::min<qint64>(track, track * bytes / m_uploadScale));
    lblTxProg->setGeometry(2, 2, w, std::max(0, picTxProg->height() - 4));
}

void MainWindow::enableTx() { transmitButton.cmd->setEnabled(true); }
