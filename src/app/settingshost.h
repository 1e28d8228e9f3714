/*
 * Implements the interface through which the settings windows reach the running station, so that
 * they need neither the window's nor the link's class. Calls arrive through the base class and go
 * straight on to the referenced objects.
 */
#pragma once
// The settings windows' view of the main window and the station link.
#include "settings/setuphost.h"

class AppState;
class MainWindow;
namespace stationlink { class StationLink; }

class MainSetupHost : public SetupHost {
public:
    // Only stores the references; nothing is called on the window or the link yet.
    MainSetupHost(AppState &app, MainWindow &window, stationlink::StationLink &link);

    QWidget *hostWindow() override;
    Modem *modem() override;
    UniMsgBox *infoBox() override;
    QStringList soundInputs() override;
    QStringList soundOutputs() override;
    QStringList frequencyEntries() override;
    void setFrequencyEntries(const QStringList &entries, int current) override;
    void setModemMode(const QString &mode) override;
    void chooseFrequency(const QString &entry) override;
    void showIndicators(bool cwId, bool repeaterTone) override;
    void enableTransmitButtons() override;
    void setMainButtonCaptions(const QString &tx, const QString &tune) override;
    void applyMainTheme() override;
    void formLayout() override;
    void loadLastRx() override;
    void listOnAir() override;
    void refreshAfterSetup() override;
    void setCloseBlocked(bool blocked) override;
    void showIncompleteSettingsBox() override;
    bool programClosed() const override;
    void startTuneTone() override;
    void stopTuneTone() override;

private:
    // References, not owned: the state, window and link must outlive this object, as they do when
    // declared before it in main.
    AppState &m_app;
    MainWindow &m_window;
    stationlink::StationLink &m_link;
};
