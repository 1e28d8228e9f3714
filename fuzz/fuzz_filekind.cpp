// The file-kind reader (first bytes) and the picture trailer reader (last
// bytes) of received items.
#include "fuzzinput.h"
#include "services/filekind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray b = fuzz::bytes(data, size);
    FileKindOfBytes(b);
    ImageTrailerOfBytes(b);
    return 0;
}
