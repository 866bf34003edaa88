#!/usr/bin/python3
"""Draws the boss stages' pictures, makes their sounds and writes their maps.

Pictures (Image/Boss): the four bosses in their phases, their bullets, the
last battle's streaks and words, the boss gauges (images 44 and 59), the
bosses' name labels and the three backgrounds. Sounds (Sound/Boss): the boss
theme and the last battle's theme, both looping from the end of their intro
(the rewind point is in the .pack-args file beside each), and the bosses'
shots, swoops, blasts and warnings. Maps (DataB): the two arenas, a floor
and a ceiling with a ledge on each side. Run again after changing them; the
results are committed.
"""
import math
import os
import struct
import wave

from PIL import Image, ImageDraw

from screens import CONTENT, font

IMAGE_DIR = os.path.join(CONTENT, "Image", "Boss")
SOUND_DIR = os.path.join(CONTENT, "Sound", "Boss")
MAP_DIR = os.path.join(CONTENT, "DataB")
RATE = 22050


def glow(draw, centre, radius, colour, steps=6):
    """Concentric discs from faint and wide to strong and small."""
    cx, cy = centre
    for k in range(steps, 0, -1):
        r = radius * k / steps
        alpha = int(colour[3] * (1 - (k - 1) / steps))
        draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=colour[:3] + (alpha,))


# Phase colours: calm, angry, enraged.
SENTINEL = [((120, 130, 150), (90, 220, 255)), ((150, 120, 110), (255, 180, 60)), ((170, 70, 70), (255, 60, 60))]
RAY = [((60, 110, 170), (160, 240, 255)), ((90, 80, 170), (220, 160, 255)), ((200, 220, 240), (255, 255, 255))]


def draw_sentinel(sheet, x0, y0, phase, frame):
    """A stone colossus: shoulders, a head with one eye, two fists."""
    body, eye = SENTINEL[phase]
    d = ImageDraw.Draw(sheet)
    bob = 2 * frame
    dark = tuple(int(c * 0.6) for c in body)
    d.polygon([(x0 + 20, y0 + 30 + bob), (x0 + 92, y0 + 30 + bob), (x0 + 80, y0 + 80), (x0 + 32, y0 + 80)], fill=body + (255,), outline=dark + (255,))
    d.rectangle([x0 + 38, y0 + 8 + bob, x0 + 74, y0 + 36 + bob], fill=body + (255,), outline=dark + (255,))
    for side in (0, 1):
        fx = x0 + (6 if side == 0 else 84)
        d.rounded_rectangle([fx, y0 + 52 - bob, fx + 22, y0 + 80 - bob], 5, fill=dark + (255,), outline=body + (255,))
    for k in range(3):
        d.line([(x0 + 36 + 14 * k, y0 + 46 + bob), (x0 + 42 + 14 * k, y0 + 72)], fill=dark + (255,), width=2)
    glow(d, (x0 + 56, y0 + 22 + bob), 9 + frame, eye + (255,))
    d.ellipse([x0 + 53, y0 + 19 + bob, x0 + 59, y0 + 25 + bob], fill=(255, 255, 255, 255))
    glow(d, (x0 + 56, y0 + 62), 7, eye + (200,))


def draw_ray(sheet, x0, y0, phase, frame):
    """A manta ray seen from above, its wings beating."""
    body, light = RAY[phase]
    d = ImageDraw.Draw(sheet)
    w = 8 * frame
    dark = tuple(int(c * 0.55) for c in body)
    d.polygon([(x0 + 64, y0 + 6), (x0 + 124, y0 + 30 + w), (x0 + 84, y0 + 46), (x0 + 70, y0 + 74), (x0 + 58, y0 + 74),
               (x0 + 44, y0 + 46), (x0 + 4, y0 + 30 + w)], fill=body + (255,), outline=light + (255,))
    d.polygon([(x0 + 64, y0 + 14), (x0 + 100, y0 + 32 + w // 2), (x0 + 64, y0 + 40), (x0 + 28, y0 + 32 + w // 2)], fill=dark + (255,))
    d.line([(x0 + 64, y0 + 60), (x0 + 64, y0 + 79)], fill=light + (255,), width=2)
    for side in (-1, 1):
        glow(d, (x0 + 64 + 12 * side, y0 + 24), 5, light + (255,))


def draw_eye(sheet, x0, y0, phase, frame):
    """The eye of the deep: a dark orb with a ring of spines and an iris."""
    d = ImageDraw.Draw(sheet)
    cx, cy = x0 + 64, y0 + 64
    iris = (120, 255, 200) if phase == 0 else (255, 90, 200)
    for k in range(12):
        a = 2 * math.pi * (k + 0.5 * frame) / 12
        d.polygon([(cx + 40 * math.cos(a - 0.12), cy + 40 * math.sin(a - 0.12)), (cx + 62 * math.cos(a), cy + 62 * math.sin(a)),
                   (cx + 40 * math.cos(a + 0.12), cy + 40 * math.sin(a + 0.12))], fill=(70, 40, 110, 255))
    d.ellipse([cx - 44, cy - 44, cx + 44, cy + 44], fill=(30, 20, 50, 255), outline=(140, 100, 200, 255), width=3)
    d.ellipse([cx - 30, cy - 20, cx + 30, cy + 20], fill=(235, 230, 240, 255))
    glow(d, (cx, cy), 16, iris + (255,))
    d.ellipse([cx - 5 - 2 * frame, cy - 12, cx + 5 + 2 * frame, cy + 12], fill=(10, 0, 20, 255))


def draw_heart(sheet, x0, y0, phase, frame):
    """The heart of the night: a crystal heart inside rotating shards."""
    d = ImageDraw.Draw(sheet)
    cx, cy = x0 + 64, y0 + 64
    core = (255, 70, 110) if phase == 0 else (255, 200, 80)
    for k in range(6):
        a = 2 * math.pi * k / 6 + frame * 0.26
        px, py = cx + 50 * math.cos(a), cy + 50 * math.sin(a)
        d.polygon([(px, py - 12), (px + 7, py), (px, py + 12), (px - 7, py)], fill=(200, 210, 255, 230))
    s = 1.0 + 0.08 * frame
    pts = []
    for k in range(40):
        t = 2 * math.pi * k / 40
        hx = 16 * math.sin(t) ** 3
        hy = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + 2.3 * s * hx, cy + 2.3 * s * hy))
    d.polygon(pts, fill=tuple(int(c * 0.6) for c in core) + (255,), outline=core + (255,))
    glow(d, (cx, cy - 4), 18, core + (230,))


def write_sheets():
    bosses = Image.new("RGBA", (512, 544), (0, 0, 0, 0))
    for phase in range(3):
        for frame in range(2):
            draw_sentinel(bosses, 112 * frame, 96 * phase, phase, frame)
            draw_ray(bosses, 224 + 128 * frame, 80 * phase, phase, frame)
    for phase in range(2):
        for frame in range(2):
            draw_eye(bosses, 128 * frame, 288 + 128 * phase, phase, frame)
            draw_heart(bosses, 256 + 128 * frame, 288 + 128 * phase, phase, frame)
    bosses.save(os.path.join(IMAGE_DIR, "Bosses.png"))

    fx = Image.new("RGBA", (512, 448), (0, 0, 0, 0))
    d = ImageDraw.Draw(fx)
    for frame in range(2):
        glow(d, (8 + 16 * frame, 8), 7, (255, 120 + 60 * frame, 60, 255))
        d.ellipse([5 + 16 * frame, 5, 11 + 16 * frame, 11], fill=(255, 255, 220, 255))
        d.polygon([(38 + 12 * frame, 0), (44 + 12 * frame, 6), (38 + 12 * frame, 12), (32 + 12 * frame, 6)],
                  fill=(190, 140 + 60 * frame, 255, 255), outline=(255, 255, 255, 255))
        glow(d, (80 + 32 * frame, 16), 14, (255, 40, 40, 255))
        d.ellipse([72 + 32 * frame, 10, 88 + 32 * frame, 22], fill=(20, 0, 0, 255))
        d.ellipse([76 + 32 * frame, 14, 84 + 32 * frame, 18], fill=(255, 220, 0, 255))
    # The streaks: speed lines across the 400 px the last battle spreads
    # them over (x 100 to 500), each a few thin lines at their own places.
    state = 11
    for top, h, lines in ((272, 48, 6), (320, 64, 5), (384, 40, 7)):
        for _ in range(lines):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            x, w = state % 396, 1 + (state >> 12) % 3
            for y in range(h):
                a = int(200 * (1 - abs(y - h / 2) / (h / 2)))
                d.line([(x, top + y), (x + w - 1, top + y)], fill=(200, 230, 255, a))
    # The words: WARNING, CONTINUE +1, and the last battle's two defeat lines.
    for y, text, size, colour in ((64, "WARNING", 28, (255, 70, 60)), (96, "CONTINUE +1", 18, (120, 255, 140)),
                                  (120, "YOU FELL", 20, (255, 110, 110)), (144, "RISE AGAIN?", 20, (255, 255, 255))):
        face = font(size)
        width = d.textlength(text, font=face)
        x = (256 - width) / 2 if y != 96 else (192 - width) / 2
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            d.text((x + dx, y + dy), text, font=face, fill=(0, 0, 0, 255))
        d.text((x, y), text, font=face, fill=colour + (255,))
    if True:
        d.rectangle([0, 64, 255, 65], fill=(255, 70, 60, 255))
        d.rectangle([0, 94, 255, 95], fill=(255, 70, 60, 255))
    for k in range(4):
        cx, cy = 48 + 96 * k, 224
        glow(d, (cx, cy), 20 + 8 * k, (255, 200 - 40 * k, 80, 255 - 50 * k))
        d.ellipse([cx - 12 - 10 * k, cy - 12 - 10 * k, cx + 12 + 10 * k, cy + 12 + 10 * k], outline=(255, 255, 220, 230 - 50 * k), width=3)
    fx.save(os.path.join(IMAGE_DIR, "Effects.png"))


def write_gauge(name, bar, frame_colour, rows):
    """The gauge picture: the bar in rows 0-7 (rows 0-1 left clear, so the
    bar drawn 2 px higher sits inside the frame), the frame strip in rows
    8-15 and, down to row 28, the strip under the last gauge."""
    g = Image.new("RGBA", (400, 29), (0, 0, 0, 0))
    d = ImageDraw.Draw(g)
    for x in range(400):
        t = x / 399
        colour = tuple(int(a + (b - a) * t) for a, b in zip(bar[0], bar[1]))
        d.line([(x, 2), (x, 7)], fill=colour + (255,))
    d.line([(0, 3), (399, 3)], fill=(255, 255, 255, 120))
    d.rectangle([0, 8, 399, 15], fill=(40, 10, 20, 220), outline=frame_colour + (255,))
    d.rectangle([0, 16, 399, 16 + rows], fill=(10, 10, 20, 140))
    d.line([(0, 16 + rows), (399, 16 + rows)], fill=frame_colour + (160,))
    d.text((4, 16), "TIME", font=font(11), fill=frame_colour + (255,))
    g.save(os.path.join(IMAGE_DIR, name + ".png"))


def write_labels():
    names = ["SENTINEL", "GALE RAY", "EYE OF THE DEEP", "HEART OF NIGHT"]
    for k, text in enumerate(names):
        label = Image.new("RGBA", (160, 12), (0, 0, 0, 0))
        d = ImageDraw.Draw(label)
        d.text((1, 1), text, font=font(11), fill=(0, 0, 0, 255))
        d.text((0, 0), text, font=font(11), fill=(255, 230, 150, 255))
        label.save(os.path.join(IMAGE_DIR, "Label%d.png" % k))


def write_backgrounds():
    # The arenas scroll at half speed over a 960 px picture.
    for name, top, bottom, accent in (("Arena0", (40, 8, 16), (110, 30, 20), (255, 120, 60)),
                                      ("Arena1", (6, 16, 40), (30, 70, 110), (140, 220, 255))):
        bg = Image.new("RGB", (480, 960))
        d = ImageDraw.Draw(bg)
        for y in range(960):
            t = y / 959
            d.line([(0, y), (480, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
        for k in range(9):
            x = 30 + 52 * k
            d.rectangle([x, 300 + 37 * (k % 3), x + 18, 960], fill=tuple(int(c * 0.45) for c in bottom))
            d.line([(x + 9, 310 + 37 * (k % 3)), (x + 9, 960)], fill=tuple(int(c * 0.5) for c in accent), width=1)
        state = 7
        for _ in range(160):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            x, y = state % 480, (state >> 9) % 700
            d.point((x, y), fill=accent)
        bg.save(os.path.join(IMAGE_DIR, name + ".png"))
    fall = Image.new("RGB", (480, 480))
    d = ImageDraw.Draw(fall)
    for y in range(480):
        t = y / 479
        d.line([(0, y), (480, y)], fill=(int(4 + 20 * t), int(2 + 6 * t), int(20 + 40 * t)))
    for r in range(230, 20, -14):
        d.ellipse([240 - r, 560 - r, 240 + r, 560 + r], outline=(40 + r // 6, 20, 80 + r // 4))
    fall.save(os.path.join(IMAGE_DIR, "Fall.png"))


def write_wave(name, samples):
    with wave.open(os.path.join(SOUND_DIR, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s)))) for s in samples))


def note(freq, seconds, volume, shape="square"):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        env = min(1.0, i / (RATE * 0.005)) * max(0.0, 1 - i / n) ** 0.5
        phase = (freq * i / RATE) % 1.0
        if shape == "square":
            v = 1.0 if phase < 0.5 else -1.0
        elif shape == "saw":
            v = 2 * phase - 1
        else:
            v = math.sin(2 * math.pi * phase)
        out.append(volume * env * v * 9000)
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def theme(bass_notes, lead_notes, beat, intro_beats):
    """A minor-key loop: an intro of drums and bass, then the loop of bass
    and lead. Returns the samples and the frame where the loop starts."""
    def drum(i):
        hit = note(60 + 40 * (i % 2), beat * 0.5, 0.7, "sine")
        return [v * (1 - k / len(hit)) for k, v in enumerate(hit)]
    intro, loop_bass, loop_lead, drums = [], [], [], []
    for i in range(intro_beats):
        intro += mix(note(bass_notes[0] / 2, beat, 0.35, "saw"), drum(i))
    for i, f in enumerate(bass_notes):
        loop_bass += note(f / 2, beat, 0.3, "saw")
        drums += drum(i) + [0] * (len(note(1, beat, 0)) - len(drum(i)))
    for f, beats in lead_notes:
        loop_lead += note(f, beat * beats, 0.22, "square") if f else [0] * int(RATE * beat * beats)
    return intro + mix(loop_bass, loop_lead, drums), len(intro)


def write_sounds():
    beat = 0.18
    a, c, d, e, f, g = 220, 262, 294, 330, 349, 392
    bass = [a, a, a, a, f, f, f, f, g, g, g, g, e, e, e, e] * 2
    lead = [(e * 2, 2), (d * 2, 1), (c * 2, 1), (a * 2, 2), (0, 2), (f * 2, 2), (e * 2, 2), (d * 2, 4),
            (g * 2, 2), (f * 2, 1), (e * 2, 1), (d * 2, 2), (c * 2, 2), (e * 2, 3), (a, 1), (a * 2, 4)]
    samples, rewind = theme(bass, lead, beat, 8)
    write_wave("Battle", samples)
    last_bass = [d, d, d, d, a * 2 // 2, a, a, a, c, c, c, c, a, a, g, g] * 2
    last_lead = [(d * 2, 1), (f * 2, 1), (a * 2, 2), (g * 2, 1), (f * 2, 1), (e * 2, 2), (f * 2, 2), (d * 2, 2),
                 (c * 2, 2), (e * 2, 2), (g * 2, 2), (a * 2, 6), (d * 4, 2), (c * 4, 2), (a * 2, 4), (d * 2, 4)]
    last, last_rewind = theme(last_bass, last_lead, 0.15, 8)
    write_wave("LastBattle", last)
    for name, frame in (("Battle", rewind), ("LastBattle", last_rewind)):
        with open(os.path.join(SOUND_DIR, name + ".pack-args"), "w") as out:
            out.write("--rewind %d\n" % frame)
    write_wave("BossShot", [v * (1 - i / 1800) for i, v in enumerate(note(520, 0.08, 0.5, "saw"))])
    write_wave("Swoop", [note(900 - k * 40, 0.02, 0.4, "sine")[i] for k in range(15) for i in range(int(RATE * 0.02))])
    state, noise = 1, []
    for i in range(int(RATE * 0.9)):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        noise.append(((state >> 8) % 2000 - 1000) * 9 * (1 - i / (RATE * 0.9)) ** 2)
    write_wave("Blast", mix(noise, note(55, 0.9, 0.6, "sine")))
    siren = []
    for k in range(3):
        siren += note(440, 0.25, 0.45, "square") + note(330, 0.25, 0.45, "square")
    write_wave("Siren", siren)
    write_wave("Fall", note(200, 0.3, 0.5, "saw") + note(150, 0.3, 0.5, "saw") + note(100, 0.6, 0.5, "saw"))
    write_wave("Tick", note(1500, 0.05, 0.5, "sine"))


def write_maps():
    """Ten lines: line 1 a ceiling (map chip 2 stops the player rising;
    line 0 stays clear under the gauges), line 9 the floor, a ledge on each
    side of line 6."""
    chip_ceiling, chip_floor = 2, 1
    for name in ("Arena0", "Arena1"):
        cells = [[0] * 10 for _ in range(10)]
        cells[1] = [chip_ceiling] * 10
        cells[9] = [chip_floor] * 10
        for column in (0, 9):
            cells[6][column] = chip_floor
        with open(os.path.join(MAP_DIR, name + ".map"), "wb") as out:
            out.write(struct.pack("<I", 10) + b"".join(struct.pack("<10I", *row) for row in cells))


if __name__ == "__main__":
    for directory in (IMAGE_DIR, SOUND_DIR, MAP_DIR):
        os.makedirs(directory, exist_ok=True)
    write_sheets()
    write_gauge("Gauge", ((255, 60, 40), (255, 220, 80)), (255, 200, 120), 12)
    write_gauge("GaugeLast", ((180, 60, 255), (255, 120, 200)), (220, 180, 255), 12)
    write_labels()
    write_backgrounds()
    write_sounds()
    write_maps()
