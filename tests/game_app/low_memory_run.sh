#!/bin/sh
# A level game under an address-space limit (ulimit -v) too small for it:
# it must end by itself with status 1 and one line on standard error that
# says memory ran out, and leave the player's files as they were. Under a
# limit it plays within, a fault sent to it (kill -SEGV, kill -BUS) is a
# crash as without a limit, never called a lack of memory. Nor is a thread
# the system refuses (a preloaded library refuses them all, as a limit on
# threads does): the start ends with status 1 and says why.
# Usage: low_memory_run.sh GAME_EXECUTABLE WORK_FOLDER NO_THREADS_LIBRARY
set -u
game=$1
work=$2
nothreads=$3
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
for case in SEGV:139 BUS:135; do
  signal=${case%:*}
  expected=${case#*:}
  home="$work/$signal"
  fresh_home "$home" 'Controls.Pick=false\n'
  (
    ulimit -c 0
    ulimit -v $((4000 * 1024))
    exec "$game" --level NOVICELEVEL
  ) > "$home/out.txt" 2> "$home/err.txt" &
  pid=$!
  waited=0
  while ! grep -q "^Load Level" "$home/out.txt" && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  grep -q "^Load Level" "$home/out.txt" || { echo "$signal: the level did not load under 4000 MB"; failed=1; }
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  echo "kill -$signal under 4000 MB: status $status"
  [ "$status" -eq "$expected" ] || { echo "$signal: status $status, not $expected"; failed=1; }
  if grep -q "Not enough memory" "$home/err.txt"; then
    echo "$signal: called a lack of memory: $(cat "$home/err.txt")"
    failed=1
  fi
done
home="$work/threads"
fresh_home "$home" 'Controls.Pick=false\n'
LD_PRELOAD="$nothreads" timeout 120 "$game" --level NOVICELEVEL > "$home/out.txt" 2> "$home/err.txt"
status=$?
line=$(tail -n 1 "$home/err.txt")
echo "no threads: status $status: $line"
[ "$status" -eq 1 ] || failed=1
case "$line" in
  "The game couldn't start: no thread could start to load its pictures: the system allows no more threads"*) ;;
  *) failed=1 ;;
esac
if [ "$failed" -ne 0 ]; then
  echo "low memory run: failed"
  exit 1
fi
echo "low memory run: passed"
