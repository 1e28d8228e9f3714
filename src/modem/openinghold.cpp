#include "openinghold.h"
#include "modemdsp.h"

#include <algorithm>
#include <bit>

namespace mdsp {
namespace {
// Of the latest 32 decisions, at least this many 1s: a steady upper tone
// (data never holds fewer than four 0s in 32 decisions).
constexpr int SteadyToneOnes = 30;
// Zeros between two 1s among the latest 32 decisions that show alternating
// bits (a burst of noise or a fade in the tone reads as a run of 0s).
constexpr int AlternatingZeros = 4;
// A hold still waiting for the first alternating 0 lets go this many
// decisions after the steady tone has gone (the alternating bits, "00"
// and a few more).
constexpr int ToneGoneAfter = OpeningAlternating + 4;
// The hold that comes on this many decisions after a first alternating 0
// or sooner counts from it.
constexpr int LateHold = 4;
constexpr int Never = 1 << 20;
} // namespace

void OpeningHold::reset()
{
    *this = OpeningHold{};
}

void OpeningHold::decided(uint32_t recent, bool passed)
{
    const bool steady = std::popcount(recent) >= SteadyToneOnes;
    sinceSteady_ = steady ? 0 : std::min(sinceSteady_ + 1, Never);
    sinceFirst0_ = std::min(sinceFirst0_ + 1, Never);
    // The first alternating 0: a 0 after four 1s or more, unless it falls
    // in the count from another one and a 0 came between. With nothing but
    // 1s since that other one, it was noise in the tone (or the first
    // alternating 0 was decided wrong), and the count starts again.
    const bool counting = sinceFirst0_ <= OpeningAlternating + 1;
    const bool first0 = (recent & 0x1Fu) == 0x1Eu && (!counting || onlyTone_);
    if (first0) {
        sinceFirst0_ = 0;
        onlyTone_ = true;
    } else if (!(recent & 1u)) {
        onlyTone_ = false;
    }
    if (!holding_ && steady && !passed && !over_) {
        holding_ = true;
        // A first 0 just before counts: the tone came back only as a burst
        // in it left the latest decisions, while the alternating bits began.
        // An older one was noise before the tone was steady.
        if (sinceFirst0_ > LateHold)
            sinceFirst0_ = Never;
    }
    if (!holding_)
        return;
    if (sinceFirst0_ == OpeningAlternating + 1) {
        // The count is over; it ran through the alternating bits unless it
        // began with noise in the tone (or a burst of the other tone).
        holding_ = false;
        const uint32_t between = ~recent & (recent << 1) & (recent >> 1) & 0x7FFFFFFEu;
        over_ = std::popcount(between) >= AlternatingZeros;
    } else if (sinceFirst0_ > OpeningAlternating + 1 && sinceSteady_ > ToneGoneAfter) {
        // The first alternating 0 was missed, and they are over.
        holding_ = false;
        over_ = true;
    }
}

} // namespace mdsp
