#!/usr/bin/env bash
# route.sh WORK_DIR DATA_DIR INPUT SAVE EXPECTED PROGRAM [OTHER_PROGRAM]
# Plays a whole route of the sample game from the title with a recorded
# input (one frame per 8-byte record) on a fresh copy of the data folder,
# started with the save data SAVE (hexadecimal bytes, or "-" for none), and
# checks: the run ends with status 0; its scene log, frames left out, is
# exactly the file EXPECTED ("created 9000", ... one event a line); a state
# digest is written for every frame up to the last scene event. With OTHER_PROGRAM (another
# build of the game) the same run gives the same scene log and state
# digests, frame for frame.
set -u
work=$1 data=$2 input=$3 save=$4 expected=$5
shift 5
mkdir -p "$work"
fail() { echo "$*"; exit 1; }
frames=$(( $(stat -c %s "$input") / 8 ))
play() {  # play NAME PROGRAM
  local name=$1 program=$2 copy=$work/$1.data
  rm -rf "$copy"
  cp -r "$data" "$copy"
  rm -f "$copy"/DataE/*.dat
  if [[ $save != - ]]; then
    printf '%s' "$save" | sed 's/../\\x&/g' | xargs -0 printf > "$copy/DataE/SaveData.dat"
  fi
  "$program" --data "$copy" --headless --fast --frames "$frames" --input "$input" \
    --scene-log "$work/$name.scenes" --state-hash "$work/$name.hash" > "$work/$name.out" 2>&1
  local status=$?
  [[ $status -eq 0 ]] || fail "$name: exit status $status: $(cat "$work/$name.out")"
  rm -rf "$copy"
}

play first "$1"
cut -d' ' -f2- "$work/first.scenes" > "$work/first.sequence"
diff -u "$expected" "$work/first.sequence" || fail "the scene sequence differs from $expected"
last=$(tail -n 1 "$work/first.scenes" | cut -d' ' -f1)
digests=$(wc -l < "$work/first.hash")
[[ $digests -ge $last ]] || fail "$digests state digests for a run that reached frame $last"
if [[ $# -ge 2 ]]; then
  play other "$2"
  cmp -s "$work/first.scenes" "$work/other.scenes" || fail "the other build's scene log differs"
  cmp -s "$work/first.hash" "$work/other.hash" || fail "the other build's state digests differ: $(cmp "$work/first.hash" "$work/other.hash")"
fi
echo "route played as expected"
