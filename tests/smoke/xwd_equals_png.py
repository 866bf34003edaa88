#!/usr/bin/env python3
"""xwd_equals_png.py WINDOW.xwd PICTURE.png FACTOR

Exit 0 when the window dump (xwd's format at 32 bits per pixel, as Xvfb
gives it) is the picture enlarged FACTOR times by repeating pixels,
centred with black around it; 1 with the first difference otherwise."""
import struct
import sys

from PIL import Image, ImageChops


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    # Header fields (32-bit, big-endian): size, version, format, depth,
    # width, height, x offset, byte order, ..., bits per pixel (11), bytes
    # per line (12), visual class, red, green, blue masks (14 to 16), bits
    # per channel, colour map entries, colour count (19), ...
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks, ncolors = header[14:17], header[19]
    if bits_per_pixel != 32 or masks != (0xFF0000, 0xFF00, 0xFF):
        sys.exit(f"unexpected pixel layout: {bits_per_pixel} bits, masks {masks}")
    raw = data[header_size + ncolors * 12:]
    mode = "BGRX" if byte_order == 0 else "XRGB"
    return Image.frombuffer("RGB", (width, height), raw, "raw", mode, bytes_per_line, 1)


def main():
    window = read_xwd(sys.argv[1])
    picture = Image.open(sys.argv[2]).convert("RGB")
    factor = int(sys.argv[3])
    enlarged = picture.resize((picture.width * factor, picture.height * factor), Image.NEAREST)
    expected = Image.new("RGB", window.size)
    expected.paste(enlarged, ((window.width - enlarged.width) // 2,
                              (window.height - enlarged.height) // 2))
    box = ImageChops.difference(window, expected).getbbox()
    if box is None:
        return 0
    x, y = box[0], box[1]
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            if window.getpixel((x, y)) != expected.getpixel((x, y)):
                print(f"window pixel ({x}, {y}) is {window.getpixel((x, y))}, "
                      f"expected {expected.getpixel((x, y))}")
                return 1
    return 1


if __name__ == "__main__":
    sys.exit(main())
