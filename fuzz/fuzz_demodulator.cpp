// The receiver on any samples: the first byte picks the mode and carrier,
// the rest are 16-bit samples.
#include "modem/demodulator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const mdsp::Mode mode = data[0] & 1 ? mdsp::Mode::FskW : mdsp::Mode::Gmsk;
    const float carrier = 300.0f + float(data[0] >> 1) * 21.0f;
    mdsp::Demodulator demod(mode, carrier);
    demod.onChar = [](char) {};
    std::vector<float> x((size - 1) / 2);
    for (size_t i = 0; i < x.size(); ++i) {
        int16_t s;
        std::memcpy(&s, data + 1 + 2 * i, 2);
        x[i] = s / 32768.0f;
    }
    // In pieces of varying length, as the sound card delivers them.
    size_t at = 0, piece = 1;
    while (at < x.size()) {
        const size_t n = std::min(piece, x.size() - at);
        demod.process(x.data() + at, n);
        at += n;
        piece = piece * 3 % 1500 + 1;
    }
    demod.snrDb();
    return 0;
}
