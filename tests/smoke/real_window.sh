#!/usr/bin/env bash
# real_window.sh PROGRAM DATA WORK_DIR
# The game in a real window under Xvfb: with --scale 2 the window is
# 1280x960 and shows the frame buffer enlarged twice, pixel for pixel
# (integer scaling); F12 writes a PNG into the screenshots folder equal to
# --screenshot of the same frame; a settings file with a bad line gives a
# message naming file, line and key, and the game starts all the same.
# Exit 77 (skipped) with the reason when Xvfb, xdotool, xwd or Python's
# imaging library is missing.
set -u
program=$1 data=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

# Debian's python3-pil belongs to Debian's python3, which another python3
# earlier on the PATH may hide.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import PIL' 2>/dev/null; then python=$candidate; break; fi
done

if [[ -z ${HALVO_IN_XVFB:-} ]]; then
  for tool in xvfb-run xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  [[ -n $python ]] || { echo "skipped: python3-pil is not installed"; exit 77; }
  HALVO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi

rm -rf "$work"
mkdir -p "$work/config/halvo" "$work/share"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share SDL_AUDIODRIVER=dummy
settings=$XDG_CONFIG_HOME/halvo/settings.ini
printf '[window]\nscaling = integer\nvsync = off\n[audio]\nvolume = loud\n' > "$settings"

fail() {
  echo "FAILED: $*"
  [[ -n ${pid:-} ]] && kill -TERM "$pid" 2>/dev/null
  cat "$work/run.out" 2>/dev/null
  exit 1
}

"$program" --data "$data" --windowed --scale 2 --fast --state-hash "$work/hashes.txt" \
  > "$work/run.out" 2>&1 &
pid=$!

frames() { [[ -f $work/hashes.txt ]] && wc -l < "$work/hashes.txt" || echo 0; }
wait_frames() {
  for _ in $(seq 1 1200); do
    (($(frames) >= $1)) && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended early"
    sleep 0.05
  done
  fail "the game did not reach frame $1"
}

wait_frames 110  # the title stands still from frame 100 to 1200
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
[[ -n $window ]] || fail "no window"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ $geometry == 1280x960 ]] || fail "window is $geometry, not 1280x960"

grep -q "$settings:5: key audio.volume: " "$work/run.out" ||
  fail "no message naming the settings file, line 4 and its key"

# --fast: one logical frame per pass, as in the headless run (a pass that
# advances two draws the title's score labels twice: their requests pile
# up until drawn). The title stands still, so the window read just before
# F12 (the shot's note is not on it yet) shows the shot's picture; a try
# that still straddles a change is tried again.
shots=$XDG_DATA_HOME/halvo/screenshots
# Focus once: a change of focus is work for the window thread, which makes
# the next pass late and advance several frames.
xdotool windowfocus --sync "$window" || fail "xdotool could not focus the window"
sleep 1
matched=
for attempt in 1 2 3; do
  before=$(compgen -G "$shots/halvo-*.png" | wc -l)
  xwd -id "$window" -silent > "$work/window.xwd" || fail "xwd could not read the window"
  xdotool key F12 || fail "xdotool could not press F12"
  for _ in $(seq 1 200); do
    (($(compgen -G "$shots/halvo-*.png" | wc -l) > before)) && break
    sleep 0.05
  done
  shot=$(ls -t "$shots"/halvo-*.png 2>/dev/null | head -n 1)
  [[ -n $shot ]] || fail "F12 wrote no screenshot into $shots"
  grep -q "screenshot saved to $shot" "$work/run.out" || fail "no word of the screenshot"
  name=${shot##*/}
  frame=$((10#$(sed -n 's/.*-f\([0-9]*\)\.png$/\1/p' <<< "$name")))
  if "$python" "$here/xwd_equals_png.py" "$work/window.xwd" "$shot" 2 > "$work/compare.out"; then
    "$program" --data "$data" --headless --fast --frames $((frame + 1)) \
      --screenshot "$frame:$work/headless.png" > "$work/headless.out" 2>&1 ||
      fail "the headless run failed: $(cat "$work/headless.out")"
    if cmp -s "$shot" "$work/headless.png"; then matched=$name; break; fi
    echo "try $attempt: $name differs from --screenshot of frame $frame"
  else
    echo "try $attempt: $(cat "$work/compare.out")"
  fi
done
[[ -n $matched ]] || fail "no try showed the shot enlarged twice and equal to --screenshot"

kill -TERM "$pid"
wait "$pid"
status=$?
((status == 0)) || fail "the game ended with status $status after SIGTERM"

echo "window 1280x960 shows the frame buffer twice; $matched equals its frame's --screenshot"
