#!/usr/bin/env bash
# golden_screens.sh WORK_DIR GOLDEN_DIR NAME "FRAME..." PROGRAM [ARGS...]
# Runs the program with a screenshot of each FRAME and compares each, byte
# for byte, with GOLDEN_DIR/NAME-FRAME.png, a picture looked at once and
# found right. HALVO_UPDATE_GOLDEN=1 writes the pictures anew instead.
# Text is drawn with the system's Japanese gothic face, which setup-deps
# installs (IPAGothic); on a machine where another face stands in the
# pictures cannot match, and the test is skipped (exit status 77).
set -u
work=$1 golden=$2 name=$3 frames=$4
shift 4
mkdir -p "$work"
args=("$@")
for frame in $frames; do
  rm -f "$work/$name-$frame.png"
  args+=(--screenshot "$frame:$work/$name-$frame.png")
done
"${args[@]}" > "$work/run.out" 2>&1
status=$?
[[ $status -eq 0 ]] || { cat "$work/run.out"; echo "exit status $status, expected 0"; exit 1; }
if grep -q 'stands in for it' "$work/run.out" && ! grep -q '"IPAGothic" stands in' "$work/run.out"; then
  cat "$work/run.out"
  echo "another face than IPAGothic draws the text here: the pictures cannot match"
  exit 77
fi
failed=0
for frame in $frames; do
  got=$work/$name-$frame.png
  want=$golden/$name-$frame.png
  if [[ ${HALVO_UPDATE_GOLDEN:-0} == 1 ]]; then
    cp "$got" "$want"
    echo "wrote $want"
  elif ! cmp -s "$got" "$want"; then
    echo "frame $frame differs from $want (the run's picture: $got)"
    failed=1
  fi
done
exit $failed
