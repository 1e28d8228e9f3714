#include "appstate.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

AppState::AppState()
{
    LangText.resize(179);
    MenuItems.resize(18);
    // Installed assets, or the source tree's when run from a build folder.
    QString installed = QStringLiteral(TALVO_INSTALL_ASSETS);
    QString source = QStringLiteral(TALVO_SOURCE_ASSETS);
    QByteArray env = qgetenv("TALVO_ASSETS");
    if (!env.isEmpty())
        ProgramFolder = QString::fromLocal8Bit(env);
    else if (QFileInfo(source).isDir())
        ProgramFolder = source;
    else
        ProgramFolder = installed;
}

QString AppState::dataPath(const QString &relPath) const
{
    return QDir(DataFolder).filePath(relPath);
}

QString AppState::assetPath(const QString &relPath) const
{
    if (!DataFolder.isEmpty()) {
        QString user = QDir(DataFolder).filePath(relPath);
        if (QFileInfo::exists(user))
            return user;
    }
    return QDir(ProgramFolder).filePath(relPath);
}

void AppState::info(const QString &prompt) const
{
    if (showInfoBox)
        showInfoBox(prompt);
    else
        qInfo().noquote() << "Talvo:" << prompt;
}
