// The modem's signal processing driven directly (no Qt objects): the
// character code, the announcement through a noisy, mistuned path with a
// clock error, strong announcements that were once lost (single cases and
// many random draws), the fading path and the tone twist, the S/N estimate,
// an hour of noise, Morse timing, announcements back to back, the longest
// announcement a callsign makes.

#include "modem/channel.h"
#include "modem/demodulator.h"
#include "modem/engine.h"
#include "modem/modulator.h"
#include "modem/openinghold.h"
#include "modem/simulate.h"
#include "modem/varicode.h"
#include "services/settingsrecord.h"
#include "services/sharedserver.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace mdsp;

namespace {

std::string announcement(const std::string &call)
{
    return announcementFor(call);
}

// Samples from key-down to key-up for text, the TxNotify(3) handler
// answering at once (no Morse identification), counted one by one.
long airSamples(Mode mode, const std::string &text)
{
    ModemEngine e;
    bool notify3 = false, done = false;
    e.setEventSink([&](const EngineEvent &ev) {
        if (ev.kind == EngineEvent::TxNotify) {
            notify3 |= ev.value == 3;
            done |= ev.value == 0;
        }
    });
    e.setPlaysImmediately(true);
    e.setMode(mode);
    e.setTxState(1);
    e.sendText(text);
    long samples = 0;
    float out = 0;
    while (!done && samples < 60L * SampleRate) {
        e.produceTx(&out, 1);
        ++samples;
        if (notify3) {
            notify3 = false;
            e.notifyHandled(3);
        }
    }
    return samples;
}

// Symbols a callsign's characters take on the air (the modem sends the
// ASCII characters of a text and drops the rest).
int callsignSymbols(const QString &call)
{
    int n = 0;
    for (QChar c : call)
        if (c.unicode() < 128)
            n += int(Varicode::encode(char(c.unicode())).size());
    return n;
}

// The callsign of the longest air time among those of 4 to 8 characters
// drawn from `allowed`, with at least one digit and no blank at either
// end: the announcement holds the callsign twelve times and every
// character adds its own code word, so the best is found place by place
// (over every character of each kind).
QString longestCallsign(const std::function<bool(QChar)> &allowed)
{
    struct Kind {
        int symbols;
        bool digit, blank;
        QChar c;
    };
    std::vector<Kind> kinds;
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        if (c.isSurrogate() || !allowed(c))
            continue;
        const Kind k{callsignSymbols(QString(c)), c.isDigit(), c.isSpace(), c};
        auto same = std::find_if(kinds.begin(), kinds.end(), [&](const Kind &o) {
            return o.symbols == k.symbols && o.digit == k.digit && o.blank == k.blank;
        });
        if (same == kinds.end())
            kinds.push_back(k);
        else
            same->c = c;  // the last of each kind
    }
    QString best;
    int bestSymbols = -1;
    for (int n = 4; n <= 8; ++n) {
        // best[i][d]: most symbols of i places, d = a digit among them.
        std::vector<std::array<int, 2>> most(size_t(n + 1), {-1, -1});
        std::vector<std::array<QString, 2>> text(size_t(n + 1));
        most[0][0] = 0;
        for (int i = 0; i < n; ++i)
            for (int d = 0; d < 2; ++d) {
                if (most[size_t(i)][size_t(d)] < 0)
                    continue;
                for (const Kind &k : kinds) {
                    if (k.blank && (i == 0 || i == n - 1))
                        continue;
                    const size_t to = size_t(d || k.digit);
                    const int v = most[size_t(i)][size_t(d)] + k.symbols;
                    if (v > most[size_t(i + 1)][to]) {
                        most[size_t(i + 1)][to] = v;
                        text[size_t(i + 1)][to] = text[size_t(i)][size_t(d)] + k.c;
                    }
                }
            }
        if (most[size_t(n)][1] > bestSymbols) {
            bestSymbols = most[size_t(n)][1];
            best = text[size_t(n)][1];
        }
    }
    return best;
}

// One row for each mode.
void modeRows()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("GMSK") << int(Mode::Gmsk);
    QTest::newRow("FSK-W") << int(Mode::FskW);
}

// The transmission of an announcement of `call` through the noisy path of
// a table's cell (its offset and clock error drawn from the cell's number):
// empty when the callsign came out whole all twelve times, else what the
// receiver made of it.
std::string callMissed(Mode mode, const Transmission &t, const std::string &call, float snr, int cell)
{
    ChannelParams cp;
    cp.snrDb = snr;
    cp.offsetHz = float(cell % 9) * 10.0f - 40.0f;
    cp.clockPpm = float(cell % 5) * 80.0f - 160.0f;
    cp.signalPower = float(t.signalPower);
    cp.seed = unsigned(cell + 1);
    const std::string got = receive(mode, t.audio, cp);
    const auto toks = callTokens(got);
    return std::count(toks.begin(), toks.end(), call) < 12 ? "\"" + got + "\"" : std::string();
}

} // namespace

class TestModemDsp : public QObject {
    Q_OBJECT
private slots:
    void codeRoundTrip();
    void announcementThroughNoise_data();
    void announcementThroughNoise();
    void strongSignalKept_data();
    void strongSignalKept();
    void keptOverManyDraws_data();
    void keptOverManyDraws();
    void burstInTheOpening_data();
    void burstInTheOpening();
    void endOfDataInTheOpening_data();
    void endOfDataInTheOpening();
    void openingHeldOnce_data();
    void openingHeldOnce();
    void fadingPath_data();
    void fadingPath();
    void twistPath();
    void nothingAfterTheData_data();
    void nothingAfterTheData();
    void backToBack_data();
    void backToBack();
    void backToBackOverManyDraws();
    void longestAnnouncement();
    void signalToNoise_data();
    void signalToNoise();
    void noiseForAnHour_data();
    void noiseForAnHour();
    void morseTiming_data();
    void morseTiming();
};

void TestModemDsp::codeRoundTrip()
{
    std::string all;
    for (int c = 32; c < 127; ++c)
        all += char(c);
    all += "\r\n";
    // Every word starts and ends with 1 and holds no "00"; "00" ends it.
    for (char c : all) {
        const auto &w = Varicode::encode(c);
        QVERIFY(w.size() >= 3);
        QCOMPARE(int(w[0]), 1);
        QCOMPARE(int(w[w.size() - 3]), 1);
        for (size_t i = 0; i + 3 < w.size(); ++i)
            QVERIFY(w[i] || w[i + 1]);
    }
    QVERIFY(Varicode::encode('\x01').empty());
    // Announcement characters are short.
    for (char c : std::string("*<>0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        QVERIFY(Varicode::encode(c).size() <= 10);
    QCOMPARE(Varicode::encode('*').size(), size_t(3));
    // Decoding, also after a burst of noise bits and with leading idle ones.
    VaricodeDecoder dec;
    std::string out;
    std::vector<uint8_t> bits = {1, 1, 1, 0, 1, 1, 0, 1, 0, 0};  // noise
    bits.insert(bits.end(), 30, 1);
    bits.push_back(0);
    bits.push_back(0);
    const auto text = Varicode::encodeText(all);
    bits.insert(bits.end(), text.begin(), text.end());
    for (uint8_t b : bits)
        if (char c = dec.push(b))
            out += c;
    QVERIFY(out.size() >= all.size());
    QCOMPARE(out.substr(out.size() - all.size()), all);
}

void TestModemDsp::announcementThroughNoise_data()
{
    modeRows();
}

void TestModemDsp::announcementThroughNoise()
{
    QFETCH(int, mode);
    const Mode m = Mode(mode);
    const std::string text = announcement("QQ9QQ");
    const Transmission t = transmit(m, text);
    QCOMPARE(t.echo, text);
    QCOMPARE(t.events, (std::vector<std::string>{"S1", "N3", "S0", "N0"}));
    for (unsigned seed : {1u, 2u, 3u}) {
        ChannelParams cp;
        cp.snrDb = 10;
        cp.offsetHz = seed == 2 ? -40.0f : 40.0f;
        cp.clockPpm = seed == 3 ? -150.0f : 150.0f;
        cp.signalPower = float(t.signalPower);
        cp.seed = seed;
        QCOMPARE(receive(m, t.audio, cp), text);
    }
}

void TestModemDsp::strongSignalKept_data()
{
    // Announcements well above the threshold that the receiver once lost
    // completely (each case as the benchmark drew it).
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("call");
    QTest::addColumn<float>("snr");
    QTest::addColumn<float>("offset");
    QTest::addColumn<float>("ppm");
    QTest::addColumn<int>("fading");
    QTest::addColumn<float>("twist");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("fromFirst");  // nothing read before the first character
    // A noise decision in the opening tone set a wrong lower-tone
    // reference that was never refreshed: every decision came out "1".
    QTest::newRow("FSK-W 0 dB, decisions locked to 1")
        << int(Mode::FskW) << "RGX6W" << 0.0f << -39.0665436f << 36.2504883f << int(Fading::None)
        << 0.0f << 3410721220u << false;
    // The same after a fade, with the strong signal back.
    QTest::newRow("FSK-W 20 dB fading, locked after a fade")
        << int(Mode::FskW) << "BEOMVB9" << 20.0f << 27.9708328f << -134.092422f
        << int(Fading::PoorFlat) << 0.0f << 3454352617u << false;
    // Noise decisions in the opening passed for the end-of-data word: the
    // receiver closed for the whole transmission.
    QTest::newRow("FSK-W -1 dB, false end of the data")
        << int(Mode::FskW) << "S5RYWD" << -1.0f << 29.1893387f << 157.856323f << int(Fading::None)
        << 0.0f << 3327862170u << false;
    // The same from the errors of a fade, after the first callsign.
    QTest::newRow("GMSK 12 dB two paths, false end in a fade")
        << int(Mode::Gmsk) << "UN5BHVIC" << 12.0f << 0.0441055298f << 133.188629f << int(Fading::Poor)
        << 0.0f << 2007767683u << false;
    // A fade ended the opening's data-like symbols with a run of ones, as
    // a tail does: the receiver took it for the end of the transmission.
    QTest::newRow("FSK-W 17 dB two paths, fade taken for the tail")
        << int(Mode::FskW) << "BQTCHLO1" << 17.0f << 12.3805656f << -193.843857f << int(Fading::Poor)
        << 0.0f << 852155932u << false;
    // Two paths weaken one of the two spectral lines against the other; the
    // squelch took the signal for a plain carrier and never opened.
    QTest::newRow("GMSK 20 dB two paths, squelch shut")
        << int(Mode::Gmsk) << "LNN3" << 20.0f << -43.9004402f << -101.619354f << int(Fading::Poor)
        << 0.0f << 958296907u << false;
    // The upper tone 6 dB louder than the lower: decisions are clear-cut
    // across the symbol transition too, and the symbol timing settled on
    // that second, lower hump of its profile, half a symbol off.
    QTest::newRow("FSK-W 20 dB, twist 6 dB, timing half a symbol off")
        << int(Mode::FskW) << "CVJK0Z" << 20.0f << 23.2788467f << -52.059494f << int(Fading::None) << 6.0f
        << 150310540u << false;
    // Two paths 0.5 ms apart fade one tone deep below the other for
    // seconds: the timing found the wrong hump, and decisions that compare
    // the two tones as equals read the weak one's noise.
    QTest::newRow("FSK-W 20 dB good path, one tone faded")
        << int(Mode::FskW) << "QJMEZX1" << 20.0f << -42.3698654f << 183.299103f << int(Fading::Good) << 0.0f
        << 1900922112u << false;
    // Flutter (10 Hz Doppler): the phase moves on faster than a reference
    // averaged over ten symbols (GMSK) or over five of each tone (FSK-W)
    // follows.
    QTest::newRow("GMSK 20 dB flutter, reference too slow")
        << int(Mode::Gmsk) << "YN9CZHDW" << 20.0f << -42.2671089f << -46.3141022f << int(Fading::Flutter)
        << 0.0f << 2828999984u << false;
    QTest::newRow("FSK-W 20 dB flutter, references too slow")
        << int(Mode::FskW) << "LV3JQXLX" << 20.0f << 30.9188995f << -146.560059f << int(Fading::Flutter)
        << 0.0f << 2836926903u << false;
    // One tone 20 dB below the other on a steady, very strong signal: the
    // quick references now and then foretold the phase slightly better,
    // and the decisions then compared the tones' energies as equals, where
    // the louder tone's leakage outweighs the weaker one.
    QTest::newRow("FSK-W 30 dB, twist 20 dB, tones compared as equals")
        << int(Mode::FskW) << "LKIYV6J" << 30.0f << 40.5078583f << -1.58972168f << int(Fading::None) << 20.0f
        << 48472200u << false;
    // Both tones faded deeper than halfway below their means: every
    // weighed decision went to the louder tone's absence, and that tone's
    // mean power, followed only on symbols decided for it, never came down.
    QTest::newRow("FSK-W 20 dB moderate path, twist -10 dB, both tones faded")
        << int(Mode::FskW) << "CA4NS" << 20.0f << 8.94098282f << 187.890259f << int(Fading::Moderate) << -10.0f
        << 251951035u << false;
    // A wrong decision early in the opening's alternating bits formed a
    // "00"; the rest of them read as a character ('w') before the first.
    QTest::newRow("GMSK 20 dB, alternating bits read as a character")
        << int(Mode::Gmsk) << "EILH9QZ" << 20.0f << -49.7517204f << -157.825562f << int(Fading::None) << 0.0f
        << 174059621u << true;
}

void TestModemDsp::strongSignalKept()
{
    QFETCH(int, mode);
    QFETCH(QString, call);
    QFETCH(float, snr);
    QFETCH(float, offset);
    QFETCH(float, ppm);
    QFETCH(int, fading);
    QFETCH(float, twist);
    QFETCH(unsigned, seed);
    QFETCH(bool, fromFirst);
    const std::string text = announcement(call.toStdString());
    const Transmission t = transmit(Mode(mode), text);
    ChannelParams cp;
    cp.snrDb = snr;
    cp.offsetHz = offset;
    cp.clockPpm = ppm;
    cp.signalPower = float(t.signalPower);
    cp.seed = seed;
    applyFading(cp, Fading(fading));
    cp.twistDb = twist;
    const std::string got = receive(Mode(mode), t.audio, cp);
    const auto toks = callTokens(got);
    // Several of the twelve callsigns come out whole (none did).
    QVERIFY2(std::count(toks.begin(), toks.end(), call.toStdString()) >= 3, got.c_str());
    if (fromFirst)
        QVERIFY2(got.substr(0, 12) == text.substr(0, 12), got.c_str());
}

void TestModemDsp::keptOverManyDraws_data()
{
    // The faults of strongSignalKept over many random draws (callsign,
    // offset, clock error, noise and fading), so that a mend that only
    // suits one draw's noise does not pass. Seeds apart from the
    // benchmark's.
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("snr");
    QTest::addColumn<int>("fading");
    QTest::addColumn<float>("twist");
    QTest::addColumn<int>("trials");
    QTest::addColumn<int>("maxLost");
    QTest::addColumn<bool>("fromFirst");  // nothing read before the first character, in every draw
    QTest::newRow("FSK-W 20 dB, twist 6 dB")
        << int(Mode::FskW) << 20.0f << int(Fading::None) << 6.0f << 40 << 0 << false;
    QTest::newRow("FSK-W 20 dB, twist -10 dB")
        << int(Mode::FskW) << 20.0f << int(Fading::None) << -10.0f << 40 << 0 << false;
    QTest::newRow("FSK-W 20 dB good path")
        << int(Mode::FskW) << 20.0f << int(Fading::Good) << 0.0f << 40 << 0 << false;
    // Flutter still loses one now and then; a reference too slow lost a
    // third (GMSK) to two thirds (FSK-W).
    QTest::newRow("GMSK 20 dB flutter")
        << int(Mode::Gmsk) << 20.0f << int(Fading::Flutter) << 0.0f << 40 << 3 << false;
    QTest::newRow("FSK-W 20 dB flutter")
        << int(Mode::FskW) << 20.0f << int(Fading::Flutter) << 0.0f << 40 << 3 << false;
    // One tone 20 dB down: the stronger the signal, the more were lost
    // (a quarter at +30 and +40 dB with the upper tone louder).
    QTest::newRow("FSK-W 30 dB, twist 20 dB")
        << int(Mode::FskW) << 30.0f << int(Fading::None) << 20.0f << 40 << 0 << false;
    QTest::newRow("FSK-W 40 dB, twist -20 dB")
        << int(Mode::FskW) << 40.0f << int(Fading::None) << -20.0f << 40 << 0 << false;
    QTest::newRow("FSK-W 10 dB moderate path, twist -10 dB")
        << int(Mode::FskW) << 10.0f << int(Fading::Moderate) << -10.0f << 40 << 0 << false;
    // The opening's alternating bits read as a character in about one
    // announcement of twenty.
    QTest::newRow("GMSK 20 dB, from the first character")
        << int(Mode::Gmsk) << 20.0f << int(Fading::None) << 0.0f << 80 << 0 << true;
}

void TestModemDsp::keptOverManyDraws()
{
    QFETCH(int, mode);
    QFETCH(float, snr);
    QFETCH(int, fading);
    QFETCH(float, twist);
    QFETCH(int, trials);
    QFETCH(int, maxLost);
    QFETCH(bool, fromFirst);
    std::string lost, stray;
    int lostCount = 0;
    for (int i = 0; i < trials; ++i) {
        const unsigned seed = 0x5eed0000u + unsigned(i) * 7u;
        const AnnouncementTrial r = announcementTrial(Mode(mode), snr, seed, Fading(fading), twist);
        if (!r.ok) {
            ++lostCount;
            lost += " " + std::to_string(seed);
        }
        if (fromFirst && r.strayFirst)
            stray += " " + std::to_string(seed) + " \"" + r.got.substr(0, 12) + "\"";
    }
    QVERIFY2(lostCount <= maxLost,
             qPrintable(QString("lost %1 of %2, seeds%3").arg(lostCount).arg(trials).arg(lost.c_str())));
    QVERIFY2(stray.empty(), qPrintable(QString("read before the first character:%1").arg(stray.c_str())));
}

void TestModemDsp::burstInTheOpening_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("snr");
    for (float snr : {10.0f, 30.0f}) {
        QTest::addRow("GMSK %+g dB", double(snr)) << int(Mode::Gmsk) << snr;
        QTest::addRow("FSK-W %+g dB", double(snr)) << int(Mode::FskW) << snr;
    }
}

void TestModemDsp::burstInTheOpening()
{
    // A burst of lower-tone symbols in the opening's steady tone (noise, a
    // deep fade) may cost characters of the opening "<><>", never the
    // announcement: each of 1 to 6 symbols, ending 20 to 40 symbols before
    // the alternating bits. (A burst whose hold ran out in the tone, the
    // receiver then going back to the steady tone just after the first
    // alternating 0, waited for the rest of the call and printed nothing.)
    QFETCH(int, mode);
    QFETCH(float, snr);
    std::string lost;
    int cell = 0;
    for (int burst = 1; burst <= 6; ++burst)
        for (int before = 20; before <= 40; ++before, ++cell) {
            std::mt19937 rng(unsigned(1000 + cell));
            const std::string call = randomCallsign(rng);
            const Transmission t = transmitWithBurst(Mode(mode), announcement(call), burst, before);
            QVERIFY(!t.audio.empty());
            const std::string missed = callMissed(Mode(mode), t, call, snr, cell);
            if (!missed.empty())
                lost += "\n" + std::to_string(burst) + " symbols " + std::to_string(before) + " before: " + missed;
        }
    QVERIFY2(lost.empty(), lost.c_str());
}

void TestModemDsp::endOfDataInTheOpening_data()
{
    modeRows();
}

void TestModemDsp::endOfDataInTheOpening()
{
    // Noise decisions in the opening's steady tone that form the end of
    // the data ("00" and the end-of-data word after the tone's 1s), exact
    // or with one wrong decision, 4 to 90 symbols before the alternating
    // bits: no character has come, so the call goes on and the callsign is
    // decoded. (The receiver closed for the whole announcement and printed
    // nothing.)
    QFETCH(int, mode);
    std::vector<uint8_t> word{0, 0};
    const auto &end = Varicode::endOfData();
    word.insert(word.end(), end.begin(), end.end());
    std::string lost;
    int cell = 0;
    for (int wrong = -1; wrong < int(word.size()); ++wrong)
        for (int before : {4, 20, 50, 90}) {
            ++cell;
            auto bits = word;
            if (wrong >= 0)
                bits[size_t(wrong)] ^= 1;
            std::mt19937 rng(unsigned(2000 + cell));
            const std::string call = randomCallsign(rng);
            const Transmission t = transmitWithOpeningBits(Mode(mode), announcement(call), bits, before);
            QVERIFY(!t.audio.empty());
            const std::string missed = callMissed(Mode(mode), t, call, 30.0f, cell);
            if (!missed.empty())
                lost += "\n" + (wrong < 0 ? std::string("exact") : "wrong at " + std::to_string(wrong)) + ", "
                        + std::to_string(before) + " before: " + missed;
        }
    QVERIFY2(lost.empty(), lost.c_str());
}

void TestModemDsp::openingHeldOnce_data()
{
    // The hold decision by decision, no character passed yet (a squelch
    // that opens late): the opening's tone, `tone` more 1s, `burst` 0s and
    // `after` 1s, its alternating bits and "00", then `again` 1s and the
    // data. Once the alternating bits are over, the hold stays off.
    QTest::addColumn<int>("tone");
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("again");
    QTest::newRow("plain opening") << 0 << 0 << 0 << 0;
    // The count from the burst ran out in the tone, which was steady again
    // one decision after the first alternating 0: held to the end.
    QTest::newRow("burst ending 28 before the alternating bits") << 0 << 3 << 28 << 0;
    QTest::newRow("burst ending 27 before") << 0 << 5 << 27 << 0;
    // A steady tone after the alternating bits (the lower tone faded
    // away) took the hold up again until a 0 after four 1s, which this
    // data never sends.
    QTest::newRow("steady tone after the opening") << 0 << 0 << 0 << 40;
    QTest::newRow("burst, then steady tone after the opening") << 10 << 4 << 30 << 40;
}

void TestModemDsp::openingHeldOnce()
{
    QFETCH(int, tone);
    QFETCH(int, burst);
    QFETCH(int, after);
    QFETCH(int, again);
    std::vector<uint8_t> bits(size_t(100 + tone), 1);
    bits.insert(bits.end(), size_t(burst), 0);
    bits.insert(bits.end(), size_t(after), 1);
    for (int i = 0; i < OpeningAlternating; ++i)
        bits.push_back(i % 2 == 0 ? 1 : 0);
    bits.insert(bits.end(), {0, 0});
    const size_t openingEnd = bits.size();
    bits.insert(bits.end(), size_t(again), 1);
    bits.insert(bits.end(), {0, 0});
    const auto data = Varicode::encodeText("<><>**QZ0QZ**QZ0QZ**QZ0QZ**");
    bits.insert(bits.end(), data.begin(), data.end());
    OpeningHold hold;
    uint32_t recent = 0;
    std::string heldAt;
    for (size_t i = 0; i < bits.size(); ++i) {
        recent = recent << 1 | bits[i];
        hold.decided(recent, false);
        if (i >= openingEnd + 2 && hold.holding())
            heldAt += " " + std::to_string(i - openingEnd);
    }
    QVERIFY2(heldAt.empty(), qPrintable(QString("held after the opening at:%1").arg(heldAt.c_str())));
}

void TestModemDsp::fadingPath_data()
{
    QTest::addColumn<int>("fading");
    QTest::newRow("moderate") << int(Fading::Moderate);
    QTest::newRow("poor") << int(Fading::Poor);
    QTest::newRow("poor, no delay") << int(Fading::PoorFlat);
    QTest::newRow("good") << int(Fading::Good);
    QTest::newRow("flutter") << int(Fading::Flutter);
}

void TestModemDsp::fadingPath()
{
    // Over ten minutes the fading path keeps the mean power, and the
    // envelope of a tone through it fades as fast as the Doppler spread
    // set.
    QFETCH(int, fading);
    ChannelParams cp;
    applyFading(cp, Fading(fading));
    cp.seed = 3;
    const FadingCheck c = checkFading(cp, 600.0);
    QVERIFY2(std::fabs(c.powerRatio - 1.0) < 0.15, qPrintable(QString::number(c.powerRatio)));
    QVERIFY2(std::fabs(c.spreadHz / cp.dopplerSpreadHz - 1.0) < 0.15, qPrintable(QString::number(c.spreadHz)));
}

void TestModemDsp::twistPath()
{
    // The upper tone arrives as much louder (or softer) as set, and the two
    // tones together keep their power.
    for (float twist : {6.0f, -10.0f}) {
        const TwistCheck c = checkTwist(twist);
        QVERIFY2(std::fabs(c.twistDb - twist) < 0.2, qPrintable(QString::number(c.twistDb)));
        QVERIFY2(std::fabs(c.powerRatio - 1.0) < 0.03, qPrintable(QString::number(c.powerRatio)));
    }
}

void TestModemDsp::nothingAfterTheData_data()
{
    // The TxNotify(3) handler that asks for the Morse identification may
    // answer late (a busy machine): idle tone, then the tail and the Morse.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("answerMs");
    for (int ms : {0, 320, 1500}) {
        QTest::addRow("GMSK, answer after %d ms", ms) << int(Mode::Gmsk) << ms;
        QTest::addRow("FSK-W, answer after %d ms", ms) << int(Mode::FskW) << ms;
    }
}

void TestModemDsp::nothingAfterTheData()
{
    QFETCH(int, mode);
    QFETCH(int, answerMs);
    const Mode m = Mode(mode);
    const std::string text = announcement("QQ9QQ");
    const Transmission t = transmit(m, text, "de QQ9QQ", long(answerMs) * SampleRate / 1000);
    QCOMPARE(t.echo, text);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        ChannelParams cp;
        cp.snrDb = seed % 2 ? 20.0f : 8.0f;
        cp.offsetHz = seed % 3 ? 10.0f : -30.0f;
        cp.signalPower = float(t.signalPower);
        cp.seed = seed;
        const std::string got = receive(m, t.audio, cp);
        QVERIFY2(got.size() >= text.size() && got.compare(got.size() - text.size(), text.size(), text) == 0,
                 (std::to_string(seed) + ": " + got).c_str());
    }
}

void TestModemDsp::backToBack_data()
{
    // A second station answers soon after the first one's end.
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("gap");
    for (double gap : {0.2, 0.5, 0.8}) {
        QTest::addRow("GMSK, %g s apart", gap) << int(Mode::Gmsk) << gap;
        QTest::addRow("FSK-W, %g s apart", gap) << int(Mode::FskW) << gap;
    }
}

void TestModemDsp::backToBack()
{
    QFETCH(int, mode);
    QFETCH(double, gap);
    const Mode m = Mode(mode);
    const std::string first = announcement("QQ9QQ"), second = announcement("RT4XK");
    const Transmission a = transmit(m, first), b = transmit(m, second);
    ChannelParams pa, pb;
    pa.snrDb = pb.snrDb = 10;
    pa.offsetHz = 30;
    pa.clockPpm = 120;
    pb.offsetHz = -25;
    pb.clockPpm = -150;
    pa.signalPower = pb.signalPower = float(a.signalPower);
    pa.seed = 1;
    pb.seed = 2;
    const std::string got = receiveBackToBack(m, a, pa, b, pb, gap);
    // A stray character as the first carrier comes up is read as noise
    // by the station link; both transmissions must come out whole.
    const std::string both = first + second;
    QVERIFY2(got.size() >= both.size() && got.compare(got.size() - both.size(), both.size(), both) == 0
                 && got.size() <= both.size() + 2,
             got.c_str());
}

void TestModemDsp::backToBackOverManyDraws()
{
    // Gaps from nothing to beyond a second, each station with its own
    // offset and clock, in both modes: the second announcement is never
    // lost.
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> gap(0.0f, 1.3f), offset(-50.0f, 50.0f), ppm(-200.0f, 200.0f),
        snr(3.0f, 20.0f);
    int lost = 0;
    std::string lostText;
    for (int i = 0; i < 40; ++i) {
        const Mode m = i % 2 ? Mode::FskW : Mode::Gmsk;
        const std::string call1 = "QQ" + std::to_string(i % 10) + "QQ", call2 = "RT" + std::to_string(i % 7) + "XKB";
        const Transmission a = transmit(m, announcement(call1)), b = transmit(m, announcement(call2));
        ChannelParams pa, pb;
        pa.snrDb = pb.snrDb = snr(rng);
        pa.offsetHz = offset(rng);
        pb.offsetHz = offset(rng);
        pa.clockPpm = ppm(rng);
        pb.clockPpm = ppm(rng);
        pa.signalPower = pb.signalPower = float(a.signalPower);
        pa.seed = unsigned(2 * i + 1);
        pb.seed = unsigned(2 * i + 2);
        const float g = gap(rng);
        const std::string got = receiveBackToBack(m, a, pa, b, pb, g);
        const auto toks = callTokens(got);
        const bool both = std::count(toks.begin(), toks.end(), call1) >= 6
                          && std::count(toks.begin(), toks.end(), call2) >= 6;
        if (!both) {
            ++lost;
            lostText += std::to_string(i) + " (" + modeName(m) + ", " + std::to_string(g) + " s): " + got + "\n";
        }
    }
    QVERIFY2(lost == 0, lostText.c_str());
}

void TestModemDsp::longestAnnouncement()
{
    // Every callsign the program accepts: a line of the callsign box
    // (printable characters, upper case only), trimmed, 4 to 8 characters
    // long with a digit, and no "_" (the on-air entry refuses it).
    // Receivers keep only the capital letters and digits of it.
    auto accepted = [](QChar c) { return c.isPrint() && QString(c).toUpper() == QString(c) && c != u'_'; };
    auto decodable = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); };
    const QString longest = longestCallsign(accepted);
    const QString longestDecodable = longestCallsign(decodable);
    SettingsRecord s;
    s.OperatorName = s.TxServerUrl = s.TxServerPassword = s.TxServerUser = s.TxServerAddress = QStringLiteral("x");
    for (const QString &call : {longest, longestDecodable}) {
        s.OwnCallsign = call;
        QVERIFY2(OwnStationSettingsComplete(s), qPrintable(call));
        QVERIFY(FieldsHoldingUnderscore({QStringLiteral("callsign"), call}).isEmpty());
    }
    QCOMPARE(callsignSymbols(longestDecodable), callsignSymbols(QStringLiteral("99999999")));
    // The air time is a fixed part and twelve times the callsign's symbols,
    // in both modes.
    const std::string reference = "QQ9QQQQQ";
    const int extra = callsignSymbols(longest) - callsignSymbols(QString::fromStdString(reference));
    for (Mode m : {Mode::Gmsk, Mode::FskW}) {
        const long ref = airSamples(m, announcementFor(reference));
        const long air = airSamples(m, announcementFor(longest.toStdString()));
        QCOMPARE(air - ref, 12L * extra * SamplesPerSymbol);
        const long airDecodable = airSamples(m, announcementFor(longestDecodable.toStdString()));
        qInfo("%s: longest \"%s\" %.3f s, longest of capitals and digits \"%s\" %.3f s, \"%s\" %.3f s",
              modeName(m), qPrintable(longest), double(air) / SampleRate, qPrintable(longestDecodable),
              double(airDecodable) / SampleRate, reference.c_str(), double(ref) / SampleRate);
        // Within the air time an announcement may take.
        QVERIFY(air < 8L * SampleRate);
    }
}

void TestModemDsp::signalToNoise_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("snr");
    for (float snr : {0.0f, 10.0f, 20.0f}) {
        QTest::addRow("GMSK %g dB", double(snr)) << int(Mode::Gmsk) << snr;
        QTest::addRow("FSK-W %g dB", double(snr)) << int(Mode::FskW) << snr;
    }
}

void TestModemDsp::signalToNoise()
{
    QFETCH(int, mode);
    QFETCH(float, snr);
    const Transmission t = transmit(Mode(mode), announcement("QQ9QQ"));
    ChannelParams cp;
    cp.snrDb = snr;
    cp.offsetHz = 25;
    cp.signalPower = float(t.signalPower);
    float measured = -99;
    receive(Mode(mode), t.audio, cp, &measured);
    QVERIFY2(std::fabs(measured - snr) <= 3.0f, qPrintable(QString::number(double(measured))));
}

void TestModemDsp::noiseForAnHour_data()
{
    modeRows();
}

void TestModemDsp::noiseForAnHour()
{
    QFETCH(int, mode);
    ChannelParams cp;
    cp.snrDb = 0;
    cp.seed = 7 + unsigned(mode);
    Channel ch(cp);
    Demodulator d(Mode(mode), 1500.0f);
    std::string got;
    d.onChar = [&](char c) { got += c; };
    std::vector<float> x(SampleRate);
    for (int s = 0; s < 3600; ++s) {
        ch.noise(x.data(), x.size());
        d.process(x.data(), x.size());
    }
    for (const auto &tok : callTokens(got))
        QVERIFY2(tok.size() < 4, tok.c_str());
    QVERIFY2(got.size() < 50, got.c_str());
}

void TestModemDsp::morseTiming_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wpm");
    QTest::addColumn<double>("firstElementMs");
    QTest::newRow("dot at 20 wpm") << "E" << 20 << 60.0;
    QTest::newRow("dash at 20 wpm") << "T" << 20 << 180.0;
    QTest::newRow("dot at 12 wpm") << "I" << 12 << 100.0;
}

void TestModemDsp::morseTiming()
{
    QFETCH(QString, text);
    QFETCH(int, wpm);
    QFETCH(double, firstElementMs);
    const auto x = renderMorse(text.toStdString(), wpm, 1500.0f);
    // Envelope: peak over each 1/1500 s period, then the time above half.
    const int period = SampleRate / 1500 + 1;
    std::vector<float> env(x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        for (int k = -period; k <= period; ++k)
            if (long(i) + k >= 0 && size_t(long(i) + k) < x.size())
                env[i] = std::max(env[i], std::fabs(x[size_t(long(i) + k)]));
    size_t start = 0;
    while (start < env.size() && env[start] < 0.5f)
        ++start;
    size_t end = start;
    while (end < env.size() && env[end] >= 0.5f)
        ++end;
    const double ms = double(end - start) * 1000.0 / SampleRate;
    QVERIFY2(std::fabs(ms - firstElementMs) <= 1.5, qPrintable(QString::number(ms)));
    // Shaped keying: no jump from silence to full amplitude.
    float maxStep = 0;
    for (size_t i = 1; i < x.size(); ++i)
        maxStep = std::max(maxStep, std::fabs(env[i] - env[i - 1]));
    QVERIFY(maxStep < 0.2f);
}

QTEST_APPLESS_MAIN(TestModemDsp)
#include "test_modemdsp.moc"
