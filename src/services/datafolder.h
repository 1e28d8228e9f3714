#pragma once
#include <QString>
#include <QStringList>

// The data folder: --data-dir DIR (or TALVO_DATA_DIR), else the per-user data
// location + "/Talvo", else $HOME/.Talvo. Never the file-system root.
// `chosen` tells whether the option or the variable chose it.
QString ResolveDataFolder(const QStringList &arguments, bool *chosen = nullptr);
