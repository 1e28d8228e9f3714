#pragma once
// Text to speech. The speech plays through the same sound server as the
// modem, whose audio runs on its own thread; the two must not share one audio
// client, so every speech runs in a short-lived child process of this program
// ("talvo --speak VOICE VOLUME", the text on its standard input). No shell is
// involved. Speak() is a step of a flow (flow.h): the flow goes on when the
// speech has ended; the window's thread never waits for it.
//
// The child synthesizes the text with flite, sentence by sentence, and plays
// each piece through the sound server (its default sink) as soon as it is
// made; it ends once the server has played the last sample, so no text is
// cut short, however short or long it is.
#include "flow.h"

#include <QByteArray>
#include <QString>

#include <functional>

class AppState;

// Speaks text with the voice number and volume (0..100) of the settings.
// Does nothing when AppState::SpeechProgram is empty (tests) or text is empty.
// Returns false when the speech could not be run.
flow::Task<bool> Speak(const AppState &state, QString text);

// The child's side: when the arguments ask for a speech, speaks it and
// returns the process's exit code (0 once spoken, and for an empty text);
// otherwise returns -1. Call first thing in main().
int RunSpeechChild(int argc, char *argv[]);

// Synthesizes text (UTF-8) with the voice of the settings (0 a female, 1 a
// male voice; any other number the first), sentence by sentence, handing
// the samples on as they are made: mono, signed 16-bit, `rate` per second,
// scaled to the volume (0..100). The sink returns false to stop. False when
// the sink stopped or nothing could be synthesized.
using SpeechSink = std::function<bool(const short *samples, int count, int rate)>;
bool SynthesizeSpeech(const QByteArray &text, int voiceIndex, int volume, const SpeechSink &sink);
