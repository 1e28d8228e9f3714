#pragma once
// Window-free parts of the Text page: the message font specification as a
// font, the message history folder, and the saved-message file.

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

namespace panes {

// ---- Message font specification: "Face_Size_Bold_Italic" ----------------

// The font a specification describes, starting from `base`: each field that
// reads sets its attribute, a missing or unreadable one leaves it as it was.
// A specification comes from other stations too, so the face is plain text
// cut to 31 characters and only sizes of 1 to 200 points are taken.
QFont MessageFont(const QFont &base, const QString &spec);

// "Face_Size_Bold_Italic" with a whole point size.
QString MessageFontText(const QString &face, int points, bool bold, bool italic);

// ---- Message history (the folder Last30Msg) ------------------------------

constexpr int kKeptMessages = 10;

// True for a history name: 14 digits, " de ", a callsign as a file name part
// (letters, digits and the "--4" that stands for "/"), ".txt".
bool IsHistoryName(const QString &name);

// Lists the history names of `folder`, newest first, deletes every history
// file after the tenth and returns the ten kept. Other files are left alone
// and not listed. `pump` runs after each listed and each deleted file.
QStringList KeepMessageHistory(const QString &folder, const std::function<void()> &pump = {});

// "2024/06/15 15:45:30 de QQ9QQ" for "20240615154530 de QQ9QQ.txt".
QString HistoryRowText(const QString &name);
// The callsign of a history name: after its last blank, without ".txt", read
// back from its file name part ("QO1KK--4P" is QO1KK/P).
QString HistoryCallsign(const QString &name);

// ---- Saved messages (SavedMsg/SavedMessages.txt) -------------------------

constexpr int kSavedMessages = 10;

// The entries of the file: its text after the byte-order mark split at
// "***", the first ten pieces. A missing or empty file holds none.
QStringList ReadSavedMessages(const QString &path);

enum class SaveOutcome {
    Saved,        // appended (or written alone as the first entry)
    NothingToSave,// the text is empty
    Full,         // ten entries: the operator chooses one to replace
    Refused,      // the text holds the separator "***" and cannot be kept
    WriteFailed,  // the file could not be written; it is as it was
};

// Appends `text` as a new entry (the first is written alone). Other files in
// the folder are left alone.
SaveOutcome SaveMessage(const QString &path, const QString &text);

// Replaces entry `index` (0-based) and writes every entry followed by "***".
SaveOutcome ReplaceSavedMessage(const QString &path, int index, const QString &text);

} // namespace panes
