#!/usr/bin/env bash
# run_on_data_copy.sh STATUS DATA_DIR CHECKS PROGRAM [ARGS...]
# Runs the program on a fresh copy of a data folder (without the files the
# game writes), where @DATA@ in the arguments stands for the copy, and
# expects exit status STATUS. CHECKS is a space-separated list of
#   NAME=HEX   the file NAME in the copy holds exactly these bytes
#   !NAME      the file NAME in the copy does not exist
set -u
expected=$1
data=$2
checks=$3
shift 3
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$data"/. "$copy"
rm -f "$copy"/DataE/*.dat
args=()
for a in "$@"; do args+=("${a//@DATA@/$copy}"); done
"${args[@]}"
status=$?
if [[ $status -ne $expected ]]; then
  echo "exit status $status, expected $expected"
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
