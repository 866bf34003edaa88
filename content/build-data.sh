#!/usr/bin/env bash
# build-data.sh SOURCE_DIR DATA_DIR HALVO_PACK
# Turns the sample game's sources into game data: text files (UTF-8, LF)
# become Shift_JIS (code page 932) with CR LF line ends; PNG pictures become
# image files (.qvi) and WAV sounds sound files (.tuv) through halvo-pack
# (with the options of a NAME.pack-args file beside the sound, if any);
# other files are copied as they are. Files the game writes (save data, key
# file) are kept. The generators that draw the pictures are not data.
#
# Only outputs that are missing or older than their source, halvo-pack or
# this script are made again, and the encodes run side by side
# (HALVO_DATA_JOBS at once, default: one per processor). Each output is
# written under a temporary name and renamed when complete, so a failed or
# interrupted run never leaves a file that looks up to date.
set -euo pipefail
src=$1
dst=$2
pack=$(realpath "$3")
script=$(realpath "$0")
jobs_max=${HALVO_DATA_JOBS:-$(nproc)}
mkdir -p "$dst"
cd "$src"
find . -type d ! -path './generators' ! -path './generators/*' -print0 | (cd "$dst" && xargs -0 mkdir -p)

# A job that fails leaves this mark; the run then ends with status 1.
failure_mark="$dst/.failed"
rm -f "$failure_mark"
# Runs the command in the background once fewer than jobs_max are running
# (every wait -n takes back exactly one).
running=0
start() {
  if ((running >= jobs_max)); then
    wait -n || true
    running=$((running - 1))
  fi
  "$@" &
  running=$((running + 1))
}
# Makes OUT with the command (which writes to OUT.tmp) unless OUT is newer
# than SOURCE, halvo-pack and this script.
make_output() {
  local source=$1 out=$2
  shift 2
  if [[ -e $out && ! $source -nt $out && ! $pack -nt $out && ! $script -nt $out ]]; then
    return 0
  fi
  start run_into "$out" "$@"
}
# Runs the command, then renames OUT.tmp to OUT; on failure nothing is left.
run_into() {
  local out=$1
  shift
  if "$@" >/dev/null; then
    mv "$out.tmp" "$out"
  else
    echo "build-data.sh: failed to make $out" >&2
    rm -f "$out.tmp"
    touch "$failure_mark"
  fi
}
text_to_data() { sed 's/$/\r/' "$1" | iconv -f UTF-8 -t CP932 > "$2"; }

while read -r f; do
  case "$f" in
    *.txt) make_output "$f" "$dst/$f" text_to_data "$f" "$dst/$f.tmp" ;;
    *.png) make_output "$f" "$dst/${f%.png}.qvi" "$pack" image encode "$f" "$dst/${f%.png}.qvi.tmp" ;;
    *.wav)
      # A NAME.pack-args file beside a sound holds more encoder options (a
      # music's rewind point); the sound is made again when either changes.
      extra=()
      newest=$f
      if [[ -f ${f%.wav}.pack-args ]]; then
        read -ra extra < "${f%.wav}.pack-args"
        [[ ${f%.wav}.pack-args -nt $f ]] && newest=${f%.wav}.pack-args
      fi
      make_output "$newest" "$dst/${f%.wav}.tuv" "$pack" sound encode "$f" "$dst/${f%.wav}.tuv.tmp" \
        "${extra[@]}" ;;
    *.pack-args) ;;
    *) make_output "$f" "$dst/$f" cp "$f" "$dst/$f.tmp" ;;
  esac
done < <(find . -type f ! -name 'build-data.sh' ! -name 'CMakeLists.txt' ! -name 'README' \
             ! -path './generators/*')
wait
if [[ -e $failure_mark ]]; then
  rm -f "$failure_mark"
  exit 1
fi
