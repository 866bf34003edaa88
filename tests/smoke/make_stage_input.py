#!/usr/bin/env python3
"""Writes the input records of a run of the sample stage 1101.

make_stage_input.py OUT FRAMES [SHOT_FRAME...]: FRAMES records of 8 bytes
(held, changed, pressed, released; 16-bit little-endian each). The second
action button (bit 5, the shot) is held for 3 frames from each SHOT_FRAME;
nothing else is pressed. Frames count from the start of the run, the
loading scene's frames included.
"""
import struct
import sys

SHOT = 1 << 5


def main():
    path, frames = sys.argv[1], int(sys.argv[2])
    shots = [int(a) for a in sys.argv[3:]]
    previous = 0
    out = bytearray()
    for frame in range(frames):
        held = SHOT if any(s <= frame < s + 3 for s in shots) else 0
        changed = held ^ previous
        out += struct.pack("<4H", held, changed, changed & held, changed & previous)
        previous = held
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
