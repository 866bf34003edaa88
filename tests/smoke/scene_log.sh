#!/usr/bin/env bash
# scene_log.sh WORK_DIR EXPECTED INPUT PROGRAM [ARGS...]
# Runs the program with --scene-log (and, when INPUT is not empty, with
# --input made by make_stage_input.py from INPUT: "FRAMES PRESS...") and
# checks that the log holds the EXPECTED lines in this order, others may
# come between. EXPECTED is a ";"-separated list of "FRAME EVENT NUMBER" or
# "EVENT NUMBER" (any frame). The program must exit with status 0.
set -u
work=$1 expected=$2 input=$3
shift 3
mkdir -p "$work"
log=$work/scenes.log
rm -f "$log"
args=("$@" --scene-log "$log")
if [[ -n $input ]]; then
  # shellcheck disable=SC2086
  python3 "$(dirname "$0")/make_stage_input.py" "$work/run.input" $input
  args+=(--input "$work/run.input")
fi
"${args[@]}" > "$work/run.out" 2>&1
status=$?
[[ $status -eq 0 ]] || { cat "$work/run.out"; echo "exit status $status, expected 0"; exit 1; }
IFS=';' read -r -a wanted <<< "$expected"
line=0
mapfile -t lines < "$log"
for want in "${wanted[@]}"; do
  while (( line < ${#lines[@]} )); do
    got=${lines[line]}
    line=$((line + 1))
    if [[ $got == "$want" || $got == *" $want" ]]; then continue 2; fi
  done
  printf 'scene log lacks "%s" in its place:\n' "$want"
  cat "$log"
  exit 1
done
