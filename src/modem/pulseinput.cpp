#include "pulseinput.h"

#include <QElapsedTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

PulseInput::~PulseInput()
{
    close();
}

template<typename Done> bool PulseInput::runUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return false;
        if (pa_mainloop_prepare(loop_, int(left) * 1000) < 0 || pa_mainloop_poll(loop_) < 0
            || pa_mainloop_dispatch(loop_) < 0)
            return false;
    }
    return true;
}

bool PulseInput::open(const QByteArray &source, int rate, int keepMs)
{
    close();
    loop_ = pa_mainloop_new();
    if (!loop_)
        return false;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Talvo");
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        close();
        return false;
    }
    const auto contextSettled = [this] {
        const pa_context_state_t s = pa_context_get_state(context_);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    if (!runUntil(contextSettled, 3000) || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        close();
        return false;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate), 1};
    stream_ = pa_stream_new(context_, "Talvo modem input", &spec, nullptr);
    if (!stream_) {
        close();
        return false;
    }
    // Pieces of a tenth of a second when the source is ours alone; the
    // server keeps `keepMs` for a reader held up by a busy machine.
    const uint32_t bytesPerMs = uint32_t(rate) * 2 / 1000;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(keepMs) * bytesPerMs;
    attr.fragsize = 100 * bytesPerMs;
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    if (pa_stream_connect_record(stream_, source.isEmpty() ? nullptr : source.constData(), &attr,
                                 PA_STREAM_ADJUST_LATENCY) < 0) {
        close();
        return false;
    }
    const auto streamSettled = [this] {
        const pa_stream_state_t s = pa_stream_get_state(stream_);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    };
    if (!runUntil(streamSettled, 3000) || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        close();
        return false;
    }
    return true;
}

bool PulseInput::readAll(QByteArray &out)
{
    if (!stream_)
        return false;
    // Everything the socket holds, without waiting for more.
    int ret = 0;
    for (int rounds = 0; rounds < 10000 && (ret = pa_mainloop_iterate(loop_, 0, nullptr)) > 0; ++rounds) {
    }
    if (ret < 0 || pa_context_get_state(context_) != PA_CONTEXT_READY
        || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return false;
    while (pa_stream_readable_size(stream_) > 0) {
        const void *data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(stream_, &data, &length) < 0)
            return false;
        if (length == 0)
            break;
        if (data)
            out.append(static_cast<const char *>(data), qsizetype(length));
        else
            out.append(qsizetype(length), '\0');
        pa_stream_drop(stream_);
    }
    return true;
}

void PulseInput::close()
{
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_mainloop_free(loop_);
        loop_ = nullptr;
    }
}
