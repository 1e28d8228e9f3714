// Start-up (Form_Load), the settings file's window side (LoadSettings,
// SaveSettings) and shut-down (Form_Unload).
#include "devicecheck.h"
#include "mainwindow.h"
#include "services/sound.h"
#include "services/speech.h"
#include "services/windowhelpers.h"

#include "listfiles.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "secretstore.h"
#include "serverfile.h"
#include "settingsfile.h"
#include "services/appstate.h"
#include "services/datafolder.h"
#include "services/filesave.h"
#include "services/frequency.h"
#include "services/language.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "services/uploadqueue.h"
#include "widgets/unicontrols.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <limits>

namespace {

constexpr int kTwipsPerPixel = mainlayout::kTwipsPerPixel;

// A folder below dir whose name matches without regard to case.
QString findFolderNoCase(const QDir &dir, const QString &name)
{
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

} // namespace

int MainWindow::greetingItem(int hour) { return hour < 12 ? 15 : (hour <= 17 ? 16 : 17); }

QString MainWindow::firstName(const QString &operatorName)
{
    const qsizetype blank = operatorName.indexOf(QLatin1Char(' '));
    return blank >= 0 ? operatorName.left(blank + 1) : operatorName;
}

QString MainWindow::settingsMissingText() const
{
    return LanguageText(m_state, kTextSettingsMissing) + QStringLiteral("\r\n")
           + LanguageText(m_state, kTextSettingsMissingSecondLine);
}

namespace {

// While a timed box is up, no other window takes a click or a key, as under a
// modal box; but a window manager's close of the main window still comes
// through (Qt drops the close of a window that a modal box blocks, so the
// box itself blocks no window).
class InputHold : public QObject {
public:
    explicit InputHold(QWidget *box) : m_box(box) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window() != m_box;
        if (auto *win = qobject_cast<QWindow *>(o))
            return win != m_box->windowHandle();
        return false;
    }

private:
    QWidget *m_box;
};

} // namespace

QStringList MainWindow::RemoveStartLeftovers(const QString &dataFolder)
{
    // A minute back: a save that runs now (another start of the program on
    // the way out) keeps its file.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    const QDir data(dataFolder);
    QStringList removed = RemoveSaveLeftovers(
        dataFolder,
        {QStringLiteral("Talvo.cfg"), QStringLiteral("Talvo.conf"), QStringLiteral("*.txt"), QStringLiteral("*.lst"),
         QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("FtpTlsServers*")},
        before);
    removed << RemoveSaveLeftovers(data.filePath(QStringLiteral("CQimages")), {QStringLiteral("CQ*.jpg")}, before);
    removed << RemoveSaveLeftovers(data.filePath(QStringLiteral("73images")), {QStringLiteral("73*.jpg")}, before);
    for (const char *sub : {"Last30Msg", "SavedMsg", "Last30Rx", "Last30Tx", "DS30", "Last30DS"})
        removed << RemoveSaveLeftovers(data.filePath(QLatin1String(sub)), {QStringLiteral("image*"), QStringLiteral("*.txt")}, before);
    return removed;
}

void MainWindow::showTimedBox(const QString &text, int ms)
{
    // After closing (an upload the close cancelled ends with a failure) no
    // box holds the program's end.
    if (m_unloaded)
        return;
    timedBoxesShown << text;
    m_timedBoxes.push_back({text, {}, ms});
    if (!m_timedBoxTurns)
        flow::Start(this, timedBoxTurns());
}

flow::Task<void> MainWindow::showTimedBoxAndWait(QString text)
{
    if (m_unloaded)
        co_return;
    timedBoxesShown << text;
    co_await flow::Wait<void>([this, &text](flow::Done<void> done) {
        m_timedBoxes.push_back({text, [done] { done(); }, -1});
        if (!m_timedBoxTurns)
            flow::Start(this, timedBoxTurns());
    });
}

// The timed boxes, one at a time in the order asked for; whoever asked goes
// on meanwhile (or, for showTimedBoxAndWait, when its box has closed).
flow::Task<void> MainWindow::timedBoxTurns()
{
    m_timedBoxTurns = true;
    while (!m_timedBoxes.empty()) {
        TimedBoxTurn turn = std::move(m_timedBoxes.front());
        m_timedBoxes.pop_front();
        if (!m_unloaded)
            co_await timedBox(turn.text, turn.ms < 0 ? timedBoxMs : turn.ms);
        if (turn.closed)
            turn.closed();
    }
    m_timedBoxTurns = false;
}

flow::Task<void> MainWindow::timedBox(QString text, int ms)
{
    const QString body = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The line under the text counts the steps down, one by one whatever the
    // load: the box closes when it has shown the last.
    const int tick = std::max(1, timedBoxTickMs);
    auto left = std::make_shared<int>(std::max(1, (ms + tick - 1) / tick));
    // Modal to no window and waited for by no loop: the hold below keeps the
    // input from the others, and the window's own close still comes through.
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Talvo"), QString(), QMessageBox::Ok);
    connect(this, &QObject::destroyed, box, &QObject::deleteLater);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(QStringLiteral("TimedBox"));
    const AppState *state = &m_state;
    auto showLeft = [box, body, left, state] {
        box->setText(body + QStringLiteral("\n\n") + TimedBoxCountDownText(*state, *left));
    };
    showLeft();
    auto *countDown = new QTimer(box);
    countDown->setTimerType(Qt::PreciseTimer);
    countDown->setInterval(std::max(0, ms) / *left);
    connect(countDown, &QTimer::timeout, box, [box, left, showLeft] {
        if (--*left <= 0)
            box->done(QMessageBox::Ok);
        else
            showLeft();
    });
    countDown->start();
    // Once placed, the box moves clear of the always-on-top windows (the
    // information box), which would otherwise hide it for its whole life.
    QPointer<MainWindow> self(this);
    QTimer::singleShot(0, box, [self, box] {
        if (self && self->isVisible())
            box->move(self->geometry().center() - QPoint(box->width() / 2, box->height() / 2));
        QVector<QRect> onTop;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != box && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
                onTop << w->frameGeometry();
        QRect screen = box->screen() ? box->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
        box->move(clearOf(box->frameGeometry(), onTop, screen));
    });
    auto hold = std::make_unique<InputHold>(box);
    QPointer<QMessageBox> shown(box);
    co_await flow::Wait<void>([box](flow::Done<void> done) {
        connect(box, &QDialog::finished, box, [done] { done(); });
        // A box that goes with its window ends its turn too, so the hold on
        // the input never outlives it.
        connect(box, &QObject::destroyed, [done] { done(); });
        box->show();
    });
    hold.reset();
    if (shown) {
        shown->hide();
        shown->deleteLater();
    }
}

flow::Task<void> MainWindow::speakAndWait(QString text)
{
    if (!speechAllowed)
        co_return;
    co_await Speak(m_state, text);
}

void MainWindow::LoadSettings()
{
    if (!m_secrets)
        m_secrets = std::make_unique<SecretStore>(m_state.DataFolder);
    SettingsRecord &r = m_state.settings;
    settingsfile::loadFile(m_state.dataPath(QStringLiteral("Talvo.cfg")), r, m_secrets.get());
    m_panes.cq73->setTextEffect(r.CQTextEffect);
    if (modem)
        modem->setPttPort(r.PttPort);
    const settingsfile::DialSetting dial = settingsfile::dialSetting(r);
    if (dial.valid && dial.rfFrequencyHz <= std::numeric_limits<int>::max())
        m_panes.rxFrame->setDial(dial.lowerSideband, int(dial.rfFrequencyHz));
    m_panes.rxFrame->setScaleText(dial.label);
    if (r.CwIdOn)
        m_panes.txFrame->setCwIdMark(true);
    if (r.RepeaterToneOn)
        m_panes.txFrame->setRepeaterToneMark(true);
    if (modem)
        modem->setSoundDevice(settingsfile::soundDeviceText(r));
    QSize screen(1920, 1080);
    if (QScreen *sc = QGuiApplication::primaryScreen())
        screen = sc->virtualSize();
    if (r.WindowLeft == 0 && r.WindowTop == 0 && screen.width() > 995 * r.GuiScale) {
        // no stored position yet: the window's first place, centred
        r.WindowLeft = float((screen.width() - 995 * r.GuiScale) / 2 * kTwipsPerPixel);
        r.WindowTop = float(std::max(0.0, (screen.height() - 640.0 * r.GuiScale) / 2) * kTwipsPerPixel);
    }
    settingsfile::clampWindowPosition(r, screen, kTwipsPerPixel, kTwipsPerPixel);
    move(int(r.WindowLeft / kTwipsPerPixel), int(r.WindowTop / kTwipsPerPixel));
}

void MainWindow::SaveSettings()
{
    if (!m_secrets)
        m_secrets = std::make_unique<SecretStore>(m_state.DataFolder);
    SettingsRecord &r = m_state.settings;
    if (modem)
        r.PttPort = modem->PttPort();
    r.WindowLeft = float(std::max(0, x()) * kTwipsPerPixel);
    r.WindowTop = float(std::max(0, y()) * kTwipsPerPixel);
    settingsfile::saveFile(m_state.dataPath(QStringLiteral("Talvo.cfg")), r, m_secrets.get());
}

void MainWindow::fillFrequencies()
{
    const QStringList entries =
        listfiles::frequencyEntries(listfiles::readLines(m_state.dataPath(QStringLiteral("Frequencies.txt"))));
    m_panes.txFrame->setFrequencies(entries);
    const auto choice = listfiles::chooseFrequency(entries, m_state.settings.CurrentFrequency);
    if (choice.index >= 0) {
        m_panes.txFrame->chooseFrequency(choice.index);
        m_state.setModemMode(choice.mode);
    } else {
        // A frequency that is not in the list is worked in its own mode all
        // the same.
        m_panes.txFrame->setFrequencyText(m_state.settings.CurrentFrequency);
        m_state.setModemMode(ModeFromFrequency(m_state.settings.CurrentFrequency));
    }
}

void MainWindow::fillLists()
{
    QStringList sites;
    for (const QString &line : listfiles::readLines(m_state.dataPath(QStringLiteral("DigiSites.lst"))))
        sites << listfiles::digiSiteRowFromLine(line);
    m_state.setDigiSitesRows(sites);
    // The boxes are kept in alphabetical order, without regard to case.
    QStringList boxes = listfiles::boxRows(listfiles::readLines(m_state.dataPath(QStringLiteral("DigiSitesBoxes.lst"))));
    listfiles::sortCaseless(boxes);
    m_state.setDigiSitesBoxes(boxes);
    const QString block = m_state.dataPath(QStringLiteral("Block.txt"));
    m_panes.block->setEntries(QFile::exists(block) ? listfiles::blockFields(listfiles::readLines(block)) : QStringList());
}

void MainWindow::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    SettingsRecord &r = m_state.settings;

    setWindowTitle(QStringLiteral("Talvo    Ver. ") + m_state.ProgramVersion + QStringLiteral(" de QZ0QZ"));
    if (m_state.DataFolder.isEmpty())
        m_state.DataFolder = ResolveDataFolder(QCoreApplication::arguments(), &m_state.DataFolderChosen);
    QDir().mkpath(m_state.DataFolder);
    RemoveStartLeftovers(m_state.DataFolder);
    m_secrets = std::make_unique<SecretStore>(m_state.DataFolder);

    const QString serverFile = m_state.dataPath(QStringLiteral("Server.txt"));
    if (QFile::exists(serverFile)) {
        const serverfile::ServerValues v = serverfile::readFile(serverFile);
        m_state.ServerFtpHost = v.ftpHost;
        m_state.ServerFtpUser = v.ftpUser;
        m_state.ServerFtpPassword = v.ftpPassword;
        m_state.ServerUrl = v.url;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);

    SetLBTabStops(m_panes.onAirFrame->lstOnAir, {90, 120, 240});
    SetLBTabStops(lstViewList, {80, 120, 240});

    const QDir data(m_state.DataFolder);
    for (const char *sub : {"Last30Msg", "SavedMsg", "Last30Rx", "Last30Tx", "DS30", "Last30DS", "Temp"})
        data.mkpath(QLatin1String(sub));
    // The picture folder of older versions is emptied and removed.
    const QString oldImages = findFolderNoCase(data, QStringLiteral("images"));
    if (!oldImages.isEmpty()) {
        QDir old(oldImages);
        for (const QString &f : old.entryList(QDir::Files | QDir::Hidden | QDir::System))
            old.remove(f);
        data.rmdir(QFileInfo(oldImages).fileName());
    }
    // A history folder without history files is cleared of anything else;
    // an item on its way in (".image1.*", kept when it could not be
    // finished) counts as one.
    for (const char *hist : {"Last30Rx", "Last30Tx"}) {
        QDir h(data.filePath(QLatin1String(hist)));
        if (h.exists() &&
            h.entryList({QStringLiteral("image*"), QStringLiteral(".image1.*")}, QDir::Files | QDir::Hidden).isEmpty())
            for (const QString &f : h.entryList(QDir::Files | QDir::Hidden | QDir::System))
                h.remove(f);
    }

    if (modem) {
        m_panes.rxFrame->setDisplayHandle(modem->DisplayHandle());
        // the modem's fixed settings
        modem->setFontCharset(0);
        modem->setModemSetting21(0);
        modem->setModemSetting8(true);
        modem->setModemSetting5(true);
        modem->setChannelSetting89(0);
        modem->setModemSetting29(50);
        modem->setModemSetting4(true);
        modem->setModemSetting37(false);
        modem->setCarrier(1500);
        modem->setTxCarrier(QStringLiteral("1500"));
        modem->setChannelSetting82(250.0);
    }
    ::ModemView *view = m_panes.rxFrame->ModemView;
    view->setViewSetting8(0);
    view->setViewSetting4(1000);
    view->setViewSetting3(1000);
    view->setViewSetting15(false);
    view->setViewSetting7(false);
    lblUrl->clear();
    m_panes.txFrame->lblTxProg->resize(0, m_panes.txFrame->lblTxProg->height());

    r.OnAirOrder = 0;
    r.GuiScale = 1.0f;
    r.ShowHelpMessages = true;
    LoadSettings();

    if (r.SoundOkOn != 0)
        PlaySound(m_state, QStringLiteral("DownloadOk.wav"), this);
    data.mkpath(QStringLiteral("CQimages"));
    data.mkpath(QStringLiteral("73images"));
    const int level = int(r.TxModLevel) * 320;
    if (modem && level >= -32768 && level <= 32767)
        modem->setTxLevel(level);

    LoadLanguage(m_state);
    FormLayout();
    show();
    // The rest waits for boxes, a greeting and the shared server: a flow, so
    // the window is live from here on.
    flow::Start(this, startUp());
}

flow::Task<void> MainWindow::startUp()
{
    m_startingUp = true;
    SettingsRecord &r = m_state.settings;
    // Devices of the settings that are not there, which the modem would
    // otherwise replace or leave out without a word. A timed box of their
    // own: the information box shows the start-up's next text in their
    // place, such as the one about a missing shared server.
    if (modem) {
        const QStringList missing = MissingDeviceTexts(m_state, false);
        if (!missing.isEmpty())
            co_await showTimedBoxAndWait(missing.join(QStringLiteral("\r\n\r\n")));
    }

    if (r.GreetingOn == 1) {
        const int item = greetingItem(QTime::currentTime().hour());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        co_await speakAndWait(m_state.MainTexts.value(item) + QLatin1Char(' ') + firstName(r.OperatorName));
        QApplication::restoreOverrideCursor();
    }
    m_panes.tx->showCaptions(false);
    fillFrequencies();
    fillLists();

    co_await WithdrawOnAirEntry(m_state, r.OwnCallsign);
    const bool complete = OwnStationSettingsComplete(r);
    if (complete) {
        co_await PublishOnAirEntry(m_state);
        m_ports.link->ListOnAir();
    }

    m_ports.panes->showDropTarget();
    m_ports.panes->placeDropTarget(QRect(0, int(std::lround(25 * r.GuiScale)), picPics->width(), picPics->height()));
    activateWindow();
    m_ports.link->UploadChangeMarker(true);
    m_ports.link->loadLastRx();
    co_await m_ports.panes->BuildStationIdPicture();

    if (!complete) {
        m_panes.txFrame->setLoadEnabled(false);
        m_panes.txFrame->setTuneEnabled(false);
        co_await showTimedBoxAndWait(settingsMissingText());
    }
    if (r.Latitude.isEmpty() || r.Longitude.isEmpty())
        co_await showTimedBoxAndWait(LanguageText(m_state, kTextPositionMissing));
    m_ports.link->CheckNewVersion();

    auto lang = [this](int i) { return m_state.LangText.value(i); };
    TxFrame *tx = m_panes.txFrame;
    if (!lang(12).isEmpty())
        tx->setButtonCaption(TxFrame::Tune, lang(12));
    if (!lang(3).isEmpty())
        tx->setButtonCaption(TxFrame::Tx, lang(3));
    if (!lang(4).isEmpty())
        tx->setButtonCaption(TxFrame::CQ, lang(4));
    tx->lblRPTRon->setToolTip(QStringLiteral("Repeatertone enabled."));
    if (!lang(97).isEmpty())
        tx->setUploadNotice(lang(97));
    m_state.setCqMode(true);
    QApplication::restoreOverrideCursor();
    m_startingUp = false;
    emit startUpEnded();
}

void MainWindow::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    flow::Start(this, shutDown());
}

flow::Task<void> MainWindow::shutDown()
{
    // Uploads still waiting for their turn are dropped: none starts while
    // the program signs off.
    m_state.uploadQueue().close();
    SettingsRecord &r = m_state.settings;

    m_ports.video->closeVideoPlayer(); // only the program's own playback
    showStatus(QStringLiteral("  ") + m_state.LangText.value(154) + QStringLiteral("  "), 14.0 * r.GuiScale);

    SaveSettings();
    listfiles::writeLines(m_state.dataPath(QStringLiteral("Frequencies.txt")), m_panes.txFrame->frequencies());
    QStringList sites;
    for (const QString &row : m_state.digiSitesRows())
        sites << listfiles::digiSiteLineFromRow(row);
    listfiles::writeLines(m_state.dataPath(QStringLiteral("DigiSites.lst")), sites);

    m_panes.status->show();
    m_panes.status->raise();
    if (OwnStationSettingsComplete(r)) {
        co_await WithdrawOnAirEntry(m_state, r.OwnCallsign);
        // The running transfers were cancelled when the window closed: the
        // marker that tells the boards the station has stopped goes now,
        // whatever upload was cut.
        co_await m_ports.link->SendShutDownMarker();
    }
    const QDateTime now = QDateTime::currentDateTime();
    co_await PurgeRxOkReports(m_state, now);
    co_await PurgeOnAirList(m_state, now);

    showStatus(QStringLiteral("  73 de QZ0QZ  "), 14.0 * r.GuiScale);
    co_await flow::Sleep(signOffMs);
    if (r.GreetingOn == 1)
        co_await speakAndWait(m_state.MainTexts.value(18) + QLatin1Char(' ') + firstName(r.OperatorName));

    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    hide();
    m_shutDown = true;
    emit shutDownEnded();
    if (quitOnUnload)
        QCoreApplication::quit();
}

void MainWindow::setCloseBlocked(bool blocked, const QString &reason)
{
    m_closeBlocked = blocked;
    m_closeBlockedReason = blocked ? reason : QString();
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    if (m_closeBlocked && !m_unloaded) {
        // a window that must be finished first is open
        e->ignore();
        if (!m_closeBlockedReason.isEmpty())
            m_state.info(m_closeBlockedReason);
        return;
    }
    // Closing never waits for a transfer: the running ones end now (an
    // upload leaves the server's current item as it was). The sign-off is a
    // flow: the window stays until it has ended, then goes.
    if (m_shutDown) {
        e->accept();
        return;
    }
    e->ignore();
    if (m_unloaded)
        return;
    net::CancelRunningTransfers();
    Form_Unload();
}
