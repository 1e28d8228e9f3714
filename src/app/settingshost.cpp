/*
 * Passes each request of the settings windows on to the object that owns the matter: the window
 * for skins, layout and message boxes, its transmit and receive frames for buttons and labels, the
 * modem for sound devices and mode, the link for everything on the air. The class holds no state
 * beyond three references, so answers are read afresh at each call.
 */
#include "settingshost.h"
#include "services/language.h"

#include "mainwindow/controlcolumn.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/flow.h"
#include "stationlink/stationlink.h"

MainSetupHost::MainSetupHost(AppState &app, MainWindow &window, stationlink::StationLink &link)
    : m_app(app), m_window(window), m_link(link)
{
}

QWidget *MainSetupHost::hostWindow() { return &m_window; }
Modem *MainSetupHost::modem() { return m_window.modem; }
UniMsgBox *MainSetupHost::infoBox() { return m_window.infoBox(); }
// The device lists come from static functions of the modem class, so they need no modem object.
QStringList MainSetupHost::soundInputs() { return Modem::inputDeviceNames(); }
QStringList MainSetupHost::soundOutputs() { return Modem::outputDeviceNames(); }

QStringList MainSetupHost::frequencyEntries()
{
    return m_window.panes().txFrame->frequencies();
}

void MainSetupHost::setFrequencyEntries(const QStringList &entries, int current)
{
    // The list is replaced before the choice is made, because the index counts in the new entries.
    TxFrame *tx = m_window.panes().txFrame;
    tx->setFrequencies(entries);
    tx->chooseFrequency(current); // -1: no current entry
}

// The mode goes to the program state first, then to the modem when the window has one, and last to
// the label; without a modem the state and the label still change.
void MainSetupHost::setModemMode(const QString &mode)
{
    m_app.setModemMode(mode);
    if (m_window.modem)
        m_window.modem->setMode(mode);
    m_window.panes().rxFrame->setModeText(LanguageText(m_app, kTextModeLabel) + u' ' + mode);
}

void MainSetupHost::chooseFrequency(const QString &entry)
{
    // The old on-air entry is withdrawn and the new one published as a flow
    // of the link's.
    flow::Start(&m_link, m_link.transmitter().chooseFrequency(entry));
}

void MainSetupHost::showIndicators(bool cwId, bool repeaterTone)
{
    m_window.panes().txFrame->setCwIdMark(cwId);
    m_window.panes().txFrame->setRepeaterToneMark(repeaterTone);
}

void MainSetupHost::enableTransmitButtons()
{
    // During a transmission the link's transmit-busy state stays as it is.
    if (m_link.transmitter().transmitting())
        return;
    // Reached only when nothing is being transmitted; all four buttons are enabled together.
    TxFrame *tx = m_window.panes().txFrame;
    tx->setLoadEnabled(true);
    tx->setTxEnabled(true);
    tx->setCqEnabled(true);
    tx->setTuneEnabled(true);
}

void MainSetupHost::setMainButtonCaptions(const QString &txCaption, const QString &tune)
{
    // An empty caption leaves that button's text as it is, so one can be changed without the
    // other.
    TxFrame *tx = m_window.panes().txFrame;
    if (!txCaption.isEmpty())
        tx->setButtonCaption(TxFrame::Tx, txCaption);
    if (!tune.isEmpty())
        tx->setButtonCaption(TxFrame::Tune, tune);
}

void MainSetupHost::applyMainTheme()
{
    m_window.applySkins();
    m_window.applyColours();
}

void MainSetupHost::formLayout() { m_window.FormLayout(); }
void MainSetupHost::loadLastRx() { m_link.loadLastRx(); }
void MainSetupHost::listOnAir() { m_link.ListOnAir(); }

void MainSetupHost::refreshAfterSetup()
{
    // Tab 4 is clicked again only if it is the current one, which runs its handler without moving
    // the operator to another page.
    if (m_app.CurrentTab == 4)
        m_window.lblTab_Click(4);
    m_window.update();
}

void MainSetupHost::setCloseBlocked(bool blocked)
{
    m_window.setCloseBlocked(blocked, LanguageText(m_app, kTextCloseSettingsFirst));
}
void MainSetupHost::showIncompleteSettingsBox() { m_window.showTimedBox(m_window.settingsMissingText()); }
bool MainSetupHost::programClosed() const { return m_window.unloaded(); }
void MainSetupHost::startTuneTone() { m_link.transmitter().startTuneTone(); }
void MainSetupHost::stopTuneTone() { m_link.transmitter().stopTuneTone(); }
