#include "digisites/digisites.h"
#include "history/handover.h"
#include "history/history.h"
#include "history/mainwindowhost.h"
#include "mainwindow/mainwindow.h"
#include "modem/modem.h"
#include "panes/dropzone.h"
#include "panes/panesowner.h"
#include "services/appstate.h"
#include "services/datafolder.h"
#include "services/heap.h"
#include "services/speech.h"
#include "imageprep/imageprep.h"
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
    // Hours on the air must not grow the process by every thread's heap.
    BoundAllocatorHeaps();
    selectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QApplication::setOrganizationName(QStringLiteral("Talvo"));

    AppState state;
    state.DataFolder = ResolveDataFolder(QCoreApplication::arguments(), &state.DataFolderChosen);
    QDir().mkpath(state.DataFolder);
    state.SpeechProgram = QCoreApplication::applicationFilePath();

    Modem modem; // the sound card
    MainWindow window(state, &modem);

    // Each subsystem: one object, plugged into its port of the main window.
    stationlink::StationLink link(state, &modem);
    link.attach(window);
    window.ports().link = &link;
    imageprep::ImagePrep imagePrep(state, window, link.serverItem());
    window.ports().imagePrep = &imagePrep;
    panes::PanesOwner panesOwner(state, window, link.serverItem());
    window.ports().panes = &panesOwner;
    // The drop zone over the picture area reports; the station link acts.
    if (panes::DropZone *zone = panesOwner.dropZone()) {
        QObject::connect(zone, &panes::DropZone::pressed, &link, &stationlink::StationLink::pictureAreaPressed);
        QObject::connect(zone, &panes::DropZone::dropped, &link, &stationlink::StationLink::DragDrop);
    }
    MainSetupHost setupHost(state, window, link);
    SettingsWindows settings(state, setupHost);
    window.ports().settings = &settings;
    history::MainWindowHost historyHost(state, window, link.serverItem());
    history::History pages(historyHost);
    window.ports().gallery = &pages;
    digisites::DigiSites digiSites(state);
    digiSites.rxOkRows = [&link] { return link.rxOkMapRows(); };
    digiSites.attach(window);
    window.ports().digiSites = &digiSites;
    window.ports().map = &digiSites;
    // The map's paste hands its picture over to transmit as the galleries do.
    digiSites.pasteMap = [&state, &historyHost](const QImage &capture) {
        history::PasteToTx(state, historyHost, capture);
    };

    window.Form_Load();
    if (window.unloaded())
        return 0; // closed while starting up
    // a file handed over to transmit as if dropped on the window
    testhooks::MapHooks mapHooks;
    mapHooks.open = [&link, &digiSites] {
        if (link.rxOk().rows().isEmpty())
            return false;
        digiSites.showMap(0);
        return true;
    };
    mapHooks.window = [&digiSites]() -> const maps::MapWindow * { return digiSites.map(); };
    testhooks::install(window, [&link](const QString &path) { link.DragDrop(path); }, mapHooks);
    return app.exec();
}
