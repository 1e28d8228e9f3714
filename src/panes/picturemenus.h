#pragma once
// The picture menus' rows as the drop zone builds them before each opening:
// which rows are disabled ("<" in front) by the item's kind and the
// settings. Row texts come from the language texts.

#include <QString>
#include <QStringList>
#include <functional>

namespace panes {

// Puts "<" in front of a row (once) or removes every "<" from it.
void SetRowDisabled(QString &row, bool disabled);

// RX menu (menu 2): copy and rotate off for GIF and video items, the
// Digi-Sites row off when uploads are off, the archive row off without an
// archive folder. Other rows keep their texts.
void MarkRxMenuRows(QStringList &rows, const QString &kind, bool digiSitesUploadOn, bool haveArchiveFolder);

// True when "[Originals]" beside the file holds a file of the same name.
bool OriginalExists(const QString &file);

// TX menu (menu 3), built afresh: paste (with or without a picture on the
// clipboard), overlay editor, rotate (the RX menu's row 2 without its "="),
// crop, colours, restore; rotate/crop/colours off for GIF and video items,
// restore off without an original.
QStringList BuildTxMenuRows(const std::function<QString(int)> &langText, const QString &rxRotateRow,
                            bool clipboardHasPicture, const QString &txKind, bool originalExists);

// The on-air row's tooltip: " " + callsign + "  " + name + " ".
QString OnAirTooltip(const QString &callsign, const QString &name);

} // namespace panes
