/*
 * Runs Qt's file and folder dialogs modally and returns the one chosen path, or an empty string
 * when the operator cancels. The open and save dialogs take their titles from the language texts
 * and their filters through QtFileFilter, which rewrites pairs of description and patterns into
 * Qt's notation.
 */
#include "dialogs.h"

#include "language.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString QtFileFilter(const QString &filter)
{
    // "Pictures (.bmp, .jpg)|*.bmp;*.jpg" becomes "Pictures (*.bmp *.jpg)". A NUL character
    // separates parts just as "|" does.
    QString f = filter;
    f.replace(QChar(0), QLatin1Char('|'));
    const QStringList parts = f.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in twos, so a last description without patterns is dropped. Closing
    // separators leave an empty pair, which is skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const QString patterns = parts.at(i + 1).trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // The dialog reads the patterns from the last brackets: replace the
        // description's own "(.bmp, .jpg)" by the real patterns.
        const int open = description.lastIndexOf(QLatin1Char('('));
        // Position 0 is excluded so that a description made only of brackets is not cut to
        // nothing.
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        QStringList globs = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &g : globs)
            g = g.trimmed();
        out << description + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString DefaultSaveSuffix(const QString &proposedName)
{
    return QFileInfo(proposedName).suffix();
}

QString OpenFileDialog(const AppState &app, const QString &filter, const QString &initialFolder, QWidget *owner)
{
    QFileDialog dialog(owner, LanguageText(app, kTextOpenFileTitle), initialFolder, QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString SaveFileDialog(const AppState &app, const QString &filter, const QString &proposedName,
                       const QString &initialFolder, QWidget *owner)
{
    QFileDialog dialog(owner, LanguageText(app, kTextSaveFileTitle), initialFolder, QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the operator types a name without an extension: a proposed "map.png" turns "trip"
    // into "trip.png". A proposed name without a dot gives an empty suffix, and nothing is added.
    dialog.setDefaultSuffix(DefaultSaveSuffix(proposedName));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString BrowseForFolder(QWidget *owner, const QString &title, const QString &startFolder)
{
    QFileDialog dialog(owner, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen);
}
