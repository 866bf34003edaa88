#!/usr/bin/python3
"""Draws the sample game's title, key assignment and closing screens and
makes their sounds: PNG pictures and WAV sounds written beside the other
content sources, which the content build turns into game files.

Run it again after changing a colour, a text or a tune here; the results
are committed so that building needs neither Python nor PIL.
"""
import math
import os
import struct
import wave

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
IMAGE_DIR = os.path.join(CONTENT, "Image", "Screens")
SOUND_DIR = os.path.join(CONTENT, "Sound", "Screens")
FONT_PATH = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"

MENU_ITEMS = ["GAME START", "ANOTHER ROUTE", "KEY CONFIG", "HOW TO PLAY", "EXIT"]
MENU_CELL = (190, 26)
# The functions of logical buttons 4 (Z on the keyboard), 5 (X), 6, 7 and 15.
KEY_ROWS = ["STRIKE / CONFIRM", "SHOT", "NEXT WEAPON", "PREVIOUS WEAPON", "PAUSE"]
KEY_ROW_Y = [128, 168, 208, 248, 288, 368, 408]


def font(size):
    return ImageFont.truetype(FONT_PATH, size)


def gradient(size, top, bottom):
    width, height = size
    picture = Image.new("RGB", size)
    draw = ImageDraw.Draw(picture)
    for y in range(height):
        t = y / (height - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        draw.line([(0, y), (width, y)], fill=colour)
    return picture


def stars(picture, seed, count):
    draw = ImageDraw.Draw(picture)
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = state % picture.width
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = state % (picture.height * 2 // 3)
        shade = 120 + state % 136
        draw.point((x, y), fill=(shade, shade, shade))


def centred(draw, y, text, size, fill, outline=None):
    face = font(size)
    width = draw.textlength(text, font=face)
    x = (640 - width) / 2
    if outline:
        for dx, dy in ((-2, 0), (2, 0), (0, -2), (0, 2)):
            draw.text((x + dx, y + dy), text, font=face, fill=outline)
    draw.text((x, y), text, font=face, fill=fill)


def title(cleared):
    top, bottom = ((10, 12, 40), (90, 40, 70)) if not cleared else ((30, 10, 40), (200, 120, 60))
    picture = gradient((640, 480), top, bottom)
    stars(picture, 7 if not cleared else 11, 160)
    draw = ImageDraw.Draw(picture)
    # A ridge of hills under the sky.
    points = [(0, 480)]
    for x in range(0, 641, 16):
        points.append((x, 300 + 18 * math.sin(x / 53.0) + 10 * math.sin(x / 17.0)))
    points.append((640, 480))
    draw.polygon(points, fill=(20, 16, 30))
    centred(draw, 120, "HALVO", 96, (250, 230, 160), outline=(80, 30, 20))
    centred(draw, 228, "a vertical scrolling action game", 20, (220, 220, 240))
    if cleared:
        centred(draw, 258, "- both routes cleared -", 18, (255, 210, 120))
    return picture


def labels():
    picture = Image.new("RGBA", (640, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    face = font(13)
    draw.text((500, 30), "RECORD 1", font=face, fill=(255, 230, 150, 255))
    draw.text((500, 44), "RECORD 2", font=face, fill=(150, 220, 255, 255))
    return picture


def menu():
    """Menu art: row i holds item i in three looks (normal, current,
    chosen); the last row holds the cursor, a diamond at (0, 130)."""
    width, height = MENU_CELL
    picture = Image.new("RGBA", (width * 3, height * 6), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    face = font(20)
    looks = [(180, 180, 200, 255), (255, 240, 120, 255), (255, 255, 255, 255)]
    for row, text in enumerate(MENU_ITEMS):
        for look, colour in enumerate(looks):
            x0, y0 = look * width, row * height
            if look == 1:
                draw.rectangle([x0 + 4, y0 + 2, x0 + width - 5, y0 + height - 3],
                               fill=(60, 40, 120, 160))
            if look == 2:
                draw.rectangle([x0 + 4, y0 + 2, x0 + width - 5, y0 + height - 3],
                               fill=(200, 80, 40, 200))
            text_width = draw.textlength(text, font=face)
            draw.text((x0 + (width - text_width) / 2, y0 + 2), text, font=face, fill=colour)
    y0 = 5 * height
    draw.polygon([(13, y0 + 1), (25, y0 + 13), (13, y0 + 25), (1, y0 + 13)],
                 fill=(255, 200, 80, 255), outline=(120, 60, 20, 255))
    return picture


def digits(cell, size, colour):
    width, height = cell
    picture = Image.new("RGBA", (width * 10, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    face = font(size)
    for d in range(10):
        text = str(d)
        text_width = draw.textlength(text, font=face)
        draw.text((d * width + (width - text_width) / 2, 0), text, font=face, fill=colour)
    return picture


def key_assign():
    picture = gradient((640, 480), (10, 30, 40), (20, 60, 50))
    draw = ImageDraw.Draw(picture)
    centred(draw, 40, "KEY CONFIG", 40, (240, 240, 200), outline=(20, 40, 30))
    face = font(20)
    for row, text in enumerate(KEY_ROWS):
        y = KEY_ROW_Y[row]
        draw.text((90, y + 1), text, font=face, fill=(220, 230, 230))
        draw.text((420, y + 1), "BUTTON", font=face, fill=(150, 180, 170))
    draw.text((90, KEY_ROW_Y[5] + 1), "RESTORE DEFAULTS", font=face, fill=(220, 230, 230))
    draw.text((90, KEY_ROW_Y[6] + 1), "SAVE AND RETURN", font=face, fill=(220, 230, 230))
    centred(draw, 446, "confirm a row, then press the joystick button you want", 14,
            (160, 190, 180))
    return picture


def closing():
    picture = gradient((640, 480), (200, 120, 60), (30, 20, 60))
    stars(picture, 23, 60)
    draw = ImageDraw.Draw(picture)
    draw.ellipse([250, 250, 390, 390], fill=(255, 220, 150))
    draw.rectangle([0, 330, 640, 480], fill=(25, 20, 40))
    centred(draw, 110, "THANK YOU FOR PLAYING", 40, (255, 245, 220), outline=(60, 30, 30))
    centred(draw, 170, "the sample game ends here", 20, (240, 230, 230))
    return picture


RATE = 22050


def write_wave(name, samples):
    path = os.path.join(SOUND_DIR, name)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767))))
                                 for s in samples))


def tone(frequency, seconds, volume=0.3, decay=3.0):
    count = int(RATE * seconds)
    return [volume * math.exp(-decay * i / RATE) * math.sin(2 * math.pi * frequency * i / RATE)
            for i in range(count)]


def tune(notes, beat):
    """Notes as semitones above A3 (None: rest), each one beat long."""
    samples = []
    for note in notes:
        if note is None:
            samples += [0.0] * int(RATE * beat)
        else:
            samples += tone(220.0 * 2 ** (note / 12.0), beat, 0.25, 2.0)
    return samples


def main():
    os.makedirs(IMAGE_DIR, exist_ok=True)
    os.makedirs(SOUND_DIR, exist_ok=True)
    title(False).save(os.path.join(IMAGE_DIR, "Title.png"))
    title(True).save(os.path.join(IMAGE_DIR, "TitleCleared.png"))
    labels().save(os.path.join(IMAGE_DIR, "Labels.png"))
    menu().save(os.path.join(IMAGE_DIR, "Menu.png"))
    key_assign().save(os.path.join(IMAGE_DIR, "KeyAssign.png"))
    digits((18, 24), 22, (200, 255, 220, 255)).save(os.path.join(IMAGE_DIR, "KeyDigits.png"))
    # The record scores are drawn with the stage's large digits (image 251).
    closing().save(os.path.join(IMAGE_DIR, "Closing.png"))
    Image.new("RGB", (640, 480), (0, 0, 0)).save(os.path.join(IMAGE_DIR, "Fade.png"))
    write_wave("Title.wav", tune([0, 4, 7, 12, 7, 4, 2, 5, 9, 14, 9, 5, 0, 4, 7, None], 0.25))
    write_wave("Closing.wav", tune([12, 7, 4, 0, 5, 9, 12, None, 7, 11, 14, 19, 12, None, None,
                                    None], 0.4))
    write_wave("Choose.wav", tone(880.0, 0.15, 0.4, 12.0) + tone(1320.0, 0.2, 0.4, 12.0))
    write_wave("Move.wav", tone(660.0, 0.08, 0.3, 20.0))


if __name__ == "__main__":
    main()
