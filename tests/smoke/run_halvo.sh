#!/usr/bin/env bash
# run_halvo.sh EXPECTED_STATUS EXPECTED_TEXT PROGRAM [ARGS...]
# Runs the program and checks its exit status and that its output (stdout
# and stderr) contains the expected text.
set -u
expected_status=$1
expected_text=$2
shift 2
output=$("$@" 2>&1)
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
