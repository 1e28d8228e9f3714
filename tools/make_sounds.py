#!/usr/bin/python3
"""Writes the program's two notification sounds into assets/.

DownloadOk.wav: two short rising tones. DownloadFailed.wav: two falling ones.
16-bit mono, 22,050 Hz, with soft attack and release so they do not click.
Run from the source tree: /usr/bin/python3 tools/make_sounds.py
"""
import math
import os
import struct
import wave

RATE = 22050


def tone(freq, ms, level=0.45):
    n = int(RATE * ms / 1000)
    ramp = int(RATE * 0.012)
    out = []
    for i in range(n):
        env = min(1.0, i / ramp, (n - 1 - i) / ramp)
        # a little of the second harmonic makes it sound less like a test tone
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(level * env * s / 1.25)
    return out


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    write(os.path.join(here, "DownloadOk.wav"), tone(880, 110) + silence(30) + tone(1320, 160))
    write(os.path.join(here, "DownloadFailed.wav"), tone(440, 160) + silence(40) + tone(311, 260))


if __name__ == "__main__":
    main()
