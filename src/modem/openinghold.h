#pragma once
// The receiver's hold over a transmission's opening: characters wait for
// the end of the alternating bits that follow the opening's steady tone.
// Plain C++.
//
// While the symbol timing settles on the alternating bits a wrong decision
// now and then forms a "00" before theirs, and the rest of them read as a
// character (101 'B', 10101 'G', 1010101 'T' ...) before the first real
// one. So after a steady tone heard before any character has passed, the
// hold keeps characters back until the alternating bits are over: the
// first 0 after the tone is the second of them, and "00" follows the
// sixteenth, 15 and 16 decisions later (that 0 may be taken one decision
// early or two late; the first character ends 3 decisions after the "00"
// at the soonest).
//
// The hold may cost characters of the opening, never the announcement:
// - the first alternating 0 is looked for whether the hold is on or not,
//   so a hold that comes on only just after it (the tone heard again once
//   a burst in it has left the latest decisions) still counts from it;
// - once the count has run through alternating bits, a return to a
//   steady tone does not bring the hold back for the rest of the call;
// - a hold still waiting for that 0 when the tone has been gone longer
//   than the alternating bits last lets go.

#include <cstdint>

namespace mdsp {

class OpeningHold {
public:
    // After each decision: `recent` holds the latest decisions (newest in
    // bit 0); `passed`: a character has passed since the squelch opened.
    void decided(uint32_t recent, bool passed);
    // Characters are held back.
    bool holding() const { return holding_; }
    // A new call (a signal comes up, or the last one's data has ended).
    void reset();

private:
    bool holding_ = false;
    bool over_ = false;       // alternating bits seen: no hold for the rest of the call
    bool onlyTone_ = false;   // only 1s since the last first alternating 0
    int sinceFirst0_ = 1 << 20;  // decisions since the first alternating 0 was taken
    int sinceSteady_ = 1 << 20;  // decisions since the latest 32 were a steady tone
};

} // namespace mdsp
