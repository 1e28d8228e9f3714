#pragma once
// Small file operations shared by the panes and windows.

#include "services/unicodefile.h"

#include <QDateTime>
#include <QString>
#include <functional>

class AppState;

class QWidget;

// The rightmost of \ / : * ? < > | { } ~ in text, or "" when it holds none.
QString LastBadFileNameChar(const QString &text);


struct SystemTime {
    int year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// The fields of a date and time; day of the week and milliseconds stay 0.
SystemTime DateToSystemTime(const QDateTime &date);

// Sets a file's last-write time. With toUtc the date is the local time of the
// moment; without it, its clock fields are stored as they stand (as UTC).
void SetFileWriteTime(const QString &path, const QDateTime &date, bool toUtc);

// Moves the file (or every file matching a wildcard name) to the desktop's
// trash. Unless noConfirm, confirm() is asked first; false when it declines,
// when nothing matched, or when a move failed.
bool MoveToRecycleBin(const QString &fileSpec, bool noConfirm,
                      const std::function<bool(const QStringList &files)> &confirm);
// The standard question box over parent; true when the operator agrees.
bool ConfirmMoveToTrash(const AppState &app, const QStringList &files, QWidget *parent);
// The same for one item, named as the operator sees it (a gallery tile's
// sender and time, a log row) rather than by its file.
bool ConfirmTrashOf(const AppState &app, const QString &shownName, QWidget *parent);
// The same with the standard question box over parent.
bool MoveToRecycleBin(const AppState &app, const QString &fileSpec, bool noConfirm, QWidget *parent);
