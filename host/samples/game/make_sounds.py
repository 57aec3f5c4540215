#!/usr/bin/env python3
"""Synthesises the sample game's sounds and writes them as WAV files beside
this script: catch.wav (a rising chime, 16-bit stereo), crash.wav (a falling
noise burst, 8-bit mono) and music.wav (a short tune the game loops, 8-bit
mono at a low rate). Run it again after changing a sound; the game reads
only the WAV files. The same script always writes the same bytes."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_wav(name, rate, channels, bits, frames):
    """frames: a list of tuples of samples in -1 .. 1, one per channel."""
    data = bytearray()
    for frame in frames:
        for s in frame:
            s = max(-1.0, min(1.0, s))
            if bits == 8:
                data.append(int(round(s * 127)) + 128)
            else:
                data.extend(struct.pack('<h', int(round(s * 32767))))
    align = channels * bits // 8
    fmt = struct.pack('<HHIIHH', 1, channels, rate, rate * align, align, bits)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    if len(data) % 2:
        body += b'\0'
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def catch():
    rate, n = 22050, 2650
    frames = []
    for k in range(n):
        t = k / rate
        f = 880 + 1400 * t / (n / rate)
        env = min(1.0, k / 60) * (1 - k / n) ** 2
        s = 0.55 * env * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t))
        # A little wider on the right, later.
        frames.append((s * (1 - 0.3 * k / n), s * (0.7 + 0.3 * k / n)))
    write_wav('catch.wav', rate, 2, 16, frames)


def crash():
    rate, n = 22050, 7700
    seed, low, frames = 12345, 0.0, []
    for k in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = seed / 0x3FFFFFFF - 1
        low += (noise - low) * (0.5 - 0.45 * k / n)  # darker as it fades
        env = (1 - k / n) ** 3
        frames.append((0.9 * env * low * 2,))
    write_wav('crash.wav', rate, 1, 8, frames)


def music():
    rate, beat = 11025, 11025 // 4
    # A minor-key figure over a bass, four bars of four beats.
    melody = [69, 72, 76, 72, 74, 77, 81, 77, 72, 76, 79, 76, 71, 74, 79, 74]
    bass = [45, 45, 45, 45, 50, 50, 50, 50, 48, 48, 48, 48, 43, 43, 43, 43]
    frames = []
    for b in range(len(melody)):
        fm = 440 * 2 ** ((melody[b] - 69) / 12)
        fb = 440 * 2 ** ((bass[b] - 69) / 12)
        for k in range(beat):
            t = k / rate
            env = min(1.0, k / 80) * math.exp(-3.0 * k / beat)
            lead = env * (2 * abs(2 * ((fm * t) % 1) - 1) - 1)  # a triangle
            low = 0.6 * math.sin(2 * math.pi * fb * t) * min(1.0, k / 40) * min(1.0, (beat - k) / 40)
            frames.append((0.45 * lead + 0.35 * low,))
    write_wav('music.wav', rate, 1, 8, frames)


if __name__ == '__main__':
    catch()
    crash()
    music()
