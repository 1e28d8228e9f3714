#pragma once
// The open, save and folder dialogs. All are modal and return "" when the
// operator cancels.
#include <QString>

class AppState;
class QWidget;

// Filters are given as description and pattern pairs, each part ended by a
// NUL or separated by "|": "Image Files (.bmp, .jpg)|*.bmp;*.jpg|...".
QString QtFileFilter(const QString &filter);
// The extension a typed name without one gets: the proposed name's own.
QString DefaultSaveSuffix(const QString &proposedName);

// Titled in the language of app.
QString OpenFileDialog(const AppState &app, const QString &filter, const QString &initialFolder, QWidget *owner);
// Asks before overwriting an existing file.
QString SaveFileDialog(const AppState &app, const QString &filter, const QString &proposedName,
                       const QString &initialFolder, QWidget *owner);
// The chosen folder without a trailing separator.
QString BrowseForFolder(QWidget *owner, const QString &title, const QString &startFolder);
