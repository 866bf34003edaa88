#!/usr/bin/env bash
# run_hostile.sh BASE CASE WORK EXPECTED_STATUS EXPECTED_TEXT PROGRAM [ARGS...]
# Builds a data folder in WORK from the data folder BASE with the files of
# CASE laid over it, then runs the program in it (ARGS may name files of
# the folder as @/PATH). Checks the exit status, that the output holds the
# expected text, and that no heap block was left behind (the heap's leak
# report lists each as "block ADDRESS (N bytes) :").
set -u
base=$1 case=$2 work=$3 expected_status=$4 expected_text=$5
shift 5
rm -rf "$work"
mkdir -p "$work"
cp -R "$base/." "$work/"
cp -R "$case/." "$work/"
args=()
for arg in "$@"; do args+=("${arg//@\//$work/}"); done
output=$("${args[@]}" --data "$work" 2>&1)
status=$?
printf '%s\n' "$output"
if [[ $status -ne $expected_status ]]; then
  echo "exit status $status, expected $expected_status"
  exit 1
fi
if [[ "$output" != *"$expected_text"* ]]; then
  echo "output lacks: $expected_text"
  exit 1
fi
if [[ "$output" == *" bytes) :"* ]]; then
  echo "heap blocks were left behind"
  exit 1
fi
