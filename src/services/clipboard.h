#pragma once
// Text through the system clipboard in any script, and a modal message box
// for Unicode texts.
#include "flow.h"
#include "picturedecode.h"

#include <QList>
#include <QSize>
#include <QString>

// The clipboard's text, or "" when it holds none (a picture, nothing).
QString GetClipboardUnicodeText();
// Puts the text on the clipboard; an empty text empties the clipboard and
// returns false. True when the clipboard took the text.
bool SetClipboardUnicodeText(const QString &text);

// Whether the clipboard holds a picture.
bool ClipboardHasPicture();
// The clipboard's picture, fitted into `box` (whole for an empty box). A
// picture offered as a file's bytes (PNG, JPEG, BMP, GIF, ...) is decoded by
// the picture service on a picture thread, under the limits of every other
// path, while the window's events run (the caller guards itself across the
// call); a picture this program put there is already decoded.
flow::Task<DecodedPicture> ClipboardPicture(QSize box = QSize());

// A modal message box showing `text` as plain text. type: buttons in the low
// four bits (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel), icon in the next four (16 stop, 32 question, 48
// exclamation, 64 information). Returns the pressed button: 1 OK, 2 Cancel,
// 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No (closing the box counts as Cancel,
// or OK when that is the only button).
int PopupMessage(const QString &text, int type, const QString &title);
// The answers of the buttons that a type shows, left to right.
QList<int> PopupAnswers(int type);
