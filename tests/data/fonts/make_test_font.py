#!/usr/bin/python3
"""Writes halvo-test.ttf: a font of plain rectangles with known sizes, so
that text layout tests do not depend on the fonts of the machine.

Design units: 1000 to the em, ascender 800, descender -200. Asked for a
cell height of 20 pixels, one pixel is 50 units, so every measure below is
a whole number of pixels:

  full-width characters (kana, kanji, Japanese punctuation): advance 20 px,
      a 16 x 14 px box from x = 2, resting on the baseline
  U+3000 (ideographic space): advance 20 px, no ink
  ASCII letters, digits and punctuation: advance 10 px, an 8 x 10 px box
      from x = 1 on the baseline
  space: advance 10 px, no ink
  "-": advance 6 px, a 4 x 2 px box from x = 1, 4 px above the baseline
  U+2588 (full block): advance 60 px, a 60 x 20 px box from the descent
      line (wider than the boxes the tests use)
  U+2590 (right half block): advance 10 px, a box half a pixel wide, for
      half coverage
  anything else: the missing-glyph box, advance 10 px

Needs Debian's python3-fonttools. Run from this folder; the result is
committed.
"""
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

PX = 50  # design units per pixel at a cell height of 20 pixels

FULL_WIDTH = (
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
    "ぁぃぅぇぉっゃゅょ"
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    "ァィゥェォッャュョ"
    "漢字日本語文章改行試験"
    "，．、。！？；：「」『』【】（）〔〕｛｝〈〉《》"
)
ASCII_INK = [chr(c) for c in range(0x21, 0x7F) if chr(c) != "-"]


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    if x1 > x0 and y1 > y0:
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def main():
    glyphs = {".notdef": (box(1 * PX, 0, 9 * PX, 10 * PX), 10 * PX)}
    cmap = {}

    def add(name, char, glyph, advance):
        glyphs[name] = (glyph, advance)
        cmap[ord(char)] = name

    for c in FULL_WIDTH:
        add("uni%04X" % ord(c), c, box(2 * PX, 0, 18 * PX, 14 * PX), 20 * PX)
    add("uni3000", "\u3000", box(0, 0, 0, 0), 20 * PX)
    for c in ASCII_INK:
        add("uni%04X" % ord(c), c, box(1 * PX, 0, 9 * PX, 10 * PX), 10 * PX)
    add("space", " ", box(0, 0, 0, 0), 10 * PX)
    add("hyphen", "-", box(1 * PX, 4 * PX, 5 * PX, 6 * PX), 6 * PX)
    add("uni2588", "\u2588", box(0, -4 * PX, 60 * PX, 16 * PX), 60 * PX)
    add("uni2590", "\u2590", box(1 * PX, 0, 1 * PX + PX // 2, 10 * PX), 10 * PX)

    order = list(glyphs)
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf({name: glyphs[name][0] for name in order})
    metrics = {}
    for name in order:
        glyph, advance = glyphs[name]
        glyph.recalcBounds(builder.font["glyf"])
        metrics[name] = (advance, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Halvo Test", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0,
                     usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    builder.save("halvo-test.ttf")


if __name__ == "__main__":
    main()
