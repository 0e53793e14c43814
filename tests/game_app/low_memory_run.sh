#!/bin/sh
# A level game under an address-space limit (ulimit -v) too small for it:
# it must end by itself with status 1 and one line on standard error that
# says memory ran out, and leave the player's files as they were.
# Usage: low_memory_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
. "$(dirname "$0")/game_run_lib.sh"
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0
failed=0
for megabytes in 250 300; do
  home="$work/$megabytes"
  fresh_home "$home" 'Controls.Pick=false\nGame.Startups=3\n'
  sandbox="$home/data/QuorletVantorium/_sandbox"
  printf 'kept\n' > "$sandbox/RESUME_NOVICELEVEL.sav"
  find "$home/data" -printf '%p %s %T@\n' | sort > "$home/before.txt"
  (
    ulimit -v $((megabytes * 1024))
    exec timeout 120 "$game" --level NOVICELEVEL
  ) > "$home/out.txt" 2> "$home/err.txt"
  status=$?
  line=$(tail -n 1 "$home/err.txt")
  echo "$megabytes MB: status $status: $line"
  case "$line" in
    "Not enough memory: "*"(the address space is limited to $megabytes MB)") ;;
    *) failed=1 ;;
  esac
  [ "$status" -eq 1 ] || failed=1
  grep -q '^kept$' "$sandbox/RESUME_NOVICELEVEL.sav" && grep -q '^Game.Startups=3' "$sandbox/settings.txt" ||
    { echo "$megabytes MB: the player's files changed"; failed=1; }
done
if [ "$failed" -ne 0 ]; then
  echo "low memory run: failed"
  exit 1
fi
echo "low memory run: passed"
