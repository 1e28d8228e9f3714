#include "stationlink.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/windowstyle.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "modemport.h"
#include "panes/panelayout.h"
#include "panes/sendtotx.h"
#include "rxsmall.h"
#include "services/sound.h"
#include "services/appstate.h"
#include "services/net.h"
#include "widgets/anipicture.h"
#include "digisitespublish.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace stationlink {


StationLink::StationLink(AppState &app, Modem *modem) : m_app(app), m_modem(modem)
{
    if (modem)
        m_port = std::make_unique<ModemAdapter<Modem>>(*modem);
    else
        m_port = std::make_unique<NoModem>();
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
    delete m_small.data();
}

QString StationLink::lang(int k) const { return m_app.LangText.value(k); }

void StationLink::attach(MainWindow &mainWindow)
{
    if (m_attached)
        return;
    m_attached = true;
    window = &mainWindow;
    MainWindow *w = window;
    registerMenus();
    m_blocks.load(m_app.dataPath(QStringLiteral("Block.txt")));

    if (m_modem) {
        connect(m_modem, &Modem::TxState, this, [this](int state) { m_tx->txState(state); });
        connect(m_modem, &Modem::TxNotify, this, [this](int code) { m_tx->txNotify(code); });
        connect(m_modem, &Modem::RxChar, this,
                [this](int, const QString &c, int) { m_rx->rxChar(c, m_tx->transmitting()); });
        connect(m_modem, &Modem::DisplayUpdate, this, [this] {
            if (window && window->ModemView)
                window->ModemView->DrawDisplay(window->ModemDisplayHandle);
        });
        connect(m_modem, &Modem::LevelUpdate, this, [this] {
            if (window && window->ModemView)
                window->ModemView->DrawLevel(window->ModemDisplayHandle);
            m_tx->levelUpdate();
        });
        // A sound device or push-to-talk port the modem cannot use is told to
        // the operator in the information box.
        connect(m_modem, &Modem::statusMessage, this, [this](const QString &text) { m_app.info(text); });
    }

    connect(w->transmitButton.cmd, &QPushButton::clicked, this, [this] { m_tx->txPress(m_app.txItemPath()); });
    connect(w->tuneButton.cmd, &QPushButton::clicked, this, [this] { m_tx->tunePress(); });
    connect(w->cqButton.cmd, &UniButton::MouseDown, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
        if (b != Qt::LeftButton)
            return;
        m_tx->cqPress(pos.x(), window->cqButton.cmd->width());
    });
    connect(w->cboFreq, &QComboBox::activated, this, [this](int i) {
        m_tx->chooseFrequency(window->cboFreq->itemText(i));
        if (window->picTxProg)
            window->picTxProg->setFocus();
    });
    w->lblFreq->installEventFilter(this);
    w->lstRxOk->viewport()->installEventFilter(this);
    connect(w->loadPicButton.cmd, &QPushButton::clicked, this, &StationLink::cmdLoadPic_Click);
    connect(w->txTextButton.cmd, &QPushButton::clicked, this, &StationLink::cmdTxText_Click);

    connect(w->addButton.cmd, &QPushButton::clicked, this, &StationLink::cmdAdd_Click);
    connect(w->removeButton.cmd, &QPushButton::clicked, this, &StationLink::cmdRemove_Click);
    connect(w->closeButton.cmd, &QPushButton::clicked, this, &StationLink::cmdClose_Click);
    connect(w->txtBlock, &QLineEdit::textEdited, this, [this](const QString &t) {
        QString up;
        for (QChar c : t)
            up += BlockKeyPress(c);
        if (up != t) {
            const int pos = window->txtBlock->cursorPosition();
            window->txtBlock->setText(up);
            window->txtBlock->setCursorPosition(pos);
        }
    });
}

bool StationLink::eventFilter(QObject *o, QEvent *e)
{
    if (window && o == window->lblFreq) {
        if (e->type() == QEvent::MouseButtonPress) {
            m_tx->scaleLabelClick();
            return true;
        }
        if (e->type() == QEvent::Enter) {
            window->lblFreq->setToolTip(window->lblFreq->text() == QLatin1String("Frequency")
                                            ? QStringLiteral(" Click to display tone freqency ")
                                            : QStringLiteral(" Click to display radio freqency "));
        }
    }
    if (window && o == window->lstRxOk->viewport() && e->type() == QEvent::MouseButtonPress) {
        // The right button on a list with rows offers the map of the confirming stations.
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton && window->lstRxOk->count() > 0 && window->popupMenus()) {
            window->popupMenus()->open(me->globalPosition().toPoint(), 9, 0);
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

void StationLink::registerMenus()
{
    MenuTables &t = window->popupMenus()->tables();
    // The on-air list's sort menu.
    t.setMenu(8, [this](int row, const QString &, int) { mnuSortClick(row); });
    // The received picture's menu: its row 3 sends the picture to TX.
    t.setRow(2, 3, [this](int, const QString &, int) {
        if (window)
            window->popupMenus()->closeAll();
        RxPictureToTx();
    });
}

void StationLink::startVideo(const QString &path, int source)
{
    if (window)
        window->ports().video->startVideo(path, source);
}

void StationLink::UploadChangeMarker(bool running) { stationlink::UploadChangeMarker(m_app, running); }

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

void StationLink::showOnAirRows()
{
    if (!window)
        return;
    QListWidget *l = window->lstOnAir;
    const int current = l->currentRow();
    l->clear();
    l->addItems(m_onAir.rows());
    if (current >= 0 && current < l->count())
        l->setCurrentRow(current);
    window->lblOnAir->setText(m_onAir.countLabel(lang(5)));
    m_app.setUsers(m_onAir.users().rows());
}

void StationLink::ListOnAir()
{
    m_onAir.refresh(m_app, [this] { return onAirInputs(); });
    if (!m_onAir.refreshing())
        showOnAirRows();
}

void StationLink::mnuSortClick(int index)
{
    m_app.settings.OnAirOrder = qint16(OnAirOrderFromMenu(index));
    ListOnAir();
}

void StationLink::Timer5_Timer()
{
    RxOkPoll::Host side;
    side.stopTimer = [this] { Timer5->stop(); };
    side.refreshOnAir = [this] { ListOnAir(); };
    side.showLabel = [this](const QString &l) { setRxOkLabel(l); };
    side.rowsChanged = [this] { rxOkListChanged(); };
    side.wait = [this](int ms) { waitPumping(ms); };
    m_poll.pass(m_rxOk, m_app.settings.OwnCallsign, RxOkPoll::serverHost(m_app, side));
}

// ---- receive timers

void StationLink::Timer1_Timer()
{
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
    if (!window)
        return;
    UniButton *cmd = b == Tune ? window->tuneButton.cmd : b == Tx ? window->transmitButton.cmd : window->cqButton.cmd;
    cmd->setText(caption);
}

void StationLink::setTransmitBusy(bool busy)
{
    if (!window)
        return;
    if (busy) {
        window->loadPicButton.cmd->setEnabled(false);
        return;
    }
    window->loadPicButton.cmd->setEnabled(true);
    window->transmitButton.cmd->setEnabled(true);
    window->tuneButton.cmd->setEnabled(true);
}

void StationLink::enableLoad()
{
    if (window)
        window->loadPicButton.cmd->setEnabled(true);
}

void StationLink::setTxProgress(int scale, int width)
{
    m_progressScale = scale > 0 ? scale : 1;
    m_progressWidth = width;
    if (!window)
        return;
    const int track = std::max(0, window->picTxProg->width() - 4);
    const int px = width <= 0 ? 0 : std::min(track, int(qint64(track) * width / m_progressScale));
    window->lblTxProg->setGeometry(2, 2, px, std::max(0, window->picTxProg->height() - 4));
}

void StationLink::setUploadNotice(const QString &text, bool green)
{
    if (!window)
        return;
    window->lblUploading->setText(text);
    if (green)
        setBackground(window->lblUploading, QColor(0, 255, 0));
}

void StationLink::setModeLabel(const QString &text)
{
    if (!window)
        return;
    window->lblMode->setText(text);
}

void StationLink::setScaleLabel(const QString &text)
{
    if (window)
        window->lblFreq->setText(text);
}

void StationLink::setDialScale(bool lowerSideband, qint32 rfFrequencyHz)
{
    if (!window || !window->ModemView)
        return;
    if (rfFrequencyHz != 0)
        window->ModemView->setLowerSideband(lowerSideband);
    window->ModemView->setRfFrequency(rfFrequencyHz);
}

void StationLink::rxOkListChanged()
{
    if (!window)
        return;
    QListWidget *l = window->lstRxOk;
    l->clear();
    for (const QString &row : m_rxOk.rows()) {
        auto *item = new QListWidgetItem(row, l);
        const QString tip = RxOkList::tipOf(row);
        if (!tip.isEmpty())
            item->setToolTip(plainToolTip(tip));
    }
}

void StationLink::setRxOkLabel(const QString &text)
{
    if (window)
        window->lblRxOk->setText(text);
}

void StationLink::startRxOkPoll() { Timer5->start(); }

void StationLink::showPage(int page)
{
    if (window)
        window->lblTab_Click(page);
}

void StationLink::showUploadFailure()
{
    const QString text = panes::UploadFailureText();
    failureBoxesShown << text;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Talvo"),
                    QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    QTimer::singleShot(failureBoxMs, &box, &QMessageBox::accept);
    box.exec();
}

void StationLink::waitPumping(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        net::pumpEvents();
        QThread::msleep(5);
    }
}

void StationLink::waitBlocking(int ms) { QThread::msleep(ms); }

// ---- ReceptionView

void StationLink::startBusyTimer() { Timer1->start(); }

void StationLink::startStatusTimer()
{
    if (window)
        window->Timer2->start();
}

void StationLink::startLookupTimer() { Timer3->start(); }

void StationLink::advanceTxProgress() { m_tx->echo(); }
void StationLink::idleTxProgress() { m_tx->idleProgress(); }
void StationLink::clearTxProgress() { setTxProgress(m_progressScale, 0); }

void StationLink::setCallLabel(const QString &text, bool blocked)
{
    if (!window)
        return;
    window->lblCall->setText(text);
    setTextColour(window->lblCall, blocked ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

void StationLink::showStatus(const QString &text, bool red)
{
    if (!window)
        return;
    window->showStatus(text, 14 * m_app.settings.GuiScale);
    if (red)
        setBackground(window->lblMsg, QColor(255, 0, 0));
    window->lblUpProg->hide();
}

void StationLink::hideStatus()
{
    if (!window)
        return;
    window->picMsg->hide();
    setBackground(window->lblMsg, QColor(0, 255, 0));
}

void StationLink::playSound(const QString &fileName)
{
    PlaySound(m_app, fileName, this);
}

void StationLink::resetModem() { m_tx->resetModem(); }

void StationLink::resetCarrier()
{
    m_port->setCarrier(1500);
    m_port->setTxCarrier(QStringLiteral("1500"));
}

bool StationLink::moveToTrash(const QString &path) { return window && window->MoveToRecycleBin(path, false); }

void StationLink::archiveChanged()
{
    if (window)
        window->ports().gallery->archiveChanged();
}

void StationLink::closeRxSmall()
{
    if (m_small)
        m_small->close();
}

} // namespace stationlink
