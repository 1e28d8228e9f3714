/*
 * Turns characters into bit words of varying length and back. Words begin and end with 1 and never
 * hold two zeros in a row, so the pair of zeros sent after each marks its end. One table, built at
 * first use, serves both directions: encoding looks words up by character, while the decoder
 * gathers bits until a pair of zeros and looks up the result.
 */
#include "varicode.h"

#include <array>
#include <map>

namespace mdsp {
namespace {

// Characters in order of priority: the first gets the shortest word.
const char *priority()
{
    return "*ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<> "
           "etaoinshrdlcumwfgypbvkjxqz.,-/?=:;!'\"()+@#$%&_[]{}|\\^~`\r\n";
}

struct Table {
    std::array<std::vector<uint8_t>, 256> words;  // with separator
    std::map<std::pair<int, uint32_t>, char> reverse;
    std::vector<uint8_t> endOfData;
    int maxLength = 0;

    Table()
    {
        // Enumerate words by length: first and last bit 1, no "00" inside.
        std::vector<std::vector<uint8_t>> all;
        // Lengths 1 to 9 give 88 words and length 10 brings them to 143, which ends the search.
        // The order string below indexes this list and must not outgrow it.
        for (int len = 1; len <= 12 && all.size() < 128; ++len) {
            for (uint32_t v = 0; v < (1u << len); ++v) {
                if (!(v & 1) || !(v >> (len - 1) & 1))
                    continue;
                bool ok = true;
                for (int i = 0; i + 1 < len; ++i)
                    if (!(v >> i & 1) && !(v >> (i + 1) & 1))
                        ok = false;
                if (!ok)
                    continue;
                std::vector<uint8_t> w;
                for (int i = len - 1; i >= 0; --i)
                    w.push_back(uint8_t(v >> i & 1));
                all.push_back(w);
            }
        }
        std::string order = priority();
        // Every other printable character after the listed ones.
        for (int c = 32; c < 127; ++c)
            if (order.find(char(c)) == std::string::npos)
                order += char(c);
        // The first word after the characters' marks the end of the data.
        order += Varicode::EndOfData;
        for (size_t i = 0; i < order.size(); ++i) {
            const auto &w = all[i];
            uint32_t v = 0;
            for (uint8_t b : w)
                v = v << 1 | b;
            // The length is in the key so that 01, which a decoder can gather right after reset(),
            // is not taken for 1, the word of '*'.
            reverse[{int(w.size()), v}] = order[i];
            maxLength = std::max(maxLength, int(w.size()));
            auto withSep = w;
            withSep.push_back(0);
            withSep.push_back(0);
            words[static_cast<unsigned char>(order[i])] = withSep;
        }
        endOfData = words[static_cast<unsigned char>(Varicode::EndOfData)];
        // Cleared so that this character in a text encodes to nothing; its reverse entry stays, so
        // push() returns it when the mark arrives.
        words[static_cast<unsigned char>(Varicode::EndOfData)].clear();
    }
};

const Table &table()
{
    static const Table t;
    return t;
}

} // namespace

const std::vector<uint8_t> &Varicode::encode(char c)
{
    return table().words[static_cast<unsigned char>(c)];
}

std::vector<uint8_t> Varicode::encodeText(const std::string &text)
{
    std::vector<uint8_t> bits;
    for (char c : text) {
        // A character without a word adds no bits and is dropped from the text.
        const auto &w = encode(c);
        bits.insert(bits.end(), w.begin(), w.end());
    }
    return bits;
}

const std::vector<uint8_t> &Varicode::endOfData()
{
    return table().endOfData;
}

int Varicode::maxWordLength()
{
    return table().maxLength;
}

char VaricodeDecoder::push(int bit)
{
    if (bit) {
        // A 1 after a single 0 keeps that 0 inside the word.
        if (zeros_ == 1) {
            // For 'B', sent as 10100, the second 1 first adds the 0 held back before it, giving
            // 101.
            word_ <<= 1;
            ++length_;
        }
        zeros_ = 0;
        word_ = word_ << 1 | 1u;
        ++length_;
        // The flag lasts until the next separator, so an overlong run is dropped whole.
        if (length_ > Varicode::maxWordLength())
            overflow_ = true;
        return 0;
    }
    // A first zero may still belong inside the word, and zeros after the second are idle.
    if (++zeros_ != 2)
        return 0;
    char out = 0;
    if (length_ > 0 && !overflow_) {
        const auto &rev = table().reverse;
        auto it = rev.find({length_, word_});
        if (it != rev.end())
            out = it->second;
    }
    word_ = 0;
    length_ = 0;
    overflow_ = false;
    return out;
}

void VaricodeDecoder::reset()
{
    word_ = 0;
    length_ = 0;
    zeros_ = 0;
    overflow_ = false;
}

} // namespace mdsp
