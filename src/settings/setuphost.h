#pragma once
// What the settings window needs of the main window and the station link.
// main() fills it from their ports; tests fill it with a recorder. The
// window reaches nothing of theirs except through these calls.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class AppState;
class Modem;
class QWidget;
class UniMsgBox;

class SetupHost {
public:
    virtual ~SetupHost() = default;

    // The window the settings window covers (its client area).
    virtual QWidget *hostWindow() = 0;
    // The station's modem (null when there is none, as in some tests).
    virtual Modem *modem() = 0;
    // The program's information box (null: messages go to AppState::info).
    virtual UniMsgBox *infoBox() = 0;
    // The system's sound inputs and outputs, in the order the modem numbers
    // them (the settings' device numbers index these lists).
    virtual QStringList soundInputs() = 0;
    virtual QStringList soundOutputs() = 0;

    // The main window's frequency list: its entries, and putting entries back
    // with the current one (-1: none).
    virtual QStringList frequencyEntries() = 0;
    virtual void setFrequencyEntries(const QStringList &entries, int current) = 0;
    // The modem mode through the station link: the mode name, the modem and
    // the mode label.
    virtual void setModemMode(const QString &mode) = 0;
    // An entry made the operating frequency as choosing it in the main
    // window's list does: the old on-air entry withdrawn, the new one
    // published, the mode and the dial scale set.
    virtual void chooseFrequency(const QString &entry) = 0;
    // lblIDon and lblRPTRon.
    virtual void showIndicators(bool cwId, bool repeaterTone) = 0;
    // Tx, Load, CQ/73 and Tune enabled, unless a transmission is running.
    virtual void enableTransmitButtons() = 0;
    // The main window's captions of its Tx (text 3) and Tune (text 12) buttons.
    virtual void setMainButtonCaptions(const QString &tx, const QString &tune) = 0;
    // The main window's skin images and colours from the stored choices.
    virtual void applyMainTheme() = 0;
    // FormLayout, loadLastRx, ListOnAir.
    virtual void formLayout() = 0;
    virtual void loadLastRx() = 0;
    virtual void listOnAir() = 0;
    // The text page shown again when it is the current page, and a repaint.
    virtual void refreshAfterSetup() = 0;
    // While set, closing the main window does nothing.
    virtual void setCloseBlocked(bool blocked) = 0;
    // The ten-second box of incomplete station settings (waits for it; the
    // main window can be closed meanwhile).
    virtual void showIncompleteSettingsBox() = 0;
    // True once the main window has closed (the program ends).
    virtual bool programClosed() const { return false; }
    // The tune tone of the station link: start, and stop with its steps.
    virtual void startTuneTone() = 0;
    virtual void stopTuneTone() = 0;
};

// The dialogs the settings window opens; tests replace them.
struct SetupDialogs {
    // filter as "name|pattern"; "" when cancelled.
    std::function<QString(const AppState &app, const QString &filter, const QString &folder, QWidget *owner)> openFile;
    std::function<QString(QWidget *owner, const QString &title, const QString &folder)> browseFolder;
    // An invalid colour when cancelled.
    std::function<QColor(const QColor &initial, QWidget *owner)> chooseColour;
    // The program's own dialogs.
    static SetupDialogs standard();
};
