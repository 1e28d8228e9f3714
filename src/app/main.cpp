#include "mainwindow/mainwindow.h"
#include "services/appstate.h"
#include "services/datafolder.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QApplication::setOrganizationName(QStringLiteral("Talvo"));

    AppState state;
    state.DataFolder = ResolveDataFolder(QCoreApplication::arguments());
    QDir().mkpath(state.DataFolder);

    MainWindow window(state);
    window.Form_Load();
    return app.exec();
}
