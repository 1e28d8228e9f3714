#pragma once
// The modem's character code: a self-synchronising variable-length code.
// Every code word starts and ends with a 1 bit and holds no two 0 bits in a
// row; two 0 bits end a character. The shortest words go to the characters
// of announcements ("*", capital letters, digits), so they are short on air
// and survive noise better. Plain C++.

#include <cstdint>
#include <string>
#include <vector>

namespace mdsp {

class Varicode {
public:
    // Code bits of one character followed by the "00" separator; empty for a
    // character the code does not carry (anything outside printable ASCII,
    // CR and LF).
    static const std::vector<uint8_t> &encode(char c);
    // Bits of a whole text, each character followed by "00".
    static std::vector<uint8_t> encodeText(const std::string &text);
    // Longest code word (bits, without the separator).
    static int maxWordLength();
    // The word (with its separator) that ends the data of a transmission;
    // the decoder returns EndOfData for it. No character is sent as it.
    static constexpr char EndOfData = '\x04';
    static const std::vector<uint8_t> &endOfData();
};

// Turns a bit stream back into characters. A word that is not in the table
// (noise, a word cut short) is dropped.
class VaricodeDecoder {
public:
    // Feed one bit; returns the decoded character or 0.
    char push(int bit);
    void reset();

private:
    uint32_t word_ = 0;
    int length_ = 0;
    int zeros_ = 0;
    bool overflow_ = false;
};

} // namespace mdsp
