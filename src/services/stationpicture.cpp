#include "stationpicture.h"

#include "appstate.h"
#include "sharedserver.h"

#include <QDir>
#include <QFileInfo>

QString OwnCallPicturePath(const AppState &app)
{
    const QString name = CallsignFileName(app.settings.OwnCallsign.trimmed());
    if (name.isEmpty())
        return QString();
    // The escape leaves no separator; the name is a direct child of the folder.
    return QDir(app.DataFolder).filePath(QFileInfo(name + QStringLiteral(".jpg")).fileName());
}
