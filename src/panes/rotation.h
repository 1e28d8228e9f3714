#pragma once
// Picture rotation and the RX picture's "save a copy" proposal, without a
// window.

#include <QImage>
#include <QString>

namespace panes {

// One quarter turn clockwise: the top row becomes the right-most column.
QImage Rotate0to270(const QImage &source);
// `turns` quarter turns clockwise (0..3; others taken modulo 4).
QImage RotateQuarterTurns(const QImage &source, int turns);

enum class RotateResult { Rotated, NotAPicture, Unreadable, WriteFailed };

// Rotates a received item in place: the picture as JPEG quality 100, then
// "***" + the trailer it had + CR LF in Windows-1252. The file is replaced
// only when both were written; GIF and video items are never rotated.
// Decodes and encodes the whole picture where it is called: the windows run
// it on a picture thread (RunPictureWork).
RotateResult RotateReceivedItem(const QString &path, int turns, QImage *rotated = nullptr);

// The proposed name of a saved copy: the RX sender line ("de QQ9QQ"), a
// blank, the date of the caption (its second piece at four blanks, first 10
// characters, "/" made "-"), "." and the file kind. Empty when the caption
// has no date piece.
QString SaveCopyName(const QString &senderLine, const QString &rxCaption, const QString &kind);

} // namespace panes
