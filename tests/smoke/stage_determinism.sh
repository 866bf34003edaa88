#!/usr/bin/env bash
# stage_determinism.sh HALVO DATA_DIR INPUT WORK_DIR
# Plays the sample stage 1101 headless from a recorded input and checks:
# the shipped input clears the stage; two runs give the same non-empty
# state digests; --record writes 8 bytes per frame and replaying that file
# gives the same digests; a changed input gives different digests.
set -u
halvo=$1 data=$2 input=$3 work=$4
frames=2500
mkdir -p "$work"
fail() { echo "$*"; exit 1; }
run() {  # run NAME INPUT [more options]
  local name=$1 in=$2
  shift 2
  "$halvo" --data "$data" --headless --fast --scene 1101 --frames $frames --input "$in" \
    --state-hash "$work/$name.hash" --scene-log "$work/$name.scenes" "$@" > "$work/$name.out" 2>&1
}

run first "$input" --record "$work/recorded.input" || fail "first run failed: $(cat "$work/first.out")"
run second "$input" || fail "second run failed"
[[ -s $work/first.hash ]] || fail "no state digests written"
cmp -s "$work/first.hash" "$work/second.hash" || fail "two runs of the same input differ"
grep -q " ended 1101$" "$work/first.scenes" || fail "the stage was not cleared: $(cat "$work/first.scenes")"
grep -Eq " (created|missing) 1201$" "$work/first.scenes" || fail "the stage did not go on to its boss stage: $(cat "$work/first.scenes")"

records=$(( $(stat -c %s "$work/recorded.input") / 8 ))
hashes=$(wc -l < "$work/first.hash")
[[ $records -eq $hashes ]] || fail "--record wrote $records records for $hashes frames"
run replayed "$work/recorded.input" || fail "replaying the recording failed"
cmp -s "$work/first.hash" "$work/replayed.hash" || fail "replaying the recording differs"

# The same run with the shot one frame later.
python3 "$(dirname "$0")/make_stage_input.py" "$work/changed.input" $frames 451
run changed "$work/changed.input" || fail "the changed run failed"
cmp -s "$work/first.hash" "$work/changed.hash" && fail "a changed input left the digests unchanged"
echo "stage runs are reproducible"
