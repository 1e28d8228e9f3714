#include "mainwindow/mainwindow.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/datafolder.h"
#include "services/speech.h"
#include "settings/settingswindows.h"
#include "settingshost.h"
#include "stationlink/stationlink.h"
#include "testhooks.h"
#include "widgets/mediabackend.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    // "talvo --speak ...": a speech child of a running station (see speech.h).
    const int spoken = RunSpeechChild(argc, argv);
    if (spoken >= 0)
        return spoken;
    selectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QApplication::setOrganizationName(QStringLiteral("Talvo"));

    AppState state;
    state.DataFolder = ResolveDataFolder(QCoreApplication::arguments());
    QDir().mkpath(state.DataFolder);
    state.SpeechProgram = QCoreApplication::applicationFilePath();

    Modem modem; // the sound card
    stationlink::StationLink link(state, &modem);
    MainWindow window(state, &link, &modem);
    link.attach();
    MainSetupHost setupHost(state, window, link);
    SettingsWindows settingsWindows(state, setupHost);
    link.showSetupWindow = [&settingsWindows] { settingsWindows.showSetup(); };
    link.showCreditsWindow = [&settingsWindows, &window] { settingsWindows.showCredits(window.geometry().topLeft()); };
    window.Form_Load();
    if (window.unloaded())
        return 0; // closed while starting up
    // a file handed over to transmit as if dropped on the window
    testhooks::install(window, [&link](const QString &path) { link.DragDrop(path); });
    return app.exec();
}
