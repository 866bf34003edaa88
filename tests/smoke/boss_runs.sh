#!/usr/bin/env bash
# boss_runs.sh HALVO DATA_DIR INPUT_DIR WORK_DIR [RELEASE_HALVO]
# Plays each sample boss fight headless from its recorded input (boss_N.input)
# and checks: it is beaten and the fight's next scene follows; a second run
# (by the release program when one is given, so the optimiser is checked
# too) gives the same non-empty state digests.
set -u
halvo=$1 data=$2 inputs=$3 work=$4 second=${5:-$1}
mkdir -p "$work"
fail() { echo "$*"; exit 1; }
run() {  # run PROGRAM NAME SCENE INPUT
  local program=$1 name=$2 scene=$3 input=$4
  local frames=$(( $(stat -c %s "$input") / 8 ))
  "$program" --data "$data" --headless --fast --scene "$scene" --frames "$frames" --input "$input" \
    --state-hash "$work/$name.hash" --scene-log "$work/$name.scenes" > "$work/$name.out" 2>&1
}
for fight in 1201:1002 2201:2002 3201:0; do
  scene=${fight%:*} next=${fight#*:}
  input=$inputs/boss_$scene.input
  run "$halvo" "$scene.first" "$scene" "$input" || fail "$scene: the run failed: $(cat "$work/$scene.first.out")"
  grep -q " ended $scene$" "$work/$scene.first.scenes" || fail "$scene: not beaten: $(cat "$work/$scene.first.scenes")"
  grep -q " created $next$" "$work/$scene.first.scenes" ||
    fail "$scene: its next scene $next did not follow: $(cat "$work/$scene.first.scenes")"
  [[ -s $work/$scene.first.hash ]] || fail "$scene: no state digests written"
  run "$second" "$scene.second" "$scene" "$input" || fail "$scene: the second run failed"
  cmp -s "$work/$scene.first.hash" "$work/$scene.second.hash" || fail "$scene: two runs of the same input differ"
done
echo "the sample bosses are beaten, and the same way every time"
