#!/usr/bin/python3
"""Draws the pictures of the sample game's story scenes and of the
instructions event: the story backgrounds of both routes' two chapters, the
finale's two pictures, the message window and the eight instruction pages. Written beside the other content sources; the content
build turns them into game files. Run again after changing a picture here.
"""
import os

from PIL import Image, ImageDraw

from screens import CONTENT, centred, font, gradient, stars

STORY_DIR = os.path.join(CONTENT, "Image", "Story")
LECTURE_DIR = os.path.join(CONTENT, "Image", "Lecture")
WINDOW = (600, 110)
WINDOW_COLOUR = (16, 24, 64, 228)
BORDER = (170, 190, 255, 255)


def skyline(picture, colour, seed):
    draw = ImageDraw.Draw(picture)
    x, state = 0, seed
    while x < picture.width:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        width = 30 + state % 50
        height = 60 + (state >> 8) % 140
        draw.rectangle([x, picture.height - height, x + width, picture.height], fill=colour)
        x += width + 4


def mountains(picture, colour):
    draw = ImageDraw.Draw(picture)
    points = [(0, 480), (0, 360), (120, 250), (230, 340), (360, 200), (500, 330), (640, 260),
              (640, 480)]
    draw.polygon(points, fill=colour)


def tower(picture, colour):
    draw = ImageDraw.Draw(picture)
    draw.rectangle([0, 400, 640, 480], fill=colour)
    draw.polygon([(280, 400), (300, 120), (340, 120), (360, 400)], fill=colour)
    draw.rectangle([290, 100, 350, 124], fill=colour)
    for y in range(160, 380, 44):
        draw.rectangle([314, y, 326, y + 16], fill=(255, 210, 120))


def moon(picture, centre, radius, colour):
    draw = ImageDraw.Draw(picture)
    x, y = centre
    draw.ellipse([x - radius, y - radius, x + radius, y + radius], fill=colour)


# (top colour, bottom colour, star seed, stars, scenery, caption) of each story picture.
STORY_PICTURES = {
    "Route0": ((8, 10, 40), (220, 120, 60), 7, 120, lambda p: skyline(p, (20, 16, 30), 11),
               "第一章　旅立ちの朝"),
    "Route1": ((10, 40, 50), (120, 200, 170), 3, 60, lambda p: mountains(p, (16, 40, 36)),
               "第一章　もうひとつの道"),
    "Route0Chapter2": ((30, 20, 60), (240, 150, 90), 13, 90, lambda p: tower(p, (24, 18, 36)),
                       "第二章　塔の上で"),
    "Route1Chapter2": ((20, 50, 80), (200, 220, 190), 5, 40, lambda p: mountains(p, (30, 60, 50)),
                       "第二章　風の峠"),
    "Finale": ((4, 6, 24), (60, 40, 110), 17, 200,
               lambda p: (moon(p, (500, 130), 46, (250, 240, 200)), skyline(p, (12, 10, 24), 29)),
               "終章　ふたつの道"),
    "LastBattle": ((40, 0, 10), (200, 40, 30), 19, 30, lambda p: tower(p, (20, 6, 10)),
                   "最後の戦いへ"),
}


def story_background(name):
    top, bottom, seed, count, scenery, caption = STORY_PICTURES[name]
    picture = gradient((640, 480), top, bottom)
    stars(picture, seed, count)
    scenery(picture)
    draw = ImageDraw.Draw(picture)
    centred(draw, 60, caption, 36, (255, 255, 255), outline=(0, 0, 0))
    return picture


def message_window(picture, box):
    draw = ImageDraw.Draw(picture)
    draw.rounded_rectangle(box, radius=8, fill=WINDOW_COLOUR, outline=BORDER, width=2)


def window_picture():
    picture = Image.new("RGBA", WINDOW, (0, 0, 0, 0))
    message_window(picture, [0, 0, WINDOW[0] - 1, WINDOW[1] - 1])
    return picture


def key(draw, x, y, label, width=56):
    draw.rounded_rectangle([x, y, x + width, y + 56], radius=8, fill=(235, 235, 240),
                           outline=(90, 90, 110), width=3)
    face = font(28)
    text_width = draw.textlength(label, font=face)
    draw.text((x + (width - text_width) / 2, y + 12), label, font=face, fill=(20, 20, 40))


def arrow(draw, start, end, colour=(255, 220, 90)):
    draw.line([start, end], fill=colour, width=6)
    (x0, y0), (x1, y1) = start, end
    dx, dy = x1 - x0, y1 - y0
    length = max(1.0, (dx * dx + dy * dy) ** 0.5)
    ux, uy = dx / length, dy / length
    left = (x1 - 18 * ux + 10 * uy, y1 - 18 * uy - 10 * ux)
    right = (x1 - 18 * ux - 10 * uy, y1 - 18 * uy + 10 * ux)
    draw.polygon([end, left, right], fill=colour)


def page(number, heading, drawing):
    picture = gradient((640, 480), (20, 30, 70), (60, 20, 60)).convert("RGBA")
    draw = ImageDraw.Draw(picture)
    draw.text((24, 18), f"遊び方 {number + 1}/8", font=font(20), fill=(180, 190, 230))
    centred(draw, 50, heading, 34, (255, 255, 255), outline=(0, 0, 40))
    drawing(draw)
    message_window(picture, [20, 360, 620, 470])
    return picture


def draw_move(draw):
    key(draw, 292, 150, "↑")
    for i, label in enumerate(("←", "↓", "→")):
        key(draw, 228 + i * 64, 214, label)


def draw_shot(draw):
    key(draw, 140, 180, "X")
    draw.ellipse([380, 190, 420, 230], fill=(120, 200, 255))
    arrow(draw, (400, 185), (400, 110))
    arrow(draw, (400, 240), (400, 310), (255, 140, 120))


def draw_strike(draw):
    key(draw, 140, 180, "Z")
    draw.arc([330, 130, 510, 310], start=200, end=340, fill=(255, 255, 180), width=10)


def draw_charge(draw):
    key(draw, 170, 180, "Z")
    key(draw, 250, 180, "X")
    draw.rectangle([360, 200, 560, 236], outline=(255, 255, 255), width=3)
    draw.rectangle([364, 204, 500, 232], fill=(255, 170, 60))


def draw_weapons(draw):
    key(draw, 200, 180, "C")
    key(draw, 384, 180, "V")
    arrow(draw, (270, 208), (370, 208))


def draw_pause(draw):
    key(draw, 270, 180, "Esc", width=100)


def draw_gauge(draw):
    for i, fill in enumerate(((90, 220, 120), (255, 200, 80), (240, 90, 90))):
        draw.rectangle([180, 150 + i * 50, 180 + 280 - i * 70, 180 + i * 50], fill=fill)


def draw_goal(draw):
    draw.rectangle([280, 120, 360, 330], outline=(255, 255, 255), width=3)
    arrow(draw, (320, 310), (320, 140))
    centred(draw, 96, "GOAL", 22, (255, 230, 120))


PAGES = [
    ("移動は矢印キー", draw_move),
    ("X キーで撃つ", draw_shot),
    ("Z キーで斬る", draw_strike),
    ("Z と X で溜め撃ち", draw_charge),
    ("C と V で武器を替える", draw_weapons),
    ("Esc で一時停止", draw_pause),
    ("ゲージとレベル", draw_gauge),
    ("上へ進め", draw_goal),
]


def main():
    os.makedirs(STORY_DIR, exist_ok=True)
    os.makedirs(LECTURE_DIR, exist_ok=True)
    for name in STORY_PICTURES:
        story_background(name).save(os.path.join(STORY_DIR, f"{name}.png"))
    window_picture().save(os.path.join(STORY_DIR, "Window.png"))
    for number, (heading, drawing) in enumerate(PAGES):
        page(number, heading, drawing).save(os.path.join(LECTURE_DIR, f"Page{number}.png"))


if __name__ == "__main__":
    main()
