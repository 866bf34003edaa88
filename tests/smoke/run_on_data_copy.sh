#!/usr/bin/env bash
# run_on_data_copy.sh DATA_DIR CHECKS PROGRAM [ARGS...]
# Runs the program on a fresh copy of a data folder (without the files the
# game writes), where @DATA@ in the arguments stands for the copy, and
# expects exit status 0. CHECKS is a space-separated list of
#   NAME=HEX   the file NAME in the copy holds exactly these bytes
#   !NAME      the file NAME in the copy does not exist
set -u
data=$1
checks=$2
shift 2
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$data"/. "$copy"
rm -f "$copy"/DataE/*.dat
args=()
for a in "$@"; do args+=("${a//@DATA@/$copy}"); done
"${args[@]}"
status=$?
if [[ $status -ne 0 ]]; then
  echo "exit status $status, expected 0"
  exit 1
fi
for check in $checks; do
  if [[ $check == !* ]]; then
    if [[ -e "$copy/${check#!}" ]]; then echo "${check#!} exists"; exit 1; fi
  else
    name=${check%%=*}
    actual=$(od -An -v -tx1 "$copy/$name" 2>/dev/null | tr -d ' \n')
    if [[ "$actual" != "${check#*=}" ]]; then
      echo "$name holds '$actual', expected '${check#*=}'"
      exit 1
    fi
  fi
done
