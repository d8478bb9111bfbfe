#!/usr/bin/env python3
"""Writes the client's short sound effects as 16-bit mono WAV files."""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def envelope(i, n, attack=0.005, release=0.03):
    """Linear fade in and out, so the sounds start and stop without a click."""
    return min(1.0, i / (attack * RATE), (n - i) / (release * RATE))


def tone(freq, seconds, volume=0.6, decay=0.0):
    n = int(seconds * RATE)
    return [volume * envelope(i, n) * math.exp(-decay * i / RATE) * math.sin(2 * math.pi * freq * i / RATE)
            for i in range(n)]


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def alarm():  # two rising beeps
    return tone(880, 0.12) + silence(0.06) + tone(1320, 0.18)


def click():  # a short tick
    return tone(2000, 0.02, 0.7, decay=200)


def psst():  # a soft breath of filtered noise
    rng = random.Random(1)
    n, out, prev = int(0.25 * RATE), [], 0.0
    for i in range(n):
        prev = 0.7 * prev + 0.3 * rng.uniform(-1, 1)
        out.append(0.8 * prev * math.sin(math.pi * i / n))
    return out


def pop():  # a falling blip
    n, phase, out = int(0.09 * RATE), 0.0, []
    for i in range(n):
        phase += 2 * math.pi * (900 - 5000 * i / RATE) / RATE
        out.append(0.7 * envelope(i, n, release=0.02) * math.exp(-30 * i / RATE) * math.sin(phase))
    return out


if __name__ == "__main__":
    here = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    for name, make in {"1005.wav": alarm, "1105.wav": click, "psst1.wav": psst, "pop.wav": pop}.items():
        write(here / name, make())
