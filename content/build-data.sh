#!/usr/bin/env bash
# build-data.sh SOURCE_DIR DATA_DIR HALVO_PACK
# Turns the sample game's sources into game data: text files (UTF-8, LF)
# become Shift_JIS (code page 932) with CR LF line ends; PNG pictures become
# image files (.qvi) and WAV sounds sound files (.tuv) through halvo-pack
# (with the options of a NAME.pack-args file beside the sound, if any);
# other files are copied as they are. Files the game writes (save data, key
# file) are kept. The generators that draw the pictures are not data.
set -euo pipefail
src=$1
dst=$2
pack=$3
mkdir -p "$dst"
cd "$src"
find . -type f ! -name 'build-data.sh' ! -name 'CMakeLists.txt' ! -name 'README' \
    ! -name '*.pack-args' ! -path './generators/*' | while read -r f; do
  mkdir -p "$dst/$(dirname "$f")"
  case "$f" in
    *.txt) sed 's/$/\r/' "$f" | iconv -f UTF-8 -t CP932 > "$dst/$f.tmp" && mv "$dst/$f.tmp" "$dst/$f" ;;
    *.png) "$pack" image encode "$f" "$dst/${f%.png}.qvi" >/dev/null ;;
    *.wav)
      # A NAME.pack-args file beside a sound holds more encoder options (a
      # music's rewind point).
      extra=()
      if [[ -f ${f%.wav}.pack-args ]]; then read -ra extra < "${f%.wav}.pack-args"; fi
      "$pack" sound encode "$f" "$dst/${f%.wav}.tuv" "${extra[@]}" >/dev/null ;;
    *) cp "$f" "$dst/$f" ;;
  esac
done
find . -type d ! -path './generators' ! -path './generators/*' | while read -r d; do mkdir -p "$dst/$d"; done
