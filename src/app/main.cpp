#include "history/history.h"
#include "history/mainwindowhost.h"
#include "mainwindow/mainwindow.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/datafolder.h"
#include "services/speech.h"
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
    history::MainWindowHost historyHost(state, link);
    historyHost.setWindow(&window);
    history::History pages(historyHost, &window.menuOwners);
    link.history = {[&pages](QWidget *pane) { pages.showRx30(pane); },
                    [&pages](QWidget *pane) { pages.showTx30(pane); },
                    [&pages] { pages.closeRx30(); },
                    [&pages] { pages.closeTx30(); },
                    [&pages] { pages.showLog(); },
                    [&pages] { pages.archiveChanged(); }};
    link.attach();
    window.Form_Load();
    if (window.unloaded())
        return 0; // closed while starting up
    // a file handed over to transmit as if dropped on the window
    testhooks::install(window, [&link](const QString &path) { link.DragDrop(path); });
    return app.exec();
}
