// Picture loading as received items are shown: JPEG, PNG, GIF, BMP and
// JPEG 2000 through the one loader, and the walk over a JPEG's markers that
// judges it first.
#include "fuzzinput.h"
#include "services/pictures.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArray bytes = fuzz::bytes(data, size);
    const JpegFacts facts = ReadJpegFacts(bytes, 1 << 20);
    if (facts.scans < 0 || facts.width < 0 || facts.height < 0 || facts.coefficientBytes < 0)
        __builtin_trap();
    const QImage img = LoadPictureBytes(bytes);
    if (!img.isNull())
        (void)img.pixel(0, 0);
    return 0;
}
