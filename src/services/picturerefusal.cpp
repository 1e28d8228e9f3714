/*
 * Reduces a decode's result to a fault and a size, then picks the table text for that fault and
 * fills in the picture's name, with the sides of an oversized picture where they are known.
 */
#include "picturerefusal.h"

#include "language.h"

PictureRefusal RefusalOf(const DecodedPicture &picture)
{
    if (picture.ok())
        return {};
    // A null image with no fault recorded counts as Broken, so a failed decode that was not
    // cancelled still gives the operator a message.
    return {picture.fault == PictureFault::None ? PictureFault::Broken : picture.fault, picture.fullSize};
}

QString PictureRefusalText(const AppState &app, const QString &name, const PictureRefusal &refusal)
{
    switch (refusal.fault) {
    case PictureFault::None:
    case PictureFault::Cancelled:
        return {};
    case PictureFault::Unreadable:
        return LanguageText(app, kTextFileNotRead, {name});
    case PictureFault::NotAPicture:
        return LanguageText(app, kTextPictureUnknownKind, {name});
    case PictureFault::TooManyScans:
        return LanguageText(app, kTextPictureTooManyScans, {name});
    case PictureFault::TooLarge:
        // Numbers are shown only when both sides are above zero; otherwise the wording without a
        // size is used.
        if (refusal.size.isValid() && !refusal.size.isEmpty())
            return LanguageText(app, kTextPictureTooLarge,
                                {name, QString::number(refusal.size.width()), QString::number(refusal.size.height())});
        return LanguageText(app, kTextPictureTooLargeNoSize, {name});
    case PictureFault::Broken:
        break;
    }
    return LanguageText(app, kTextPictureDamaged, {name});
}

QString ReceivedPictureName(const AppState &app, const QString &callsign)
{
    return LanguageText(app, kTextReceivedPictureName, {callsign});
}
