#!/usr/bin/python3
"""Writes the text_layout fuzzer's seeds into fuzz/corpus/text_layout: a
few texts with their settings (see text_layout_fuzzer.cpp for the layout
of the 16 setting bytes). Run from the repository's root."""
import os
import struct

SEEDS = {
    # name: (flags, pitch, indent, split, left, top, right, bottom, pen dx, pen dy,
    #        transparency, spread width / 2, text)
    "message": (0, 18, 0, 6, 40, 360, 600, 460, 0, 0, 0, 100,
                "東の空が白む頃、私たちは港を出た。\n波は静かで「ぁ」と声がした。"),
    "english": (0, 16, 4, 6, 0, 0, 120, 100, 0, 0, 64, 60,
                "an extraordinarily long hyphenation example, isn't it?"),
    "vertical": (1 | 32, 36, 2, 6, 0, 0, 159, 119, 100, 0, 0, 50, "縦書きの文章。\nょっ"),
    "codepage": (4 | 2 | 8 | 16, 14, 0, 3, 0, 0, 80, 60, 0, 0, 0, 20, "ｶﾀｶﾅと漢字\r\n…ﾞ"),
    "tiny box": (64, -3, -5, 0, 10, 10, 12, 11, -2, 3, 255, 0, "。。、、ab\u3000\ud800\uffff\t"),
}

out = os.path.join("fuzz", "corpus", "text_layout")
os.makedirs(out, exist_ok=True)
for name, seed in SEEDS.items():
    flags, pitch, indent, split, left, top, right, bottom, dx, dy, t, spread, text = seed
    settings = struct.pack("<BbbBhhhhbbBB", flags, pitch, indent, split, left, top, right, bottom,
                           dx, dy, t, spread)
    units = text.encode("utf-16-le", "surrogatepass")
    with open(os.path.join(out, name.replace(" ", "_")), "wb") as f:
        f.write(settings + units)
