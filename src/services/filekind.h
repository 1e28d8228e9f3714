#pragma once
// What an item file is, judged from its first bytes, and the image trailer
// that the receiving station appends after a received picture or video.
#include <QByteArray>
#include <QDateTime>
#include <QString>

class AppState;

// One of "gif", "jpg", "jp2", "png", "bmp", "mp4", "mpg", "avi", "404",
// "locked", "txt" or "no".
QString GetFileKind(const QString &path);
// The same judgement over a file's first bytes (only the first 100 count).
QString FileKindOfBytes(const QByteArray &head);
// True when the file starts as a picture does: one of the picture kinds
// above, or a format the picture readers know by its header. Only the first
// bytes are read; nothing is decoded.
bool LooksLikePicture(const QString &path);
// True for the video kinds "mp4", "mpg" and "avi" (and nothing else, the
// empty kind included).
bool IsVideoKind(const QString &kind);
// The file dialogs' filters, in the dialogs' "description|patterns" form
// (dialogs.h), described in the language: the picture kinds, the video
// kinds, the sounds.
QString PictureFilesFilter(const AppState &app);
QString VideoFilesFilter(const AppState &app);
QString SoundFilesFilter(const AppState &app);
// The save dialog's filter for a file of that kind: the video filter for a
// video kind, the picture filter for any other.
QString SaveFilterForKind(const AppState &app, const QString &kind);

// The text after the last "***" in the last 100 characters of the file, with
// CR LF pairs removed; "" when there is none or the file cannot be read.
QString ReadImageTrailer(const QString &path);

// The display date of trailers and captions, "MM/dd/yyyy  h:mm ap" in English
// whatever the locale: other stations read it back.
QString TrailerDate(const QDateTime &when);
// The reverse: such a date read as local time; an invalid date-time for any
// other text.
QDateTime ParseTrailerDate(const QString &text);
QString ImageTrailerOfBytes(const QByteArray &tail);
