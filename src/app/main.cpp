#include "mainwindow/mainwindow.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/datafolder.h"
#include "testhooks.h"
#include "widgets/mediabackend.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    selectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QApplication::setOrganizationName(QStringLiteral("Talvo"));

    AppState state;
    state.DataFolder = ResolveDataFolder(QCoreApplication::arguments());
    QDir().mkpath(state.DataFolder);

    Modem modem; // the sound card
    MainWindow window(state, nullptr, &modem);
    window.Form_Load();
    if (window.unloaded())
        return 0; // closed while starting up
    testhooks::install(window, [&window](const QString &path) { window.picTxTag = path; });
    return app.exec();
}
