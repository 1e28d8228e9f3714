#pragma once
#include <QString>
#include <QStringList>

// The data folder: --data-dir DIR (or TALVO_DATA_DIR), else the per-user data
// location + "/Talvo", else $HOME/.Talvo. Never the file-system root.
QString ResolveDataFolder(const QStringList &arguments);
