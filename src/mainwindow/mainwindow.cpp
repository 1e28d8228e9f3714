#include "mainwindow.h"

#include "filehelpers.h"
#include "secretstore.h"
#include "serverfile.h"
#include "skins.h"
#include "widgets/windowstyle.h"
#include "tabstrip.h"
#include "services/windowplace.h"
#include "services/appstate.h"
#include "services/language.h"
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
        VideoPlayer::play(m_state, path, source, hooks);
    }
    flow::Task<VideoStart> playVideo(QString path, int source) override
    {
        PlayerHooks hooks;
        hooks.mainWindow = m_window;
        co_return co_await VideoPlayer::start(m_state, path, source, hooks);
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
    SetPlacementAnchor(this);
    setWindowTitle(QStringLiteral("Talvo"));
    setWindowIcon(windowIcon());
    setMouseTracking(true);
    openDocument = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    buildControls();
    // the status strip shows the last signal report
    m_panes.rxFrame->setSignalText(m_state.signalReport());
    connect(&m_state, &AppState::signalReportChanged, m_panes.rxFrame, &RxFrame::setSignalText);
    // The mode label and the modem both follow the one modem mode.
    connect(&m_state, &AppState::modemModeChanged, this, [this](const QString &mode) {
        m_panes.rxFrame->setModeText(LanguageText(m_state, kTextModeLabel) + u' ' + mode);
        if (modem)
            modem->setMode(mode);
    });
    m_layout = mainlayout::compute(1.0f, QString());

    m_menus = std::make_unique<PopupMenus>(m_state);
    registerMenus();
    m_tooltip = new Tooltip(1.0);
    m_menus->setTooltip(m_tooltip);
    m_panes.txFrame->setTooltip(m_tooltip);
    m_infoBox = new UniMsgBox(m_state);
    m_state.showInfoBox = [this](const QString &prompt) {
        if (m_infoBox)
            m_infoBox->info(prompt, this);
    };
    // The network layer's notices (a login in clear text, a refused one).
    m_state.showStatusNotice = [this](const QString &text, bool red) {
        m_panes.status->showNoticeWhenFree(text, 14 * m_state.settings.GuiScale, red);
    };
    m_state.TxProgress = this;
    m_state.LanguageCaptions = this;
    // What the status panel shows goes over into a language loaded later.
    connect(&m_state, &AppState::languageLoaded, this, [this, before = m_state.LangText]() mutable {
        const QStringList now = m_state.LangText;
        m_panes.status->translate([&](const QString &text) { return TranslateShownText(text, before, now); });
        before = now;
        if (!m_state.modemMode().isEmpty())
            m_panes.rxFrame->setModeText(LanguageText(m_state, kTextModeLabel) + u' ' + m_state.modemMode());
    });
}

MainWindow::~MainWindow()
{
    if (m_state.TxProgress == this)
        m_state.TxProgress = nullptr;
    if (m_state.LanguageCaptions == this)
        m_state.LanguageCaptions = nullptr;
    m_state.showInfoBox = nullptr;
    m_state.showStatusNotice = nullptr;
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
    for (FramePanel *g : std::initializer_list<FramePanel *>{m_panes.rxFrame, m_panes.txFrame})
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
    RxFrame *frRx = m_panes.rxFrame;
    TxFrame *frTx = m_panes.txFrame;
    OnAirFrame *frOnAir = m_panes.onAirFrame;
    RxPane *picRx = m_panes.rx;
    TxPane *picTx = m_panes.tx;

    cmdLeft->setVisible(!l.columnLeft);
    cmdRight->setVisible(l.columnLeft);
    frRx->setGeometry(l.frRx);
    frTx->setGeometry(l.frTx);
    frOnAir->setGeometry(l.frOnAir);
    picPics->setGeometry(l.picPics);
    cmdRight->setGeometry(l.cmdRight);
    cmdLeft->setGeometry(l.cmdLeft);
    for (UniButton *b : {cmdLeft, cmdRight}) // they grow with the GuiScale: their font too
        b->setFont(arial(8.25 * s, true));
    settingsButton.cmd->setFont(arial(l.font10, true));
    settingsButton.setGeometry(l.picSettings);

    picTabstrip->setGeometry(l.picTabstrip);
    MoveTabs(1);
    picRx->setGeometry(l.picRx);
    picTx->setGeometry(l.picTx);
    m_panes.cq73->setGeometry(l.picCQ);
    picLastTx->setGeometry(l.picLastTx);
    picLastRx->setGeometry(l.picLastRx);
    picDS->setGeometry(l.picDS);
    m_panes.text->setGeometry(l.picTxText);

    QLabel *lblRxDe = picRx->senderLabel(), *lblRxName = picRx->captionLabel();
    QLabel *lblTxDe = picTx->senderLabel(), *lblTxName = picTx->captionLabel();
    for (QLabel *c : {lblRxDe, lblTxDe, lblRxName, lblTxName})
        c->setFont(arial(l.font10, true));
    lblRxName->clear();
    lblTxName->clear();
    lblTxName->hide();
    lblRxDe->setGeometry(l.lblRxDe);
    lblTxDe->setGeometry(l.lblTxDe);
    lblRxName->setGeometry(l.lblRxName);
    lblTxName->setGeometry(l.lblTxName);
    linCaption->setGeometry(l.linCaption);
    picRx->animation()->setGeometry(picRx->rect());
    picTx->picture()->setGeometry(picTx->rect());

    frRx->applyLayout(l);
    frTx->applyLayout(l);
    frOnAir->applyLayout(l);
    applyFrameFonts(s);

    m_panes.status->setLayout(l.picMsg, l.font14);
    m_panes.block->setGeometry(l.picBlock);

    picRx->show();
    for (QWidget *w : {static_cast<QWidget *>(picTx), static_cast<QWidget *>(m_panes.cq73), picLastTx, picLastRx,
                       picDS})
        w->hide();

    applySkins();
    applyColours();

    // texts of the text page from the language's main texts
    m_panes.text->setTexts(m_state.MainTexts);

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
    TxFrame *tx = m_panes.txFrame;
    for (SkinButton *b : {&tx->transmitButton, &tx->tuneButton, &tx->loadPicButton, &tx->cqButton, &settingsButton,
                          &m_panes.cq73->fontButton, &m_panes.cq73->fcolorButton})
        b->img->setPixmap(skin);
}

void MainWindow::applyColours()
{
    const QColor back = colourFromValue(m_state.settings.BackgroundColor);
    const QColor text = colourFromValue(m_state.settings.TextColor);
    const Panes &p = m_panes;
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(picTabstrip),
                       static_cast<QWidget *>(p.rxFrame), static_cast<QWidget *>(p.txFrame),
                       static_cast<QWidget *>(p.onAirFrame)})
        setBackground(w, back);
    for (QWidget *w : {static_cast<QWidget *>(p.rxFrame), static_cast<QWidget *>(p.txFrame),
                       static_cast<QWidget *>(p.onAirFrame->lblRxOk), static_cast<QWidget *>(p.onAirFrame->lblOnAir),
                       static_cast<QWidget *>(p.rxFrame->lblFrom)})
        setTextColour(w, text);
    for (QWidget *w : {static_cast<QWidget *>(p.rx), static_cast<QWidget *>(p.tx), picPics,
                       static_cast<QWidget *>(p.cq73), picLastRx, picLastTx, picDS})
        setBackground(w, QColor(32, 32, 32));
    p.rx->animation()->setBackColor(QColor(32, 32, 32));
    p.tx->animation()->setBackColor(QColor(32, 32, 32));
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
    m_panes.txFrame->loadPicButton.cmd->setText(loadPicture);
    for (int i = 0; i < tabstrip::kTabs && i < tabs.size(); ++i)
        picTabstrip->lblTab[i]->setText(tabs.at(i));
    m_panes.rxFrame->lblFrom->setText(imageFrom);
    // The transmit buttons change language with the rest; one that shows the
    // old language's stop caption goes on showing stop.
    TxFrame *tx = m_panes.txFrame;
    const std::pair<SkinButton *, int> idle[] = {
        {&tx->tuneButton, 12}, {&tx->transmitButton, 3}, {&tx->cqButton, 4}};
    for (const auto &[button, line] : idle) {
        const bool stop = !m_stopCaption.isEmpty() && button->cmd->text() == m_stopCaption;
        const QString text = m_state.LangText.value(stop ? 11 : line);
        if (!text.isEmpty())
            button->cmd->setText(text);
    }
    m_stopCaption = m_state.LangText.value(11);
}

void MainWindow::cmdRight_Click()
{
    mainlayout::swapRight(m_layout);
    m_panes.rxFrame->move(m_layout.frRx.topLeft());
    m_panes.txFrame->move(m_layout.frTx.topLeft());
    m_panes.onAirFrame->move(m_layout.frOnAir.topLeft());
    cmdLeft->move(m_layout.cmdLeft.topLeft());
    settingsButton.holder->move(m_layout.picSettings.topLeft());
    picPics->move(m_layout.picPics.topLeft());
    m_panes.status->move(m_layout.picMsg.left(), m_panes.status->y());
    cmdLeft->show();
    cmdRight->hide();
    m_state.settings.PanelSide = QStringLiteral("Right");
    m_panes.block->setGeometry(m_layout.picBlock);
}

void MainWindow::cmdLeft_Click()
{
    mainlayout::swapLeft(m_layout);
    m_panes.rxFrame->move(m_layout.frRx.topLeft());
    m_panes.txFrame->move(m_layout.frTx.topLeft());
    m_panes.onAirFrame->move(m_layout.frOnAir.topLeft());
    cmdLeft->move(m_layout.cmdLeft.topLeft());
    cmdRight->move(m_layout.cmdRight.left(), cmdRight->y());
    settingsButton.holder->move(m_layout.picSettings.topLeft());
    picPics->move(m_layout.picPics.topLeft());
    m_panes.status->move(m_layout.picMsg.left(), m_panes.status->y());
    cmdLeft->hide();
    cmdRight->show();
    m_state.settings.PanelSide = QStringLiteral("Left");
    m_panes.block->setGeometry(m_layout.picBlock);
}

bool MainWindow::MoveToRecycleBin(const QString &fileSpec, bool noConfirm)
{
    return ::MoveToRecycleBin(m_state, fileSpec, noConfirm, this);
}

void MainWindow::showStatus(const QString &text, double points) { m_panes.status->showStatus(text, points); }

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

void MainWindow::showHelp()
{
    const QString path = helpFilePath();
    if (openDocument && openDocument(path))
        return;
    if (!m_helpViewer)
        m_helpViewer = new TextViewer(this);
    const QString title = m_state.LangText.value(49).trimmed();
    m_helpViewer->showFile(path, QStringLiteral("Talvo - ") + (title.isEmpty() ? QStringLiteral("Help") : title));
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
    case 3: showHelp(); break;
    case 4: m_ports.settings->showCredits(); break;
    default: break;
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
        const Panes &p = m_panes;
        const bool closeTip = o == p.onAirFrame || o == p.onAirFrame->lblOnAir || o == p.onAirFrame->lblRxOk;
        const bool closeMenus = o == p.onAirFrame || o == p.txFrame || o == p.rxFrame->lblFrom;
        if (closeTip && m_tooltip)
            m_tooltip->Unload();
        if (closeMenus && m_menus)
            m_menus->closeAll();
        if (closeTip || closeMenus)
            return true; // handled here, not again by the window's background
    }
    return QWidget::eventFilter(o, e);
}

bool MainWindow::rxPictureVisible() const { return m_panes.rx && m_panes.rx->isVisible(); }

// ---- upload progress

void MainWindow::setUploadScale(qint64 totalBytes) { m_uploadScale = totalBytes > 0 ? totalBytes : 1; }

void MainWindow::setUploadFilled(qint64 bytes) { m_panes.txFrame->setProgress(bytes, m_uploadScale); }

void MainWindow::enableTx() { m_panes.txFrame->setTxEnabled(true); }
