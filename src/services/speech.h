#pragma once
// Text to speech. The speech engine plays through the same sound server as the
// modem, whose audio runs on its own thread; the two must not share one audio
// client, so every speech runs in a short-lived child process of this program
// ("talvo --speak VOICE VOLUME", the text on its standard input). No shell is
// involved. Speak() waits until the speech has ended, letting window events
// run meanwhile, as the callers expect.
#include <QString>

class AppState;

// Speaks text with the voice number and volume (0..100) of the settings.
// Does nothing when AppState::SpeechProgram is empty (tests) or text is empty.
// Returns false when the speech could not be run.
bool Speak(const AppState &state, const QString &text);

// The child's side: when the arguments ask for a speech, speaks it and ends
// the process with its exit code (0 once spoken) without tearing the speech
// engine down; otherwise returns -1. Call first thing in main().
int RunSpeechChild(int argc, char *argv[]);
