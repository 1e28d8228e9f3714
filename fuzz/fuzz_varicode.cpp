// The modem's character decoder on any bit stream.
#include "modem/varicode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mdsp::VaricodeDecoder decoder;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit)
            decoder.push(data[i] >> bit & 1);
    return 0;
}
