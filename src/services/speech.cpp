#include "speech.h"

#include "appstate.h"

#include <QProcess>
#include <QTimer>

#include <flite/flite.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
cst_voice *register_cmu_us_slt(const char *voxdir);
cst_voice *register_cmu_us_rms(const char *voxdir);
}

namespace {

// A speech is given up when it runs longer than this, and this much more for
// each byte of its text (flite speaks about fifteen characters a second).
constexpr int kSpeechBaseMs = 30000;
constexpr int kSpeechPerByteMs = 250;

} // namespace

flow::Task<bool> Speak(const AppState &state, QString text)
{
    if (state.SpeechProgram.isEmpty() || text.trimmed().isEmpty())
        co_return false;
    const QByteArray utf8 = text.toUtf8();
    // The child goes after the flow has its end; it is never waited for.
    QProcess *child = new QProcess;
    child->setProgram(state.SpeechProgram);
    child->setArguments({QStringLiteral("--speak"), QString::number(state.settings.VoiceIndex),
                         QString::number(std::clamp<int>(state.settings.SpeechVolume, 0, 100))});
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    enum class End { Finished, FailedToStart, TooLong };
    const int limitMs = kSpeechBaseMs + kSpeechPerByteMs * int(std::min<qsizetype>(utf8.size(), 100000));
    const End end = co_await flow::Wait<End>([&](flow::Done<End> done) {
        QObject::connect(child, &QProcess::finished, child, [done] { done(End::Finished); });
        QObject::connect(child, &QProcess::errorOccurred, child, [done](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                done(End::FailedToStart);
        });
        QTimer::singleShot(limitMs, child, [done] { done(End::TooLong); });
        // The text waits in the channel until the child has started.
        child->start();
        if (child->state() != QProcess::NotRunning) {
            child->write(utf8);
            child->closeWriteChannel();
        }
    });
    child->disconnect();
    if (end == End::TooLong || child->state() != QProcess::NotRunning) {
        // Only our own child, which has run too long: ended, and deleted
        // once it has gone.
        QObject::connect(child, &QProcess::finished, child, &QObject::deleteLater);
        child->kill();
        co_return false;
    }
    child->deleteLater();
    if (end == End::FailedToStart)
        co_return false;
    co_return child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0;
}

namespace {

struct Synthesis {
    const SpeechSink *sink = nullptr;
    int volume = 100;
    bool stopped = false;
    bool made = false;
    std::vector<short> piece;
};

int takePiece(const cst_wave *w, int start, int size, int /*last*/, cst_audio_streaming_info *asi)
{
    auto *s = static_cast<Synthesis *>(asi->userdata);
    if (s->stopped)
        return CST_AUDIO_STREAM_STOP;
    if (size <= 0)
        return CST_AUDIO_STREAM_CONT;
    s->piece.assign(w->samples + start, w->samples + start + size);
    if (s->volume < 100)
        for (short &v : s->piece)
            v = short(int(v) * s->volume / 100);
    s->made = true;
    if (!(*s->sink)(s->piece.data(), size, w->sample_rate)) {
        s->stopped = true;
        return CST_AUDIO_STREAM_STOP;
    }
    return CST_AUDIO_STREAM_CONT;
}

// flite keeps its voices for the life of the process; it is not made for
// several threads, so one synthesis runs at a time.
std::mutex &synthesisLock()
{
    static std::mutex m;
    return m;
}

cst_voice *voiceFor(int voiceIndex)
{
    static cst_voice *female = nullptr, *male = nullptr;
    static bool ready = false;
    if (!ready) {
        flite_init();
        female = register_cmu_us_slt(nullptr);
        male = register_cmu_us_rms(nullptr);
        ready = true;
    }
    return voiceIndex == 1 && male ? male : female;
}

} // namespace

bool SynthesizeSpeech(const QByteArray &text, int voiceIndex, int volume, const SpeechSink &sink)
{
    const QByteArray spoken = text.trimmed();
    if (spoken.isEmpty() || !sink)
        return false;
    std::lock_guard<std::mutex> hold(synthesisLock());
    cst_voice *voice = voiceFor(voiceIndex);
    if (!voice)
        return false;
    Synthesis s;
    s.sink = &sink;
    s.volume = std::clamp(volume, 0, 100);
    // The samples come out as each sentence is synthesized, so the first is
    // heard long before a long text has been synthesized whole.
    cst_audio_streaming_info *asi = new_audio_streaming_info();
    asi->asc = takePiece;
    asi->userdata = &s;
    feat_set(voice->features, "streaming_info", audio_streaming_info_val(asi));
    const cst_features *f = voice->features;
    cst_tokenstream *ts = ts_open_string(spoken.constData(), get_param_string(f, "text_whitespace", nullptr),
                                         get_param_string(f, "text_singlecharsymbols", nullptr),
                                         get_param_string(f, "text_prepunctuation", nullptr),
                                         get_param_string(f, "text_postpunctuation", nullptr));
    if (ts)
        flite_ts_to_speech(ts, voice, "none"); // closes the token stream
    // The voice's features own the streaming information from here.
    feat_remove(voice->features, "streaming_info");
    return s.made && !s.stopped;
}

namespace {

// Plays the pieces of one speech through the sound server.
class SpeechOutput {
public:
    ~SpeechOutput()
    {
        if (out_)
            pa_simple_free(out_);
    }
    bool write(const short *samples, int count, int rate)
    {
        if (!out_) {
            rate_ = rate;
            const pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(rate), 1};
            int error = 0;
            out_ = pa_simple_new(nullptr, "Talvo", PA_STREAM_PLAYBACK, nullptr, "Speech", &spec, nullptr, nullptr,
                                 &error);
            if (!out_) {
                std::fprintf(stderr, "talvo --speak: no sound server: %s\n", pa_strerror(error));
                return false;
            }
        }
        if (rate != rate_)
            return false;
        int error = 0;
        if (pa_simple_write(out_, samples, size_t(count) * sizeof(short), &error) < 0) {
            std::fprintf(stderr, "talvo --speak: %s\n", pa_strerror(error));
            return false;
        }
        return true;
    }
    // Waits until the server has played everything written.
    bool drain()
    {
        int error = 0;
        if (out_ && pa_simple_drain(out_, &error) < 0) {
            std::fprintf(stderr, "talvo --speak: %s\n", pa_strerror(error));
            return false;
        }
        return out_ != nullptr;
    }

private:
    pa_simple *out_ = nullptr;
    int rate_ = 0;
};

} // namespace

int RunSpeechChild(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--speak") != 0)
        return -1;
    const int voiceIndex = argc > 2 ? std::atoi(argv[2]) : 0;
    const int volume = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, 100) : 100;
    QByteArray text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        text.append(buffer, qsizetype(n));
    if (text.trimmed().isEmpty())
        return 0;
    SpeechOutput out;
    const bool made = SynthesizeSpeech(text, voiceIndex, volume, [&](const short *samples, int count, int rate) {
        return out.write(samples, count, rate);
    });
    if (!made)
        return 3;
    return out.drain() ? 0 : 4;
}
