/*
 * Joins the modem, the receiver, the transmitter and the station lists to the window's panes.
 * Modem signals and button presses go in to the receiver and the transmitter, and these answer
 * through the view methods here, which pass the result on to the panes. The three timers are
 * started by such view calls and their ticks lead back to the receiver or the RX-OK poll. The
 * object can exist without a window: until attach() has run, the view methods that draw do
 * nothing, though some still store their values.
 */
#include "stationlink.h"

#include <iterator>
#include "services/language.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/skins.h"
#include "widgets/windowstyle.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "modemport.h"
#include "mainwindow/panelayout.h"
#include "panes/sendtotx.h"
#include "rxsmall.h"
#include "services/sound.h"
#include "services/appstate.h"
#include "services/net.h"
#include "widgets/anipicture.h"
#include "services/digisitespublish.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace stationlink {


// The order matters: the histories are recovered first, and the receiver is made before the
// transmitter because the transmitter is given the receiver's decoder. Both get references to
// members declared above them in the class, so they are destroyed before the parts they refer to.
// The timers are only set up here, not started.
StationLink::StationLink(AppState &app, Modem *modem) : m_app(app), m_modem(modem)
{
    if (modem)
        m_port = std::make_unique<ModemAdapter<Modem>>(*modem);
    else
        m_port = std::make_unique<NoModem>();
    // An arrival or a sent item the last run left under way is finished
    // before anything reads the histories.
    RecoverHistories(app);
    m_rx = std::make_unique<Receiver>(app, m_onAir, m_blocks, *this);
    m_tx = std::make_unique<Transmitter>(app, *m_port, *this, m_onAir, m_rxOk, m_server, m_rx->decoder());
    auto timer = [this](int ms, void (StationLink::*tick)()) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, tick);
        return t;
    };
    Timer1 = timer(10000, &StationLink::Timer1_Timer);
    Timer3 = timer(6000, &StationLink::Timer3_Timer);
    Timer5 = timer(4000, &StationLink::Timer5_Timer);
}

StationLink::~StationLink()
{
    // The small window may already be gone; the QPointer is then null and the delete does nothing.
    delete m_small.data();
}

QString StationLink::lang(int k) const { return m_app.LangText.value(k); }

void StationLink::attach(MainWindow &mainWindow)
{
    // A second call would connect every signal twice, and each press or character would then be
    // handled twice.
    if (m_attached)
        return;
    m_attached = true;
    m_window = &mainWindow;
    m_panes = mainWindow.panes();
    registerMenus();
    // The on-air count's caption is the text and the number: made anew in
    // the new language.
    connect(&m_app, &AppState::languageLoaded, this,
            [this] { m_panes.onAirFrame->setOnAirLabel(m_onAir.countLabel(lang(5))); });
    m_blocks.load(m_app.dataPath(QStringLiteral("Block.txt")));

    // These are direct links to the modem's signals, so they are left out without one; the
    // controls below are connected either way.
    if (m_modem) {
        connect(m_modem, &Modem::TxState, this, [this](int state) { m_tx->txState(state); });
        connect(m_modem, &Modem::TxNotify, this, [this](int code) { m_tx->txNotify(code); });
        connect(m_modem, &Modem::RxChar, this,
                [this](int, const QString &c, int) { m_rx->rxChar(c, m_tx->transmitting()); });
        connect(m_modem, &Modem::DisplayUpdate, this, [this] { m_panes.rxFrame->drawDisplay(); });
        connect(m_modem, &Modem::LevelUpdate, this, [this] {
            m_panes.rxFrame->drawLevel();
            m_tx->levelUpdate();
        });
        // A sound device or push-to-talk port the modem cannot use is told to
        // the operator in the information box.
        connect(m_modem, &Modem::statusMessage, this, [this](int problem, const QString &device) {
            static const int text[] = {kTextSoundInputNotOpened, kTextNoSoundInput, kTextSoundOutputNotOpened,
                                       kTextNoSoundOutput, kTextPttNoDevice, kTextPttNotOpened};
            // The problem code is the index into the table, so the order of the texts must follow
            // the modem's codes. Only 0 to 5 are shown; other codes are dropped.
            if (problem >= 0 && problem < int(std::size(text)))
                m_app.info(LanguageText(m_app, text[problem], {device}));
        });
    }

    TxFrame *tx = m_panes.txFrame;
    // A press cannot fall into the preparation or the upload of the current
    // item: Load, Tx, CQ/73 and the text's Transmit wait for its end.
    auto itemBusy = [this](bool busy) {
        m_panes.txFrame->setItemBusy(busy);
        m_panes.text->setTransmitEnabled(!busy);
    };
    connect(&m_app, &AppState::itemBusyChanged, this, itemBusy);
    // The signal tells only of changes, so the present state is applied once by hand.
    itemBusy(m_app.itemBusy());
    connect(tx, &TxFrame::txClicked, this, [this] { flow::Start(this, m_tx->txPress(m_app.txItemPath())); });
    connect(tx, &TxFrame::tuneClicked, this, [this] { m_tx->tunePress(); });
    connect(tx, &TxFrame::cqPressed, this, [this](int x, int width) { flow::Start(this, m_tx->cqPress(x, width)); });
    connect(tx, &TxFrame::frequencyChosen, this,
            [this](const QString &entry) { flow::Start(this, m_tx->chooseFrequency(entry)); });
    connect(tx, &TxFrame::loadClicked, this, &StationLink::cmdLoadPic_Click);
    connect(m_panes.rxFrame, &RxFrame::scaleClicked, this, [this] { m_tx->scaleLabelClick(); });
    // The rows are copied before the menu opens, because a poll may empty the list while the
    // operator is still choosing.
    connect(m_panes.onAirFrame, &OnAirFrame::rxOkMenuRequested, this, [this](const QPoint &at) {
        m_rxOkChosen = m_rxOk.rows();
        m_window->popupMenus()->open(at, 9, 0); // the map of the confirming stations
    });
    connect(m_panes.onAirFrame, &OnAirFrame::onAirCountClicked, this, [this] { ListOnAir(); });
    connect(m_panes.onAirFrame, &OnAirFrame::onAirPressed, this, &StationLink::lstOnAir_MouseDown);
    connect(m_panes.onAirFrame, &OnAirFrame::onAirHovered, this, &StationLink::lstOnAir_MouseMove);
    connect(m_panes.text, &TextPage::transmitClicked, this, &StationLink::cmdTxText_Click);

    BlockPanel *block = m_panes.block;
    connect(block, &BlockPanel::addClicked, this, &StationLink::cmdAdd_Click);
    connect(block, &BlockPanel::removeClicked, this, &StationLink::cmdRemove_Click);
    connect(block, &BlockPanel::closeClicked, this, &StationLink::cmdClose_Click);
    // Each character goes through BlockKeyPress, which also covers pasted text. The field is
    // written back only when the result differs from what was typed.
    connect(block, &BlockPanel::textEdited, this, [block](const QString &t) {
        QString up;
        for (QChar c : t)
            up += BlockKeyPress(c);
        if (up != t)
            block->replaceText(up);
    });
}

void StationLink::registerMenus()
{
    MenuTables &t = m_window->popupMenus()->tables();
    // The on-air list's sort menu.
    t.setMenu(8, [this](int row, const QString &, int) { mnuSortClick(row); });
    // The received picture's menu: its row 3 sends the picture to TX.
    t.setRow(2, 3, [this](int, const QString &, int) {
        m_window->popupMenus()->closeAll();
        RxPictureToTx();
    });
    registerPictureMenus();
}

void StationLink::startVideo(const QString &path, int source)
{
    if (m_window)
        m_window->ports().video->startVideo(path, source);
}

flow::Task<VideoStart> StationLink::playVideo(QString path, int source)
{
    if (!m_window)
        co_return VideoStart{};
    co_return co_await m_window->ports().video->playVideo(path, source);
}

// The namespace is written out because this method hides the free function of the same name.
void StationLink::UploadChangeMarker(bool running) { stationlink::UploadChangeMarker(m_app, running); }

// The two steps run one after the other: the removal of a cut upload begins only when the sending
// of the marker has ended.
flow::Task<void> StationLink::SendShutDownMarker()
{
    co_await SendChangeMarker(m_app, false);
    co_await RemoveCutUpload(m_app);
}

// ---- lists

OnAirList::Inputs StationLink::onAirInputs() const
{
    OnAirList::Inputs in;
    in.ownFrequency = m_app.settings.CurrentFrequency;
    in.onAirOrder = m_app.settings.OnAirOrder;
    in.usersFile = m_app.dataPath(QStringLiteral("TalvoUsers.lst"));
    in.digiSitesRows = m_app.digiSitesRows();
    in.blockEntries = m_blocks.entries();
    return in;
}

// Besides the pane, the application's user list is brought up to date here, so both come from the
// same refresh.
void StationLink::showOnAirRows()
{
    if (!m_attached)
        return;
    m_panes.onAirFrame->setOnAirRows(m_onAir.rows());
    m_panes.onAirFrame->setOnAirLabel(m_onAir.countLabel(lang(5)));
    m_app.setUsers(m_onAir.users().rows());
}

void StationLink::ListOnAir()
{
    flow::Start(this, listOnAir());
}

// Whether a refresh was running is noted before the await, since afterwards the state would no
// longer tell who started it. The inputs are handed over as a function, so they can be gathered at
// the time of reading rather than at the time of the request.
flow::Task<void> StationLink::listOnAir()
{
    // A refresh asked for while one runs makes the running one read again
    // and returns: the running one shows the rows.
    const bool started = !m_onAir.refreshing();
    co_await m_onAir.refresh(m_app, [this] { return onAirInputs(); });
    if (started)
        showOnAirRows();
}

void StationLink::mnuSortClick(int index)
{
    // The order is stored first because the refresh takes it from the settings through
    // onAirInputs().
    m_app.settings.OnAirOrder = qint16(OnAirOrderFromMenu(index));
    ListOnAir();
}

// Makes one pass of the poll at each tick, with the window's callbacks built here and the server's
// added by serverHost(). The timer runs on during a pass: if the first starts at 4 s and takes 5
// s, the tick at 8 s is turned away and the second pass starts at 12 s.
void StationLink::Timer5_Timer()
{
    RxOkPoll::Host side;
    side.stopTimer = [this] { Timer5->stop(); };
    side.refreshOnAir = [this] { return listOnAir(); };
    side.showLabel = [this](const QString &l) { setRxOkLabel(l); };
    side.rowsChanged = [this] { rxOkListChanged(); };
    side.wait = [this](int ms) { return pause(ms); };
    side.restoreLabelColour = [this] {
        if (m_attached)
            m_panes.onAirFrame->setRxOkLabelColour(colourFromValue(m_app.settings.TextColor));
    };
    flow::Start(this, m_poll.pass(m_rxOk, m_app.settings.OwnCallsign, RxOkPoll::serverHost(m_app, side)));
}

// ---- receive timers

void StationLink::Timer1_Timer()
{
    // A QTimer repeats unless told otherwise; stopping it at its first tick makes it fire once per
    // start.
    Timer1->stop();
    m_rx->timer1Tick();
}

void StationLink::Timer3_Timer()
{
    Timer3->stop();
    m_rx->timer3Tick();
}

// ---- TransmitView

void StationLink::setButtonCaption(Button b, const QString &caption)
{
    // Any button other than Tune and Tx is taken as CQ.
    if (m_attached)
        m_panes.txFrame->setButtonCaption(b == Tune ? TxFrame::Tune : b == Tx ? TxFrame::Tx : TxFrame::CQ, caption);
}

void StationLink::setTransmitBusy(bool busy)
{
    if (m_attached)
        m_panes.txFrame->setTransmitBusy(busy);
}

void StationLink::enableLoad()
{
    if (m_attached)
        m_panes.txFrame->setLoadEnabled(true);
}

void StationLink::setTxProgress(int scale, int width)
{
    // The scale is kept at 1 or more, so a call with scale 0 and width 5 stores 1 and 5. Both
    // values are stored even without a window, and clearTxProgress() uses the scale again.
    m_progressScale = scale > 0 ? scale : 1;
    m_progressWidth = width;
    if (m_attached)
        m_panes.txFrame->setProgress(width, m_progressScale);
}

void StationLink::setUploadNotice(const QString &text, bool green)
{
    if (!m_attached)
        return;
    m_panes.txFrame->setUploadNotice(text);
    if (green)
        m_panes.txFrame->setUploadNoticeColour(QColor(0, 255, 0));
}

void StationLink::setScaleLabel(const QString &text)
{
    if (m_attached)
        m_panes.rxFrame->setScaleText(text);
}

void StationLink::setDialScale(bool lowerSideband, qint32 rfFrequencyHz)
{
    if (m_attached)
        m_panes.rxFrame->setDial(lowerSideband, rfFrequencyHz);
}

void StationLink::rxOkListChanged()
{
    if (!m_attached)
        return;
    // Rows listed anew: the map draws them from now on.
    if (!m_rxOk.rows().isEmpty())
        m_rxOkChosen.clear();
    // One tip is made for each row in the same order, an empty one included, so that tips and rows
    // keep matching by index.
    QStringList tips;
    for (const QString &row : m_rxOk.rows())
        tips << RxOkList::tipOf(row);
    m_panes.onAirFrame->setRxOkRows(m_rxOk.rows(), tips);
}

void StationLink::setRxOkLabel(const QString &text)
{
    if (m_attached)
        m_panes.onAirFrame->setRxOkLabel(text);
}

// Starting a timer that already runs begins its 4 s anew.
void StationLink::startRxOkPoll() { Timer5->start(); }

QStringList StationLink::rxOkMapRows() const
{
    return m_rxOk.rows().isEmpty() ? m_rxOkChosen : m_rxOk.rows();
}

void StationLink::showPage(int page)
{
    if (m_window)
        m_window->lblTab_Click(page);
}

void StationLink::showUploadFailure()
{
    const QString text = panes::UploadFailureText(m_app);
    // Noted before the window check, so the failure is on record even when no box can be shown.
    failureBoxesShown << text;
    if (!m_window)
        return;
    // the main window's timed box, for the failure's own time
    m_window->showTimedBox(text, failureBoxMs);
}

flow::Task<void> StationLink::pause(int ms)
{
    co_await flow::Sleep(ms);
}

// ---- ReceptionView

void StationLink::startBusyTimer() { Timer1->start(); }

void StationLink::startStatusTimer()
{
    if (m_attached)
        m_panes.status->startHideTimer();
}

void StationLink::startLookupTimer() { Timer3->start(); }

// The echo and idle steps go to the transmitter, which works out the progress and not this class.
void StationLink::advanceTxProgress() { m_tx->echo(); }
void StationLink::idleTxProgress() { m_tx->idleProgress(); }
// Only the width goes to 0; the scale of the current transmission stays.
void StationLink::clearTxProgress() { setTxProgress(m_progressScale, 0); }

void StationLink::setCallLabel(const QString &text, bool blocked)
{
    if (m_attached)
        m_panes.rxFrame->setCall(text, blocked);
}

void StationLink::showStatus(const QString &text, bool red)
{
    // The 14 grows with the interface scale: at a GuiScale of 1.5 the panel is given 21.
    if (m_attached)
        m_panes.status->showNotice(text, 14 * m_app.settings.GuiScale, red);
}

void StationLink::setStatusProgress(qint64 done, qint64 total)
{
    if (!m_attached)
        return;
    m_panes.status->setProgress(done, total);
}

void StationLink::hideStatus()
{
    if (m_attached)
        m_panes.status->hideStatus();
}

void StationLink::playSound(const QString &fileName)
{
    PlaySound(m_app, fileName, this);
}

void StationLink::resetModem() { m_tx->resetModem(); }

void StationLink::resetCarrier()
{
    // Receive and transmit carrier are set back together so that they do not drift apart; the
    // transmit one is passed as text.
    m_port->setCarrier(1500);
    m_port->setTxCarrier(QStringLiteral("1500"));
}

// Without a window nothing is moved and the answer is false, so the caller can tell that the file
// is still in place.
bool StationLink::moveToTrash(const QString &path) { return m_window && m_window->MoveToRecycleBin(path, false); }

void StationLink::archiveChanged()
{
    if (m_window)
        m_window->ports().gallery->archiveChanged();
}

void StationLink::closeRxSmall()
{
    // The pointer is null before the first small window and after its deletion, and there is then
    // nothing to close.
    if (m_small)
        m_small->close();
}

} // namespace stationlink
