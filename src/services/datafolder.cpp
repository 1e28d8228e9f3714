/*
 * Takes the first source that names a folder, from command line to home folder, and returns the
 * path without creating it.
 */
#include "datafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ResolveDataFolder(const QStringList &arguments, bool *chosen)
{
    if (chosen)
        *chosen = true;
    // Index 0 is the program's name. A --data-dir at the very end has no value and is passed over,
    // so the variable can still decide.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--data-dir") && i + 1 < arguments.size())
            return QDir(arguments.at(i + 1)).absolutePath();
        if (a.startsWith(QLatin1String("--data-dir=")))
            return QDir(a.mid(11)).absolutePath();
    }
    const QByteArray env = qgetenv("TALVO_DATA_DIR");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    if (chosen)
        *chosen = false;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty, relative or root location is refused in favour of a hidden folder in the home
    // directory.
    if (!base.isEmpty() && QDir::isAbsolutePath(base) && QDir(base).absolutePath() != QDir::rootPath())
        return QDir(base).filePath(QStringLiteral("Talvo"));
    return QDir(QDir::homePath()).filePath(QStringLiteral(".Talvo"));
}
