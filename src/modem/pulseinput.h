#pragma once
// The sound input read straight from a PulseAudio server, on the modem's
// worker thread. The server hands a recording over in the pieces the source
// runs at, and another program on the same source may ask for a piece every
// millisecond; a reader that wakes for every piece costs a tenth of a core.
// Here the connection has a main loop of its own (no wake-up pipe, one poll
// for all that is ready) that runs only when the
// modem's pump asks for the input: what came meanwhile waits in the socket
// and is taken in one go, ten times a second.

#include <QByteArray>

struct pa_context;
class PulseLoop;
struct pa_stream;

class PulseInput {
public:
    PulseInput() = default;
    ~PulseInput();
    PulseInput(const PulseInput &) = delete;
    PulseInput &operator=(const PulseInput &) = delete;

    // Records `source` (a PulseAudio source name; empty: the server's default)
    // as mono 16-bit samples at `rate`, the server keeping up to `keepMs` of
    // them for a late reader. False when there is no server or no such
    // source; the server is the one libpulse finds (PULSE_SERVER and the like).
    bool open(const QByteArray &source, int rate, int keepMs);
    // Appends everything received since the last call (a gap the server
    // reports comes as silence). False once the connection or the stream has
    // failed.
    bool readAll(QByteArray &out);

private:
    void close();
    // Runs the loop until `done` says so; false after `ms` without it.
    template<typename Done> bool runUntil(Done done, int ms);

    PulseLoop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
};
