#pragma once
// What the operator reads when the picture service refuses a picture: the
// picture's name and why, in the language of the table. A picture refused is
// beyond a limit of its own (its pixels, its file, its scans) or damaged; it
// is never the network's or a server's fault, and no text says so.

#include "picturedecode.h"

#include <QSize>
#include <QString>

class AppState;

// Why a picture was refused: the decoder's fault and the size its file
// declares (invalid when it is not known).
struct PictureRefusal {
    PictureFault fault = PictureFault::None;
    QSize size;
    // A refusal the operator is told of (not a decode that its owner ended).
    bool told() const { return fault != PictureFault::None && fault != PictureFault::Cancelled; }
};
PictureRefusal RefusalOf(const DecodedPicture &picture);

// The message for a refused picture named `name` (a file's name, or the
// received picture's name: ReceivedPictureName); empty when there is none to
// tell.
QString PictureRefusalText(const AppState &app, const QString &name, const PictureRefusal &refusal);
// "The picture from <callsign>", in the language of the table.
QString ReceivedPictureName(const AppState &app, const QString &callsign);
