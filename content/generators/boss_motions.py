#!/usr/bin/python3
"""Writes the bosses' motions (Motion/Boss), one file per phase.

A boss stage's player clings under the ceiling after its launch and cuts
downward; the boss waits below, fires up at it, then rises into its reach
and lingers before going down again. A phase motion checks the boss's life
at the top of every cycle and changes to the next phase's motion below a
threshold. The last battle's bosses keep their place on screen (registers
8 and 9) while the world streams past, and rain bullets straight down,
faster than the player falls. Run again after changing a pattern here; the
motions are committed.
"""
import os

from screens import CONTENT

MOTION_DIR = os.path.join(CONTENT, "Motion", "Boss")
HOME, REACH, BELOW = 568, 413, 800   # a boss stage's boss: waiting, in reach, before it comes
SENTINEL, RAY, EYE, EYE2, HEART, HEART2 = 6, 9, 12, 13, 14, 15


def wait(label, frames, register=10):
    return ["#setregister:%d,%d;" % (register, frames), "#flag:%d;" % label,
            "#addregister:%d,-1;" % register, "#stop:;", "#jumpcheckregup:%d,0,%d;" % (register, label)]


def move(label, speed, angle, frames):
    return ["#setvelocity:%d,%d;" % (speed, angle)] + wait(label, frames) + ["#setvelocity:0,0;"]


def aimed(count, step, speed, kind=0):
    half = (count - 1) // 2
    return ["#aimchara:;"] + ["#createeb:48,%d,%d,%d,%d;" % (k * step, kind, speed, k * step)
                              for k in range(-half, half + 1)] + ["#sound:60,0;"]


def ring(count, speed, kind, offset=0):
    out = ["#setangle:%d;" % offset]
    for k in range(count):
        a = k * 512 // count
        out.append("#createeb:40,%d,%d,%d,%d;" % (a, kind, speed, a))
    return out + ["#sound:60,0;"]


def rain(offsets, speed, kind):
    """Bullets falling straight down from points beside the boss."""
    out = ["#setangle:128;"]
    for dx in offsets:
        out.append("#createeb:%d,%d,%d,%d,0;" % (abs(dx), -128 if dx > 0 else 128, kind, speed))
    return out + ["#sound:60,0;"]


def phase_check(phases):
    return ["#getselfcurlife:11;"] + ["#changemotreglow:11,%d,%d;" % p for p in phases]


def rise_and_fall(speed, frames, linger_body):
    """Up into the player's reach, the lingering body, back down home."""
    return (["#sound:61,0;"] + move(5, speed, 384, frames) + ["#keepmapposition:300,%d;" % REACH] +
            linger_body + move(7, speed, 128, frames) + ["#keepmapposition:300,%d;" % HOME])


def intro(enter_frame):
    """Below the floor until enter_frame, then up to its home."""
    return (["#setvelocity:0,0;"] + wait(0, enter_frame, 8) + ["#sound:61,0;"] +
            move(15, 1024, 384, (BELOW - HOME) // 4) + ["#keepmapposition:300,%d;" % HOME])


def sentinel(phase):
    body = ["#flag:1;", "#keepmapposition:300,%d;" % HOME, "#channel:%d;" % phase]
    if phase == 0:
        body += phase_check([(800, SENTINEL + 2), (1600, SENTINEL + 1)])
        for k in range(3):
            body += aimed(1, 0, 700) + wait(2 + k, 20)
        body += rise_and_fall(1024, 38, wait(6, 60))
    elif phase == 1:
        body += phase_check([(800, SENTINEL + 2)])
        body += aimed(3, 24, 800) + move(2, 512, 0, 40)
        body += aimed(3, 24, 800) + move(3, 512, 256, 80)
        body += aimed(3, 24, 800) + move(4, 512, 0, 40)
        body += rise_and_fall(1536, 25, ring(8, 600, 1) + wait(6, 50))
    else:
        body += ring(12, 700, 0) + wait(2, 20) + aimed(5, 20, 900) + wait(3, 20)
        body += ring(12, 700, 0, 21) + wait(4, 20)
        body += rise_and_fall(2048, 19, ring(8, 650, 1) + wait(6, 25) + ring(8, 650, 1, 32) + wait(8, 25))
    return body + ["#jumptoflag:1;"]


def ray(phase):
    body = ["#flag:1;", "#keepmapposition:300,%d;" % HOME, "#channel:%d;" % phase]
    if phase == 0:
        body += phase_check([(300, RAY + 2), (600, RAY + 1)])
        body += aimed(3, 40, 650, 1) + move(2, 768, 0, 40)
        body += aimed(3, 40, 650, 1) + move(3, 768, 256, 80)
        body += aimed(3, 40, 650, 1) + move(4, 768, 0, 40)
        body += rise_and_fall(1024, 38, wait(6, 60))
    elif phase == 1:
        body += phase_check([(300, RAY + 2)])
        body += aimed(5, 16, 750, 1) + move(2, 1024, 0, 30)
        body += ring(10, 550, 0) + move(3, 1024, 256, 60)
        body += aimed(5, 16, 750, 1) + move(4, 1024, 0, 30)
        body += rise_and_fall(1536, 25, ring(10, 550, 1) + wait(6, 50))
    else:
        body += ring(16, 650, 1) + wait(2, 15) + aimed(7, 14, 850, 0) + wait(3, 15)
        body += ring(16, 650, 1, 16) + wait(4, 15)
        body += rise_and_fall(2048, 19, ring(10, 600, 0) + wait(6, 25) + ring(10, 600, 0, 25) + wait(8, 25))
    return body + ["#jumptoflag:1;"]


def screen_hold(label, frames):
    return ["#setregister:10,%d;" % frames, "#flag:%d;" % label, "#keepscrpositionur:8,9;",
            "#addregister:10,-1;", "#stop:;", "#jumpcheckregup:10,0,%d;" % label]


def screen_move(label, dx, dy, frames):
    return ["#setregister:10,%d;" % frames, "#flag:%d;" % label, "#addregister:8,%d;" % dx,
            "#addregister:9,%d;" % dy, "#keepscrpositionur:8,9;", "#addregister:10,-1;", "#stop:;",
            "#jumpcheckregup:10,0,%d;" % label]


FALL = 6400  # a bullet's speed: faster than the player falls, so it still comes down


def last(phase, next_phase=None):
    body = ["#flag:1;", "#setregister:8,320;", "#setregister:9,110;", "#channel:%d;" % (phase % 2)]
    if next_phase:
        body += phase_check([next_phase])
    volleys = ([[-70, 70]] * 3, [[-90, -30, 30, 90]] * 3, [[-120, -60, 0, 60, 120], [-100, -40, 40, 100]] * 2,
               [[-140, -70, 0, 70, 140], [-105, -35, 35, 105]] * 2)[phase]
    # Sideways step per frame, the dip toward the player (px per frame,
    # frames) and how long it lingers there.
    sway, dip, dip_frames, hold = ((2, 3, 25, 60), (3, 4, 19, 50), (2, 3, 25, 70), (4, 4, 19, 60))[phase]
    kind = phase % 2
    body += rain(volleys[0], FALL, kind) + screen_move(2, sway, 0, 40)
    body += rain(volleys[1], FALL, 1 - kind) + screen_move(3, -sway, 0, 80)
    body += rain(volleys[2], FALL, kind) + screen_move(4, sway, 0, 40)
    body += ["#sound:61,0;"] + screen_move(5, 0, dip, dip_frames) + screen_hold(6, hold)
    body += screen_move(7, 0, -dip, dip_frames)
    return body + ["#jumptoflag:1;"]


def write(name, comment, body):
    with open(os.path.join(MOTION_DIR, name + ".txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(["// " + comment, "#setcellmaxauto:;"] + body) + "\n")


if __name__ == "__main__":
    os.makedirs(MOTION_DIR, exist_ok=True)
    write("Sentinel1", "見張りの巨像（1201）第一段階：床の下で 640 フレーム待って現れる。下から狙い撃ちを三発、"
          "天井の自機の届くところまで昇って留まり、また降りる。ライフ 1600 未満で第二段階へ", intro(640) + sentinel(0))
    write("Sentinel2", "見張りの巨像 第二段階：左右に揺れながら三方向に撃ち、速く昇って八方へ針を撒く。"
          "ライフ 800 未満で第三段階へ", sentinel(1))
    write("Sentinel3", "見張りの巨像 第三段階（赤）：輪を二重に、狙い撃ちを五方向へ、さらに速く昇って針を二度撒く", sentinel(2))
    write("Ray1", "疾風のエイ（2201）第一段階：床の下で 700 フレーム待って現れる。左右に滑りながら三方向に針を撃ち、"
          "昇ってきて留まる。ライフ 600 未満で第二段階へ", intro(700) + ray(0))
    write("Ray2", "疾風のエイ 第二段階：狙い撃ちの扇と十方の輪を交互に、速く昇って針を撒く。ライフ 300 未満で第三段階へ", ray(1))
    write("Ray3", "疾風のエイ 第三段階（青白）：十六方の輪を二重に、七方向の狙い撃ち、さらに速く昇る", ray(2))
    write("LastEye1", "最後の戦い、一体目「深淵の眼」：画面の上に留まり、真下へ弾を降らせ、自機のそばまで降りてくる。"
          "ライフ 1300 未満で後半へ", last(0, (1300, EYE2)))
    write("LastEye2", "深淵の眼 後半：弾を四本ずつ、動きも速く", last(1))
    write("LastHeart1", "最後の戦い、二体目「夜の心臓」：倒れた一体目の場所に現れ、五本の雨と四本の雨を交互に。"
          "ライフ 1700 未満で後半へ", last(2, (1700, HEART2)))
    write("LastHeart2", "夜の心臓 後半：さらに密な雨", last(3))
