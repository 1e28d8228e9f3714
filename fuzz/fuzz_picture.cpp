// Picture loading as received items are shown: JPEG, PNG, GIF, BMP and
// JPEG 2000 through the one loader.
#include "fuzzinput.h"
#include "services/pictures.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QImage img = LoadPictureBytes(fuzz::bytes(data, size));
    if (!img.isNull())
        (void)img.pixel(0, 0);
    return 0;
}
