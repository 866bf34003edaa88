#!/usr/bin/env bash
# Writes the seed corpora of the front-door fuzzers:
#   fuzz/make_front_door_seeds.sh HALVO_PACK
# Pictures and sounds are coded by halvo-pack (HALVO_PACK, e.g.
# build/test/tools/halvo-pack) from small pictures and sounds made here
# (python3); text files come from the sample data and the test data.
# Seeds already in the corpora (found crashes among them) are kept.
set -euo pipefail
pack=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
corpus=$here/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"/{image_file,music_file,command_file,image_definition,sound_definition,sprite,motion,object_types,save_data,user_keys}

# A 24 x 20 RGBA gradient with a transparent corner, and a short stereo
# sound (a rising tone) at 22 050 Hz.
python3 - "$work" <<'PY'
import math, struct, sys, zlib
out = sys.argv[1]
w, h = 24, 20
rows = b"".join(b"\0" + bytes(v for x in range(w) for v in
        (x // 4 * 40, y // 4 * 50, 90, 0 if x < 4 and y < 4 else 255)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(out + "/picture.png", "wb").write(png)
rate, frames = 22050, 3000
pcm = b"".join(struct.pack("<hh", int(8000 * math.sin(i * (0.05 + i * 1e-5))),
                           int(6000 * math.sin(i * 0.031))) for i in range(frames))
wav = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVEfmt " + struct.pack(
    "<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(pcm)) + pcm
open(out + "/sound.wav", "wb").write(wav)
PY

image() { "$pack" image encode "$work/picture.png" "$corpus/image_file/$1" "${@:2}" >/dev/null; }
image lossless_gamma --arch gamma --codec-version 1
image lossless_huffman_table --arch huffman --table --tag "title=seed" --copyright "seed"
image lossless_arith_bottom_up --arch arith --bottom-up
image lossless_grey --grey --block-degree 3
image lossless_palette --palette
image dct_444 --codec dct --quality 80 --subsample 444
image dct_420_grey --codec dct --quality 30 --grey
image lapped_filter --codec lapped --quality 60 --filter
cp "$root/tests/data/loading/Image/"*.qvi "$corpus/image_file/"

sound() { "$pack" sound encode "$work/sound.wav" "$corpus/music_file/$1" "${@:2}" >/dev/null; }
sound lossless --codec lossless
sound lossless_chunks --codec lossless --chunk 512 --rate 11025
sound transform_rewind --codec transform --quality 40 --rewind 1000 --key-interval 2
sound transform_joint_arith --codec transform --joint-stereo --arch arith --subband-degree 9

# Text files: each definition seed holds both the list's statements and
# those of the file the list names, since the fuzzers give one input as both.
cp "$root/tests/data/loading/Image/DefineImage.txt" "$corpus/command_file/define_image"
cp "$root/tests/data/objects/pools/Motion/Events.txt" "$corpus/command_file/motion_events"
printf '#setvalue:1,0FFh,17o,101b,12t,-30;\r\n#radix:101,777,99,FF,ZZ;\r\n#tokens:a+=(b),"c";\r\n// note\r\n#setpath:Image\\a 01.bmp;#setmax:1000;#end:0;#setvalue:9' \
  > "$corpus/command_file/every_keyword"
printf '#setimagemax:4;\r\n#setimage:Image\\DefineImage.txt;\r\n#setimage:Image\\Missing.qvi;\r\n#setimage:Image\\Lossless.qvi;\r\n#setimage:Image\\Lapped.qvi;\r\n#loadimage:0;\r\n#loadimage:1;\r\n#loadimage:2;\r\n#loadimage:3;\r\n#loadimage:7;\r\n' \
  > "$corpus/image_definition/define_and_load"
printf '#setsoundmax:4;\r\n#setsound:Sound\\DefineSound.txt;\r\n#setsound:Sound\\Missing.tuv;\r\n#setsound:Sound\\Lossless.tuv;\r\n#setsound:Sound\\Transform.tuv;\r\n#loadsound:2,0;\r\n#loadsound:3,1;\r\n#loadsound:0,1;\r\n#loadsound:1,0;\r\n' \
  > "$corpus/sound_definition/define_and_load"
{ printf '#setspritemax:2;\r\n#setsprite:Sprite\\Pattern.txt;\r\n#setsprite:Sprite\\Pattern.txt;\r\n'
  cat "$root/tests/data/loading/Sprite/Ship.txt"
  printf '#rectenlarge:1,510;\r\n#recttrans:0,200;\r\n'; } > "$corpus/sprite/list_and_pattern"
for source in "$root"/tests/data/objects/pools/Motion/{Counter,Events,Shove}.txt; do
  { printf '#setmotionmax:1;\r\n#setmotion:Motion\\Motion.txt;\r\n'; cat "$source"; } \
    > "$corpus/motion/$(basename "$source" .txt | tr A-Z a-z)"
done
for types in "$root"/tests/data/objects/pools/Object/*.txt; do
  cp "$types" "$corpus/object_types/$(basename "$types" .txt | tr A-Z a-z)"
done
cp "$root/tests/data/loading/DataE/SaveData.dat" "$corpus/save_data/sample"
printf 'sd\001\000\020\047\000\000\000\000\000\000\000' > "$corpus/save_data/first_clear"
printf 'sd\001\000\020' > "$corpus/save_data/short"
printf 'ka\054\055\056\057\036\037\040\041\035\235\017\001\004\005\006\007\010\011\012\013\014\015\016\017' \
  > "$corpus/user_keys/defaults"
printf 'ka\054\055\056\057\036' > "$corpus/user_keys/short"
