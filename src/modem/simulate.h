#pragma once
// Whole transmissions through the simulated radio path, for tests and the
// benchmark: the audio the engine sends for a text, what a receiver makes
// of it, and the call tokens in a received text. Plain C++.

#include "channel.h"
#include "modemdsp.h"

#include <random>
#include <string>
#include <vector>

namespace mdsp {

struct Transmission {
    std::vector<float> audio;          // one second of silence before and after
    std::string echo;                  // characters echoed while sending
    std::vector<std::string> events;   // "S1", "N3", "S0", "N0" ...
    double signalPower = 0;            // mean power of the keyed audio
    double airSeconds = 0;             // key-down to key-up
};

// Runs the engine's transmit side for text at TxLevel 16000 (and a Morse
// identification after it when cwId is not empty). The TxNotify(3) handler
// answers notifyDelay samples late (a busy user-interface thread).
Transmission transmit(Mode mode, const std::string &text, const std::string &cwId = {},
                      long notifyDelay = 0);

// The transmission of text as transmit() makes it, with `burst` symbols of
// the lower tone in the opening's steady tone, `before` symbols of the tone
// left between them and the first alternating bit (what a burst of noise or
// a deep fade can make of the tone). Empty audio if the opening is not
// where it is expected.
Transmission transmitWithBurst(Mode mode, const std::string &text, int burst, int before);

// The same with any run of symbols in place of the burst (`bits`, 0 for the
// lower tone), for words that noise decisions may form in the tone.
Transmission transmitWithOpeningBits(Mode mode, const std::string &text, const std::vector<uint8_t> &bits,
                                     int before);

// Passes audio through the channel into a receiver; returns the characters.
// snrAtMiddle, when given, gets the receiver's S/N at the middle of the audio.
std::string receive(Mode mode, const std::vector<float> &audio, const ChannelParams &channel,
                    float *snrAtMiddle = nullptr);

// Two announcements back to back, as two stations send them: the first
// through its path, then gapSeconds of quiet (the first path's noise), then
// the second through its own path from its first sound on; returns what one
// receiver makes of it all.
std::string receiveBackToBack(Mode mode, const Transmission &first, const ChannelParams &firstPath,
                              const Transmission &second, const ChannelParams &secondPath,
                              double gapSeconds);

// The fading path alone checked against its settings: a 1500 Hz tone
// through it for the given audio seconds (no noise, no offset). powerRatio
// is the mean output power over the input's (1 when right); spreadHz is the
// Doppler spread read from how often the tone's envelope rises through its
// rms level (for Rayleigh fading with a Gaussian Doppler spectrum of
// standard deviation s that happens 2 sqrt(pi) s / e times a second).
struct FadingCheck {
    double powerRatio = 0;
    double spreadHz = 0;
};
FadingCheck checkFading(const ChannelParams &fading, double seconds);

// The twist of the path read back: the power of a 2000 Hz tone through a
// channel with that twist over a 1000 Hz tone's (dB), and the two tones'
// mean power out over in (1 when right).
struct TwistCheck {
    double twistDb = 0;
    double powerRatio = 0;
};
TwistCheck checkTwist(float twistDb);

// "<><><><><>**" and twelve times the callsign and "**".
std::string announcementFor(const std::string &callsign);

// A random callsign of 4 to 8 capital letters with one digit (not first).
std::string randomCallsign(std::mt19937 &rng);

// One announcement trial as the benchmark draws it from a seed: a random
// callsign, an offset within +-50 Hz and a clock error within +-200 ppm,
// then the announcement through the channel at the given S/N, fading and
// twist. ok: the callsign came out as a complete token; strayFirst: the
// received text begins with a character that is not one of the
// announcement's opening "<><>" (something read before its first character).
// With burst > 0 the opening's tone holds that many lower-tone symbols,
// burstBefore symbols before its alternating bits (transmitWithBurst).
struct AnnouncementTrial {
    std::string call, got;
    float offsetHz = 0, clockPpm = 0;
    unsigned channelSeed = 0;
    bool ok = false;
    bool strayFirst = false;
};
AnnouncementTrial announcementTrial(Mode mode, float snrDb, unsigned seed, Fading fading = Fading::None,
                                    float twistDb = 0, int burst = 0, int burstBefore = 0);

// Pieces between two "**" separators, as the station link reads them.
std::vector<std::string> callTokens(const std::string &received);

} // namespace mdsp
