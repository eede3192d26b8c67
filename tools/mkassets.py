#!/usr/bin/env python3
"""Makes the program folder's alarm sounds (the workbook templates come from mktemplates.py)."""
import math
import os
import struct
import sys
import wave


def tone(path, parts, rate=8000):
    frames = bytearray()
    for freq, ms in parts:
        for i in range(rate * ms // 1000):
            v = 0 if freq == 0 else int(12000 * math.sin(2 * math.pi * freq * i / rate))
            frames += struct.pack('<h', v)
    tmp = path + '.tmp'
    with wave.open(tmp, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    os.replace(tmp, path)


def main():
    app = sys.argv[1]
    tone(os.path.join(app, "Alarm.wav"), [(880, 250), (0, 100), (880, 250), (0, 400)])
    tone(os.path.join(app, "csalarm.wav"), [(660, 200), (990, 200), (0, 600)])


if __name__ == "__main__":
    main()
