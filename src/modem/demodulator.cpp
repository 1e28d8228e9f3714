#include "demodulator.h"
#include "openinghold.h"

#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace mdsp {
namespace {
constexpr float DelaySeconds = 0.5f;
constexpr int PresenceFrames = 64;
constexpr float MinQuality = 0.45f;
constexpr float MinLineBalance = 0.04f;
// Lines less balanced than that still show data when both stand out of
// their surroundings by this much (power ratio).
constexpr float MinWeakLineBalance = 0.001f;
constexpr float MinLineContrast = 4.0f;
constexpr float MinToneShare = 0.3f;
constexpr int OpenAfterSymbols = 16;
// A run of 1 decisions longer than any word: the idle tone or the tail of a
// transmission.
constexpr int TailOnes = 12;
// After the end of a transmission's data, a steady tone of this many
// symbols (a few wrong decisions allowed) is the next one's opening (126
// symbols of tone); a run that began in the tail (64 more symbols once the
// end is taken) must be longer by the tail.
constexpr int OpeningToneSymbols = 90;
constexpr int TailAfterEnd = 64;
constexpr int NoTone = 1 << 20;
constexpr float PauseSeconds = 1.0f;
// After an end taken from the squelch's closing (not from the end-of-data
// word), a run of this many symbols that look like clear data again opens
// the receiver once more: a fade can end data-like symbols with a run of
// ones just as a tail does, and the transmission then goes on.
constexpr int ResumeAfterSymbols = 64;
// Memory of the phase references (per symbol): about ten symbols for GMSK,
// five for FSK-W.
constexpr float GmskReferenceMemory = 0.9f;
constexpr float FskReferenceMemory = 0.8f;
// Quick references beside them, for a phase that moves on within a few
// symbols (flutter): about two symbols for GMSK, one or two of each tone
// for FSK-W. Whichever of the two foretold the latest symbols' phase
// better (over about 32 symbols) serves the decisions: the slow one on a
// steady path, where it has less noise, the quick one in flutter.
constexpr float GmskQuickMemory = 0.5f;
constexpr float FskQuickMemory = 0.3f;
constexpr float FitSmoothing = 1.0f / 32;
// FSK-W leaves its references for the tones' energies only when the quick
// ones fit better by this much (mean cosine).
constexpr float EnergyFallbackMargin = 0.02f;
// FSK-W: smoothing of each tone's mean power (about 20 of its symbols).
constexpr float TonePowerSmoothing = 0.05f;
// Decisions weigh the tones by their amplitudes once each has had this many
// symbols and one is stronger than the other by this factor (3 dB).
constexpr int TonePowerSymbols = 16;
constexpr float UnevenTones = 1.41f;
// Symbol timing steps towards the strongest sample phase when that is
// clearly stronger than the present one (by this much of the decisions'
// mean strength, 0..1); otherwise it climbs to the better neighbour.
constexpr float TimingJumpMargin = 0.05f;

// Cosine of the angle between a symbol and the reference that foretold it
// (0 while there is no reference yet).
float fitOf(cfloat v, cfloat ref)
{
    const float m = std::abs(v) * std::abs(ref);
    return m > 0 ? (v * std::conj(ref)).real() / m : 0.0f;
}
// The end of the data as the transmitter sends it: the idle ones, "00"
// and the end-of-data word, newest decision in bit 0. It is heard allowing
// one wrong decision, so that a noisy end neither goes unnoticed nor leaves
// a fragment that reads as a character. (Two wrong decisions would also
// match inside the data now and then at low S/N.)
struct EndPattern {
    uint32_t value = 0, mask = 0;
    size_t bits = 0;
};

const EndPattern &endOfData()
{
    static const EndPattern pattern = [] {
        std::vector<uint8_t> bits(8, 1);
        bits.push_back(0);
        bits.push_back(0);
        const auto &end = Varicode::endOfData();
        bits.insert(bits.end(), end.begin(), end.end());
        EndPattern p;
        for (uint8_t b : bits)
            p.value = p.value << 1 | b;
        p.mask = bits.size() >= 32 ? ~0u : (1u << bits.size()) - 1;
        p.bits = bits.size();
        return p;
    }();
    return pattern;
}
} // namespace

struct Demodulator::Impl {
    ModeParams p{};
    int D = 4;          // decimation
    int sps = 8;        // samples per symbol after decimation
    float fsd = 2000;   // rate after decimation
    // Mixer
    std::complex<double> osc{1, 0}, oscStep{1, 0};
    int renorm = 0;
    firdecim_crcf decim = nullptr;
    std::vector<std::complex<float>> decimIn;
    int decimFill = 0;
    // Half-second delay between the AFC/squelch and the detector.
    std::vector<cfloat> delay;
    size_t delayPos = 0;
    size_t delayFilled = 0;
    // AFC
    int afcN = 512;
    int afcPower = 2;        // spectral lines of x^afcPower
    float afcLineHz = 125;   // lines at +-afcLineHz around afcPower * offset
    std::vector<std::complex<float>> afcIn, afcOut;
    fftplan afcPlan = nullptr;
    std::vector<float> afcWindow, afcSmooth;
    int afcFill = 0;
    int afcBlocks = 0;
    // Detector
    std::vector<cfloat> hist;  // last sps+1 samples, circular
    size_t histPos = 0;
    std::vector<cfloat> tone1, tone0;  // FSK-W correlators
    float toneOffsetHz = 1e9f;
    cfloat diffRot{1, 0};              // GMSK offset correction over one symbol
    std::vector<float> timing;
    long sampleIndex = 0;   // samples seen by the detector
    int groupDelay = 0;     // channel filter delay in input samples
    bool energy = false;    // the squelch's energy test passes
    float toneShare = 0;    // FSK-W: power on the tones over power in the band
    cfloat dfRef{0, 0};     // GMSK: phase reference of the last symbols
    cfloat dfQuick{0, 0};   // GMSK: the same over the last two or so
    cfloat s1{}, s0{};      // FSK-W: latest tone correlations
    cfloat ref1{}, ref0{};  // FSK-W: phase references of the two tones
    cfloat quick1{}, quick0{}; // FSK-W: the same over fewer symbols
    // How well the slow and the quick references foretold the phase of
    // the latest symbols (mean cosine of the angle between symbol and
    // reference).
    float fitSlow = 0, fitQuick = 0;
    // FSK-W: mean power of each tone's correlation over the symbols sent on
    // it, and of the other tone's correlation meanwhile (its noise).
    float power1 = 0, power0 = 0;
    float noise1 = 0, noise0 = 0;
    int decided1 = 0, decided0 = 0;  // symbols taken as sent on each tone so far
    int qualifyingRun = 0;  // symbols in a row that pass the squelch
    int onesRun = 0;        // 1 decisions in a row (idle or the tail)
    int endPending = 0;     // decisions left until an end-of-data word counts
    bool endGuessed = false; // the end was taken from the squelch's closing
    int resumeRun = 0;      // data-like symbols in a row since that end
    int dataLikeRun = 0;    // symbols in a row that look like clear data
    int toneRun = 0;        // decisions in a row whose last 32 were nearly all 1
    int toneNeeded = OpeningToneSymbols; // toneRun that makes an opening
    int sinceTone = NoTone; // decisions since toneRun last held an opening's tone
    uint32_t recent = 0;    // the latest decisions, newest in bit 0
    int quiet = 0;          // samples in a row without a signal
    bool dataSeen = false;  // a character passed since the squelch opened
    int dataFor = 0;        // decisions since the first of them
    OpeningHold hold;       // no characters until the opening's alternating bits are over
    int elapsed = 0;        // samples between the last two decisions
    int lastCountdown = 0;
    int countdown = 0;
    long symbols = 0;

    ~Impl()
    {
        if (decim)
            firdecim_crcf_destroy(decim);
        if (afcPlan)
            fft_destroy_plan(afcPlan);
    }
};

Demodulator::Demodulator(Mode mode, float carrierHz)
    : mode_(mode), carrierHz_(carrierHz), d_(new Impl)
{
    squelchDb_ = defaultSquelchDb(mode);
    configure();
}

Demodulator::~Demodulator() = default;

void Demodulator::setMode(Mode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    squelchDb_ = defaultSquelchDb(mode);
    configure();
}

void Demodulator::setCarrier(float hz)
{
    if (hz == carrierHz_)
        return;
    carrierHz_ = hz;
    configure();
}

float Demodulator::latencySeconds()
{
    return DelaySeconds + 0.1f;
}

float Demodulator::defaultSquelchDb(Mode mode)
{
    // About 4.5 standard deviations of the noise power summed over the band
    // in one frame.
    const float bins = 2.0f * modeParams(mode).bandHalfWidthHz / SpectrumAnalyzer::BinHz;
    return toDb(4.5f * std::sqrt(bins) / (2500.0f / SpectrumAnalyzer::BinHz));
}

float Demodulator::snrDb() const
{
    return spectrum_.snrDb(carrierHz_ + afcHz_, modeParams(mode_).bandHalfWidthHz);
}

void Demodulator::reset()
{
    configure();
}

void Demodulator::configure()
{
    auto fresh = std::make_unique<Impl>();
    Impl &d = *fresh;
    d.p = modeParams(mode_);
    d.D = d.p.decimation;
    d.sps = SamplesPerSymbol / d.D;
    d.fsd = float(SampleRate) / d.D;
    const double w = -2.0 * M_PI * carrierHz_ / SampleRate;
    d.oscStep = std::polar(1.0, w);
    // Channel filter: passes the signal, stops what would fold back.
    const float transition = mode_ == Mode::FskW ? 400.0f : 300.0f;
    unsigned taps = unsigned(std::ceil((60.0 - 7.95) / (14.26 * transition / SampleRate))) | 1u;
    std::vector<float> h(taps);
    liquid_firdes_kaiser(taps, d.p.filterCutoffHz / SampleRate, 60.0f, 0.0f, h.data());
    float sum = 0;
    for (float v : h)
        sum += v;
    d.decim = firdecim_crcf_create(d.D, h.data(), taps);
    d.groupDelay = int(taps - 1) / 2;
    firdecim_crcf_set_scale(d.decim, 1.0f / sum);
    d.decimIn.assign(d.D, {});
    d.delay.assign(size_t(DelaySeconds * d.fsd), cfloat{});
    // AFC spectra of about a quarter second.
    d.afcN = mode_ == Mode::FskW ? 1024 : 512;
    d.afcPower = mode_ == Mode::FskW ? 1 : 2;
    d.afcLineHz = mode_ == Mode::FskW ? d.p.deviationHz : 2 * d.p.deviationHz;
    d.afcIn.assign(d.afcN, {});
    d.afcOut.assign(d.afcN, {});
    d.afcPlan = fft_create_plan(d.afcN, d.afcIn.data(), d.afcOut.data(), LIQUID_FFT_FORWARD, 0);
    d.afcWindow.resize(d.afcN);
    for (int i = 0; i < d.afcN; ++i)
        d.afcWindow[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / d.afcN));
    d.afcSmooth.assign(d.afcN, 0.0f);
    d.hist.assign(d.sps + 1, cfloat{});
    d.timing.assign(d.sps, 0.0f);
    d.countdown = d.sps;
    d_ = std::move(fresh);
    spectrum_.reset();
    varicode_.reset();
    afcHz_ = 0;
    squelchOpen_ = false;
    ended_ = false;
    present_.assign(PresenceFrames, 0);
}

void Demodulator::process(const float *x, size_t n)
{
    Impl &d = *d_;
    const size_t delayLen = d.delay.size();
    for (size_t i = 0; i < n; ++i) {
        if (spectrum_.process(x + i, 1))
            frameDone();
        d.osc *= d.oscStep;
        if (++d.renorm == 1024) {
            d.osc /= std::abs(d.osc);
            d.renorm = 0;
        }
        d.decimIn[d.decimFill++] = std::complex<float>(float(d.osc.real() * x[i]),
                                                       float(d.osc.imag() * x[i]));
        if (d.decimFill < d.D)
            continue;
        d.decimFill = 0;
        std::complex<float> y;
        firdecim_crcf_execute(d.decim, d.decimIn.data(), &y);
        // AFC on the newest samples.
        std::complex<float> a = y;
        if (d.afcPower == 2)
            a = y * y;
        d.afcIn[d.afcFill] = a * d.afcWindow[d.afcFill];
        if (++d.afcFill == d.afcN) {
            d.afcFill = 0;
            afcBlock();
        }
        // Detector half a second behind.
        const cfloat old = d.delay[d.delayPos];
        d.delay[d.delayPos] = y;
        d.delayPos = (d.delayPos + 1) % delayLen;
        if (d.delayFilled < delayLen) {
            ++d.delayFilled;
            continue;
        }
        detect(old);
    }
}

void Demodulator::afcBlock()
{
    Impl &d = *d_;
    fft_execute(d.afcPlan);
    const float a = d.afcBlocks < 4 ? 1.0f / float(d.afcBlocks + 1) : 0.3f;
    for (int k = 0; k < d.afcN; ++k)
        d.afcSmooth[k] += a * (std::norm(d.afcOut[k]) - d.afcSmooth[k]);
    ++d.afcBlocks;
    const float binHz = d.fsd / d.afcN;
    const int line = int(std::lround(d.afcLineHz / binHz));
    const int range = int(std::ceil(70.0f * d.afcPower / binHz));
    auto at = [&](int k) { return d.afcSmooth[size_t(((k % d.afcN) + d.afcN) % d.afcN)]; };
    auto score = [&](int k) { return at(k + line) + at(k - line); };
    int best = 0;
    float bestScore = -1;
    for (int k = -range; k <= range; ++k) {
        const float s = score(k);
        if (s > bestScore) {
            bestScore = s;
            best = k;
        }
    }
    // Parabolic refinement between neighbouring bins.
    const float l = score(best - 1), c = bestScore, r = score(best + 1);
    float frac = 0;
    const float den = l - 2 * c + r;
    if (den < 0)
        frac = std::clamp(0.5f * (l - r) / den, -0.5f, 0.5f);
    afcHz_ = (best + frac) * binHz / d.afcPower;
    // A data signal shows both lines; a plain carrier only one.
    const float hiLine = at(best + line), loLine = at(best - line);
    afcLock_ = std::min(hiLine, loLine) / std::max({hiLine, loLine, 1e-30f});
    // Each line against the spectrum a few bins either side of it: a line
    // that a two-path channel has weakened against the other still stands
    // out of its own surroundings; where a plain carrier leaves no line
    // there is only noise.
    auto contrast = [&](int k) {
        float side = 0;
        for (int j = 3; j <= 8; ++j)
            side += at(k + j) + at(k - j);
        return at(k) / (side / 12 + 1e-30f);
    };
    afcContrast_ = std::min(contrast(best + line), contrast(best - line));
}

void Demodulator::frameDone()
{
    const long f = spectrum_.framesDone() - 1;
    const float snr = spectrum_.frameSnrDb(carrierHz_ + afcHz_, modeParams(mode_).bandHalfWidthHz);
    present_[size_t(f % PresenceFrames)] = snr > squelchDb_ ? 1 : 0;
}

bool Demodulator::framePresent(long frame) const
{
    if (frame < 0 || frame >= spectrum_.framesDone() || frame < spectrum_.framesDone() - PresenceFrames)
        return false;
    return present_[size_t(frame % PresenceFrames)] != 0;
}

void Demodulator::detect(cfloat y)
{
    Impl &d = *d_;
    const int sps = d.sps;
    d.hist[d.histPos] = y;
    const size_t newest = d.histPos;
    d.histPos = (d.histPos + 1) % d.hist.size();
    float soft;
    float strength;  // how clear-cut a decision at this sample would be
    float share = 0;
    if (mode_ == Mode::Gmsk) {
        // Phase turn over one symbol, corrected for the AFC offset.
        const cfloat prev = d.hist[d.histPos];  // sps samples back
        const float rot = -2.0f * Pi * afcHz_ * sps / d.fsd;
        const cfloat z = y * std::conj(prev) * cfloat(std::cos(rot), std::sin(rot));
        soft = z.imag() / (std::abs(z) + 1e-20f);
        strength = std::fabs(soft);
    } else {
        if (std::fabs(d.toneOffsetHz - afcHz_) > 0.5f) {
            d.toneOffsetHz = afcHz_;
            d.tone1.resize(sps);
            d.tone0.resize(sps);
            const float w1 = 2.0f * Pi * (d.p.deviationHz + afcHz_) / d.fsd;
            const float w0 = 2.0f * Pi * (-d.p.deviationHz + afcHz_) / d.fsd;
            for (int i = 0; i < sps; ++i) {
                d.tone1[i] = cfloat(std::cos(w1 * i), std::sin(w1 * i));
                d.tone0[i] = cfloat(std::cos(w0 * i), std::sin(w0 * i));
            }
        }
        cfloat s1{}, s0{};
        float energy = 0;
        size_t k = newest;
        for (int i = 0; i < sps; ++i) {
            const cfloat v = d.hist[k];
            s1 += v * d.tone1[i];
            s0 += v * d.tone0[i];
            energy += std::norm(v);
            k = k == 0 ? d.hist.size() - 1 : k - 1;
        }
        const float e1 = std::norm(s1), e0 = std::norm(s0);
        soft = (e1 - e0) / (e1 + e0 + 1e-20f);
        // For the timing each tone's energy counts relative to that tone's
        // mean power: with one tone louder than the other (a twist), a
        // window across a symbol transition would otherwise look nearly as
        // clear-cut as one on a whole symbol.
        const float twist = d.power1 > 0 && d.power0 > 0 ? std::clamp(d.power1 / d.power0, 0.01f, 100.0f) : 1.0f;
        strength = std::fabs((e1 - twist * e0) / (e1 + twist * e0 + 1e-20f));
        share = (e1 + e0) / (sps * energy + 1e-20f);
        d.s1 = s1;
        d.s0 = s0;
    }
    // Symbol timing: leaky average of decision strength per sample phase.
    const int phase = int(d.sampleIndex % sps);
    ++d.sampleIndex;
    // Squelch for the moment the detector is at: its frame and both
    // neighbours hold a signal.
    const long t = d.sampleIndex * d.D - d.groupDelay;
    const long f = t / SpectrumAnalyzer::FrameSize;
    const bool energy = framePresent(f) && framePresent(f - 1) && framePresent(f + 1);
    if (energy && !d.energy) {
        varicode_.reset();
        std::fill(d.timing.begin(), d.timing.end(), 0.0f);
        d.symbols = 0;
        d.toneShare = 0;
        d.dfRef = d.ref1 = d.ref0 = d.dfQuick = d.quick1 = d.quick0 = cfloat{};
        d.fitSlow = d.fitQuick = 0;
        d.power1 = d.power0 = d.noise1 = d.noise0 = 0;
        d.decided1 = d.decided0 = 0;
        d.hold.reset();
    }
    d.energy = energy;
    // After the end of a transmission's data the receiver stays closed
    // until the band has been quiet for a while (longer than the gaps of a
    // Morse identification): then the next transmission may begin.
    d.quiet = energy ? 0 : d.quiet + 1;
    if (d.quiet >= int(PauseSeconds * d.fsd)) {
        ended_ = false;
        d.endGuessed = false;
    }
    const float beta = d.symbols < 32 ? 0.2f : 0.05f;
    d.timing[phase] += beta * (strength - d.timing[phase]);
    if (--d.countdown > 0)
        return;
    ++d.symbols;
    // Step towards the strongest sample phase of all when it is clearly
    // stronger, not just to the better neighbour: the profile can have a
    // second, lower hump half a symbol away (FSK-W with one tone louder
    // than the other, or a fade of one tone, decides clearly across the
    // symbol transition too), and climbing from where the decisions happen
    // to start would settle on it.
    const int best = int(std::max_element(d.timing.begin(), d.timing.end()) - d.timing.begin());
    const float early = d.timing[(phase + sps - 1) % sps];
    const float here = d.timing[phase];
    const float late = d.timing[(phase + 1) % sps];
    int toBest = ((best - phase) % sps + sps) % sps;  // 0 .. sps-1 samples later
    if (toBest > sps / 2 || (toBest == sps / 2 && early > late))
        toBest -= sps;
    int adj = 0;
    if (d.timing[best] > here + TimingJumpMargin)
        adj = toBest > 0 ? 1 : -1;
    else if (early > here && early >= late)
        adj = -1;
    else if (late > here && late > early)
        adj = 1;
    d.elapsed = d.lastCountdown;
    d.countdown = sps + adj;
    d.lastCountdown = d.countdown;
    // FSK-W: share of the band's power that sits on the two tones.
    d.toneShare += 0.1f * (share - d.toneShare);
    // Decisions of a real signal are clear-cut at the right sample phase; a
    // plain carrier (a Morse identification, a tune tone) gives weak ones.
    const float quality = *std::max_element(d.timing.begin(), d.timing.end());
    // The signal must also look like data, not like a plain carrier: both
    // spectral lines present (GMSK), the power on the two tones (FSK-W).
    const bool looksLikeData = mode_ == Mode::Gmsk ? afcLock_ > MinLineBalance
                                                         || (afcLock_ > MinWeakLineBalance
                                                             && afcContrast_ > MinLineContrast)
                                                   : d.toneShare > MinToneShare;
    const bool dataLike = d.energy && d.symbols > 4 && quality > MinQuality && looksLikeData;
    d.dataLikeRun = dataLike ? d.dataLikeRun + 1 : 0;
    d.resumeRun = ended_ && d.endGuessed && dataLike ? d.resumeRun + 1 : 0;
    if (d.resumeRun >= ResumeAfterSymbols) {
        ended_ = false;
        d.endGuessed = false;
        d.resumeRun = 0;
    }
    const bool qualifies = !ended_ && dataLike;
    // Open only after a run of qualifying symbols, so that a moment of a
    // carrier or of noise that passes gives no characters.
    d.qualifyingRun = qualifies ? d.qualifyingRun + 1 : 0;
    const bool open = qualifies && (squelchOpen_ || d.qualifyingRun >= OpenAfterSymbols);
    if (!open && squelchOpen_) {
        varicode_.reset();
        // Closing in the tail of a transmission whose end-of-data word was
        // lost: what follows (a Morse identification) must find the lines
        // of its own signal, not those the data left.
        if (d.dataSeen && d.onesRun >= TailOnes) {
            dataEnded();
            d.endGuessed = true;
        }
        d.dataSeen = false;
    }
    squelchOpen_ = open;
    int bit = soft > 0 ? 1 : 0;
    if (mode_ == Mode::Gmsk) {
        // Decision against a phase reference built from the last few
        // symbols (each turned on by its decided quarter turn) rather than
        // against the previous symbol alone: less noise on the reference.
        // Of the slow and the quick reference, the one that foretold the
        // latest symbols better: in flutter the phase moves on faster than
        // ten symbols' average follows.
        const float rot = 2.0f * Pi * afcHz_ * sps / d.fsd;
        const cfloat turn(std::cos(rot), std::sin(rot));
        const cfloat slow = d.dfRef * turn, quick = d.dfQuick * turn;
        const cfloat ref = d.fitQuick > d.fitSlow ? quick : slow;
        if (std::norm(ref) > 0)
            bit = (y * std::conj(ref)).imag() > 0 ? 1 : 0;
        const cfloat q(0.0f, bit ? 1.0f : -1.0f);
        d.fitSlow += FitSmoothing * (fitOf(y, slow * q) - d.fitSlow);
        d.fitQuick += FitSmoothing * (fitOf(y, quick * q) - d.fitQuick);
        d.dfRef = GmskReferenceMemory * slow * q + y;
        d.dfQuick = GmskQuickMemory * quick * q + y;
    } else {
        // With a shift of four times the symbol rate the phase at the end
        // of each symbol does not depend on the data, so each tone's
        // correlator keeps its phase from symbol to symbol: compare against
        // references averaged over the last decisions of that tone.
        // The references move on by each tone's turn over the samples
        // since the last decision (a whole number of turns, plus the offset
        // and any timing step).
        const float w1 = 2.0f * Pi * (d.p.deviationHz + afcHz_) / d.fsd * d.elapsed;
        const float w0 = 2.0f * Pi * (-d.p.deviationHz + afcHz_) / d.fsd * d.elapsed;
        const cfloat turn1(std::cos(w1), std::sin(w1)), turn0(std::cos(w0), std::sin(w0));
        d.ref1 *= turn1;
        d.ref0 *= turn0;
        d.quick1 *= turn1;
        d.quick0 *= turn0;
        // When the quick references foretell the phase clearly better than
        // the slow ones (flutter), even they lag: the decisions then compare
        // the two tones' energies (soft), which needs no phase at all. Only
        // clearly: on a steady, very strong signal the two fit nearly
        // equally well, and with one tone far below the other (20 dB) the
        // louder tone's leakage into the weaker one's symbols outweighs
        // that tone's energy.
        const bool coherent = d.fitQuick <= d.fitSlow + EnergyFallbackMargin;
        if (coherent && std::norm(d.ref1) > 0 && std::norm(d.ref0) > 0) {
            const float c1 = (d.s1 * std::conj(d.ref1)).real() / std::abs(d.ref1);
            const float c0 = (d.s0 * std::conj(d.ref0)).real() / std::abs(d.ref0);
            // With one tone clearly weaker than the other (a twist, or a
            // path that fades one tone and not the other), weighted by
            // each tone's amplitude (its mean power less the noise on its
            // correlator): the decision leans on the stronger tone's
            // presence, in the limit on-off keying of that tone. Tones of
            // about equal strength compare as they are, so their noise
            // does not unsettle the decisions at the threshold.
            const float a1 = std::sqrt(std::max(d.power1 - d.noise1, 0.0f));
            const float a0 = std::sqrt(std::max(d.power0 - d.noise0, 0.0f));
            const bool uneven = d.decided1 >= TonePowerSymbols && d.decided0 >= TonePowerSymbols
                                && (a1 > UnevenTones * a0 || a0 > UnevenTones * a1);
            bit = uneven ? (a1 * c1 - a0 * c0 > 0.5f * (a1 * a1 - a0 * a0) ? 1 : 0) : (c1 > c0 ? 1 : 0);
        }
        const cfloat &sd = bit ? d.s1 : d.s0;
        d.fitSlow += FitSmoothing * (fitOf(sd, bit ? d.ref1 : d.ref0) - d.fitSlow);
        d.fitQuick += FitSmoothing * (fitOf(sd, bit ? d.quick1 : d.quick0) - d.fitQuick);
        // Each tone's mean power follows the symbols sent on it: those
        // whose energy, each tone's relative to that tone's mean power,
        // lies mostly on it (before both are known, the decisions). Not
        // the decisions themselves: when both tones fade deeper than
        // halfway (6 dB) below the means, the weighed decisions all go to
        // the stronger tone's absence, and the power of a tone no longer
        // decided for would never follow the fade down (nor would the
        // receiver ever decide for it again). (A plain mean over the first
        // symbols of each tone, so that the first decisions do not see a
        // tone far weaker than it is.)
        const float e1 = std::norm(d.s1), e0 = std::norm(d.s0);
        const bool sent1 = d.power1 > 0 && d.power0 > 0 ? e1 * d.power0 > e0 * d.power1 : bit == 1;
        if (sent1) {
            const float a = std::max(TonePowerSmoothing, 1.0f / float(++d.decided1));
            d.power1 += a * (e1 - d.power1);
            d.noise0 += a * (e0 - d.noise0);
        } else {
            const float a = std::max(TonePowerSmoothing, 1.0f / float(++d.decided0));
            d.power0 += a * (e0 - d.power0);
            d.noise1 += a * (e1 - d.noise1);
        }
        // A tone's reference moves on with each symbol decided for it, and
        // also with each symbol whose energy lies mostly on that tone: a
        // reference that a noise decision (or a fade) has left wrong would
        // otherwise never be refreshed when decisions keep going against
        // its tone, and they would stay locked to the other one.
        const bool more1 = std::norm(d.s1) > std::norm(d.s0);
        if (bit || more1) {
            d.ref1 = FskReferenceMemory * d.ref1 + d.s1;
            d.quick1 = FskQuickMemory * d.quick1 + d.s1;
        }
        if (!bit || !more1) {
            d.ref0 = FskReferenceMemory * d.ref0 + d.s0;
            d.quick0 = FskQuickMemory * d.quick0 + d.s0;
        }
    }
    d.onesRun = bit ? d.onesRun + 1 : 0;
    d.recent = d.recent << 1 | uint32_t(bit);
    // A new transmission may begin before the band has been quiet for long
    // after the last one's end (a second station answering at once): its
    // opening ends the wait: a steady tone longer than any tail (a wrong
    // decision now and then allowed), then alternating bits while the
    // symbol timing settles, then "00" before the first character. It then
    // passes the squelch as a first opening would, the data-like symbols
    // before it counting.
    d.toneRun = std::popcount(d.recent) >= 24 ? d.toneRun + 1 : 0;
    if (d.toneRun == 0)
        d.toneNeeded = OpeningToneSymbols;
    d.sinceTone = d.toneRun >= d.toneNeeded ? 0 : d.sinceTone + 1;
    if (ended_ && d.energy && (d.recent & 3u) == 0 && d.sinceTone <= OpeningAlternating + 8) {
        ended_ = false;
        d.endGuessed = false;
        d.resumeRun = 0;
        d.qualifyingRun = d.dataLikeRun;
    }
    // Characters wait for the end of the opening's alternating bits.
    d.hold.decided(d.recent, d.dataSeen);
    // The end-of-data word counts once the tail's run of the upper tone
    // follows it. Noise (or a fade) now and then forms something that
    // passes for the word inside the data, where a "00" soon follows: the
    // receiver then goes on, instead of closing for the whole rest of the
    // transmission. Before any character has come it is no end at all:
    // noise decisions in the opening's steady tone, which the tone follows
    // just as a tail would, would close the receiver for the whole call.
    // (Characters read from the very decisions that form the word, a wrong
    // one splitting it, do not count.)
    d.dataFor = std::min(d.dataFor + 1, NoTone);
    const bool dataBefore = d.dataSeen && d.dataFor >= int(endOfData().bits);
    if (d.endPending > 0) {
        if ((d.recent & 3u) == 0 || !dataBefore)
            d.endPending = 0;
        else if (--d.endPending == 0) {
            dataEnded();
            return;
        }
    } else if (d.energy && dataBefore && endOfDataHeard(d.recent)) {
        d.endPending = TailOnes;
    }
    const char c = varicode_.push(bit);
    if (c == Varicode::EndOfData)
        return;
    if (c && squelchOpen_ && !d.hold.holding()) {
        if (!d.dataSeen)
            d.dataFor = 0;
        d.dataSeen = true;
        if (onChar)
            onChar(c);
    }
}

bool Demodulator::endOfDataHeard(uint32_t recent)
{
    const EndPattern &end = endOfData();
    return std::popcount((recent ^ end.value) & end.mask) <= 1;
}

void Demodulator::dataEnded()
{
    // Nothing of this transmission follows but its tail and perhaps a Morse
    // identification: stay closed until the signal pauses, and let the AFC
    // judge whatever comes next by its own spectral lines.
    ended_ = true;
    squelchOpen_ = false;
    d_->endGuessed = false;
    d_->resumeRun = 0;
    d_->qualifyingRun = 0;
    d_->endPending = 0;
    d_->dataSeen = false;
    d_->hold.reset();
    // A tone before the end (the idle tone while the transmitter waited)
    // is no opening; the tail that follows is one only with the next
    // opening joined to it.
    d_->toneRun = 0;
    d_->sinceTone = NoTone;
    d_->toneNeeded = OpeningToneSymbols + TailAfterEnd;
    varicode_.reset();
    forgetAfcLines();
}

void Demodulator::forgetAfcLines()
{
    Impl &d = *d_;
    std::fill(d.afcSmooth.begin(), d.afcSmooth.end(), 0.0f);
    d.afcBlocks = 0;
    afcLock_ = 0;
    afcContrast_ = 0;
}

} // namespace mdsp
