#pragma once
// What the galleries and the log show and do with one item, without the
// windows: captions, save names and proposals, the hover text, the save
// filter, the marks of the item menus, the sent gallery's Digi-Sites copy and
// the copy under a chosen name.

#include <QDateTime>
#include <QString>

namespace history {

// The display kind: the file kind, with "avi", "mp4" and "mpg" as "video".
QString DisplayKind(const QString &fileKind);

// What a received slot shows from its image trailer.
struct SlotText {
    QString callsign;
    QString report;
    QString date;
    QString caption;    // "de " + callsign
    QString saveName;   // "de " + callsign + " " + date
};
SlotText SlotTextOf(const QString &trailer);
// The save name once the pointer has been over the slot: the caption, a blank
// and the date, with "/" and ":" as "_".
QString HoverSaveName(const QString &caption, const QString &date);
// A slot as the trash question names it: its caption and date ("de QQ9QQ
// 06/15/2024  3:45 pm"), or the file's name when it shows neither.
QString TrashName(const QString &caption, const QString &date, const QString &path);
// " " + report + "  " + time + " ": the hover text of a received slot.
QString HoverText(const QString &report, const QDateTime &fileTime);
// The display date of captions, tooltips and trailers ("MM/dd/yyyy  h:mm am").
QString DisplayDate(const QDateTime &when);

// The proposed name of "save as": the save name with "/" and ":" as "_",
// "." and the kind. It is a file name only: path separators and control
// characters become "_".
QString SaveProposal(const QString &saveName, const QString &kind);

// A menu row is disabled by a "<" in its text: disabling adds one when there
// is none, enabling removes every one.
void MarkMenuRow(QString &item, bool enabled);

// The trailer line of the sent gallery's Digi-Sites copy:
// "***<own call>-TALVO-*Last 30 Tx*<date>" CR LF.
QByteArray SentDigiSitesTrailer(const QString &ownCallsign, const QDateTime &now);
// Writes the Digi-Sites copy of a sent item into a new file of the data folder:
// the history file's bytes and the trailer line. Returns its path, or "" when
// the copy could not be written whole (nothing is left behind).
QString WriteSentDigiSitesCopy(const QString &dataFolder, const QString &historyFile, const QByteArray &trailer);

// The folder of a chosen path, with a trailing separator (LastPictureFolder).
QString FolderOfChoice(const QString &chosen);

} // namespace history
