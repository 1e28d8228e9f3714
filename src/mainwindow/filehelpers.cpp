#include "filehelpers.h"
#include "services/language.h"

#include "services/filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimeZone>

QString LastBadFileNameChar(const QString &text)
{
    static const QString bad = QStringLiteral("\\/:*?<>|{}~");
    QString result;
    for (QChar c : text)
        if (bad.contains(c))
            result = c;
    return result;
}

SystemTime DateToSystemTime(const QDateTime &d)
{
    SystemTime t;
    t.year = d.date().year();
    t.month = d.date().month();
    t.day = d.date().day();
    t.hour = d.time().hour();
    t.minute = d.time().minute();
    t.second = d.time().second();
    return t;
}

void SetFileWriteTime(const QString &path, const QDateTime &date, bool toUtc)
{
    const SystemTime st = DateToSystemTime(date);
    const QDate day(st.year, st.month, st.day);
    const QTime clock(st.hour, st.minute, st.second);
    const QDateTime stamp = toUtc ? QDateTime(day, clock) : QDateTime(day, clock, Qt::UTC);
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadWrite))
        return;
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
}

bool MoveToRecycleBin(const QString &fileSpec, bool noConfirm,
                      const std::function<bool(const QStringList &)> &confirm)
{
    const QFileInfo spec(fileSpec);
    QStringList files;
    const QString name = spec.fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        const QDir dir = spec.absoluteDir();
        for (const QString &f : dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System))
            files << dir.filePath(f);
    } else if (spec.exists() || spec.isSymLink()) {
        files << spec.absoluteFilePath();
    }
    if (files.isEmpty())
        return false;
    if (!noConfirm && confirm && !confirm(files))
        return false;
    bool ok = true;
    for (const QString &f : files)
        ok = QFile::moveToTrash(f) && ok;
    return ok;
}

namespace {
bool askTrash(const QString &what, QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Talvo"), what,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool ConfirmTrashOf(const AppState &app, const QString &shownName, QWidget *parent)
{
    return askTrash(LanguageText(app, kTextTrashOne, {shownName}), parent);
}

bool ConfirmMoveToTrash(const AppState &app, const QStringList &files, QWidget *parent)
{
    if (files.size() == 1)
        return ConfirmTrashOf(app, QFileInfo(files.first()).fileName(), parent);
    return askTrash(LanguageText(app, kTextTrashMany, {QString::number(files.size())}), parent);
}

bool MoveToRecycleBin(const AppState &app, const QString &fileSpec, bool noConfirm, QWidget *parent)
{
    return MoveToRecycleBin(fileSpec, noConfirm,
                            [&app, parent](const QStringList &files) { return ConfirmMoveToTrash(app, files, parent); });
}
