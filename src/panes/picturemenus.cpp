/*
 * Prepares the row texts of the RX and TX picture menus, where a "<" in a row marks it as
 * disabled. The RX rows are marked in place, while the TX rows are built anew and borrow the RX
 * menu's rotate text. Both use the same test for items that cannot be edited as stills.
 */
#include "picturemenus.h"

#include "services/filekind.h"

#include <QDir>
#include <QFileInfo>

namespace panes {

namespace {
bool stillKindOff(const QString &kind)
{
    return kind == QLatin1String("gif") || IsVideoKind(kind);
}
} // namespace

void SetRowDisabled(QString &row, bool disabled)
{
    if (disabled) {
        if (!row.contains(QLatin1Char('<')))
            row.prepend(QLatin1Char('<'));
    } else {
        row.remove(QLatin1Char('<'));
    }
}

void MarkRxMenuRows(QStringList &rows, const QString &kind, bool digiSitesUploadOn, bool haveArchiveFolder)
{
    // Padding to seven rows keeps the fixed indexes below valid when the caller's list is shorter.
    while (rows.size() < 7)
        rows << QString();
    const bool off = stillKindOff(kind);
    SetRowDisabled(rows[0], off);
    SetRowDisabled(rows[2], off);
    SetRowDisabled(rows[4], !digiSitesUploadOn);
    SetRowDisabled(rows[5], !haveArchiveFolder);
}

bool OriginalExists(const QString &file)
{
    if (file.isEmpty())
        return false;
    const QFileInfo fi(file);
    return QFileInfo(QDir(fi.absolutePath()).filePath(QStringLiteral("[Originals]/") + fi.fileName())).isFile();
}

QStringList BuildTxMenuRows(const std::function<QString(int)> &langText, const QString &rxRotateRow,
                            bool clipboardHasPicture, const QString &txKind, bool originalExists)
{
    QStringList rows;
    rows << langText(clipboardHasPicture ? 58 : 59) + QLatin1Char('=');
    rows << langText(112) + QLatin1Char('=');
    rows << QString(rxRotateRow).remove(QLatin1Char('='));
    rows << langText(133) << langText(134) << langText(135);
    const bool off = stillKindOff(txKind);
    // Row 2 was copied from the RX menu and may still carry that item's "<"; this sets it afresh
    // for the TX item, removing the mark when the item is a still.
    for (int i : {2, 3, 4})
        SetRowDisabled(rows[i], off);
    if (!originalExists)
        rows[5] = QLatin1Char('<') + langText(135);
    return rows;
}

QString OnAirTooltip(const QString &callsign, const QString &name)
{
    return QLatin1Char(' ') + callsign + QStringLiteral("  ") + name + QLatin1Char(' ');
}

} // namespace panes
