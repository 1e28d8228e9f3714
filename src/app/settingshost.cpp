#include "settingshost.h"

#include "mainwindow/mainwindow.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "stationlink/stationlink.h"
#include "widgets/unicontrols.h"

#include <QComboBox>
#include <QLabel>

MainSetupHost::MainSetupHost(AppState &app, MainWindow &window, stationlink::StationLink &link)
    : m_app(app), m_window(window), m_link(link)
{
}

QWidget *MainSetupHost::hostWindow() { return &m_window; }
Modem *MainSetupHost::modem() { return m_window.modem; }
UniMsgBox *MainSetupHost::infoBox() { return m_window.infoBox(); }

QStringList MainSetupHost::frequencyEntries()
{
    QStringList entries;
    for (int i = 0; i < m_window.cboFreq->count(); ++i)
        entries << m_window.cboFreq->itemText(i);
    return entries;
}

void MainSetupHost::setFrequencyEntries(const QStringList &entries, int current)
{
    QComboBox *cbo = m_window.cboFreq;
    const QSignalBlocker quiet(cbo); // choosing here is no operator's choice
    cbo->clear();
    cbo->addItems(entries);
    cbo->setCurrentIndex(current);
    if (current >= 0 && cbo->isEditable())
        cbo->setEditText(entries.at(current));
}

void MainSetupHost::setModemMode(const QString &mode)
{
    m_app.setModemMode(mode);
    if (m_window.modem)
        m_window.modem->setMode(mode);
    m_window.lblMode->setText(QStringLiteral("Mode ") + mode);
}

void MainSetupHost::showIndicators(bool cwId, bool repeaterTone)
{
    m_window.lblIDon->setVisible(cwId);
    m_window.lblRPTRon->setVisible(repeaterTone);
}

void MainSetupHost::enableTransmitButtons()
{
    // During a transmission the link's transmit-busy state stays as it is.
    if (m_link.transmitter().transmitting())
        return;
    for (SkinButton *b : {&m_window.transmitButton, &m_window.loadPicButton, &m_window.cqButton, &m_window.tuneButton})
        b->cmd->setEnabled(true);
}

void MainSetupHost::setMainButtonCaptions(const QString &tx, const QString &tune)
{
    if (!tx.isEmpty())
        m_window.transmitButton.cmd->setText(tx);
    if (!tune.isEmpty())
        m_window.tuneButton.cmd->setText(tune);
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
    if (m_app.CurrentTab == 4)
        m_window.lblTab_Click(4);
    m_window.update();
}

void MainSetupHost::setCloseBlocked(bool blocked)
{
    m_window.setCloseBlocked(blocked, QStringLiteral("Close the settings window first."));
}
void MainSetupHost::showIncompleteSettingsBox() { m_window.showTimedBox(MainWindow::kSettingsMissingBox); }
void MainSetupHost::startTuneTone() { m_link.transmitter().startTuneTone(); }
void MainSetupHost::stopTuneTone() { m_link.transmitter().stopTuneTone(); }
