#include "services/appstate.h"
#include "services/datafolder.h"
#include "widgets/mediabackend.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    selectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QApplication::setOrganizationName(QStringLiteral("Talvo"));

    AppState state;
    state.DataFolder = ResolveDataFolder(QCoreApplication::arguments());
    QDir().mkpath(state.DataFolder);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Talvo ") + state.ProgramVersion);
    window.resize(995, 600);
    window.show();
    return app.exec();
}
