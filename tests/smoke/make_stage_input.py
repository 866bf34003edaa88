#!/usr/bin/env python3
"""Writes the input records of a headless run.

make_stage_input.py OUT FRAMES [PRESS...]: FRAMES records of 8 bytes (held,
changed, pressed, released; 16-bit little-endian each). A PRESS is
FRAME[:BUTTON[:LENGTH]]: the button (default 5, the shot) is held for
LENGTH frames (default 3) from FRAME; nothing else is pressed. Frames count
from the start of the run, the loading scene's frames included.
"""
import struct
import sys


def main():
    path, frames = sys.argv[1], int(sys.argv[2])
    presses = []
    for press in sys.argv[3:]:
        parts = press.split(":")
        start, button, length = (parts + ["5", "3"][len(parts) - 1:])[:3]
        presses.append((int(start), 1 << int(button), int(length)))
    previous = 0
    out = bytearray()
    for frame in range(frames):
        held = 0
        for start, bit, length in presses:
            if start <= frame < start + length:
                held |= bit
        changed = held ^ previous
        out += struct.pack("<4H", held, changed, changed & held, changed & previous)
        previous = held
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
