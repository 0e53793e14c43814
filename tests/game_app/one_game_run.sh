#!/bin/sh
# One game per per-user folder, with real processes in one home: a second
# game started while a level game runs ends with status 1, says why on
# standard error and leaves the folder exactly as it was (the first is
# stopped meanwhile, so that only the second could change anything); the
# headless check still runs beside the game; after the first is killed with
# SIGKILL a new game starts and plays, and holds the folder in its turn.
# The lock file removed, and made again, under a running game stops no
# second one from being refused, nor does the per-user folder moved aside
# and made again (the game takes the new one's lock). A folder, a link or a FIFO at the lock
# file's name neither stops a start nor makes it wait, and the game that
# starts holds the folder. On a file system that refuses locks (a preloaded
# library refuses them all) the game plays and says on standard error that
# it runs without its lock, and leaves no lock file.
# Usage: one_game_run.sh GAME_EXECUTABLE WORK_FOLDER RECORDING NO_LOCKS_LIBRARY
set -u
game=$1
work=$2
recording=$3
nolocks=$4
. "$(dirname "$0")/game_run_lib.sh"
fresh_home "$work" 'Controls.Pick=false\n'
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0
folder="$XDG_DATA_HOME/QuorletVantorium/_sandbox/"
failed=0
fail() {
  echo "$1"
  failed=1
}

# start NAME: a level game in the background ($pid), once its level loaded.
start() {
  start_level "$game" "$work/$1.txt"
  grep -q "^Load Level" "$work/$1.txt" || fail "$1 did not load its level"
}

# refused NAME: a second game, which must end at once untouched.
refused() {
  kill -STOP "$pid"
  snapshot() {
    find "$work/data" "$work/cache" "$work/tmp" -path "$work/cache/mesa_shader_cache" -prune -o \
      -printf '%p %y %m %s %T@ %C@\n' | sort
  }
  snapshot > "$work/before.txt"
  timeout 60 "$game" --level NOVICELEVEL > "$work/$1.txt" 2> "$work/$1.err"
  status=$?
  snapshot > "$work/after.txt"
  kill -CONT "$pid"
  [ "$status" -eq 1 ] || fail "$1: status $status, not 1"
  line="The game couldn't start: another game is already running with the per-user folder $folder"
  grep -qxF "$line" "$work/$1.err" || fail "$1: no line [$line] on standard error"
  cmp -s "$work/before.txt" "$work/after.txt" || {
    fail "$1 changed the per-user folders:"
    diff "$work/before.txt" "$work/after.txt"
  }
}

start first
refused second
ZTP_REPLAY="$recording" ZTP_FAST=1 timeout 60 "$game" > "$work/check.txt" 2>&1 ||
  fail "the check beside the game did not pass"
grep -q "^REPLAY PASSED" "$work/check.txt" || fail "no verdict of the check beside the game"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
start third
refused fourth
rm -f "$folder/game.lock"
refused fifth
: > "$folder/game.lock"
refused sixth
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "third: status $status after SIGTERM, not 0"

# The per-user folder moved aside and made again under a running game: the
# game takes the new folder's lock (said in its game log, the file it has
# open, now in the folder moved aside), and a second game started then is
# refused.
rm -f "$folder"/RESUME_*.sav
start seventh
mv "$folder" "${folder%/}.aside"
mkdir "$folder"
printf 'Controls.Pick=false\n' > "$folder/settings.txt"
waited=0
log="${folder%/}.aside/logs/game.log"
while ! grep -q "was replaced while the game ran; the game holds the new one" "$log" 2>/dev/null &&
  [ "$waited" -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
grep -q "was replaced while the game ran; the game holds the new one" "$log" 2>/dev/null ||
  fail "seventh: the replaced folder was not taken again"
refused eighth
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "seventh: status $status after SIGTERM, not 0"
rm -rf "${folder%/}.aside"

# Something else at the lock file's name, no game running. Each start plays
# the level afresh (no resume save).
for shape in folder link fifo; do
  rm -rf "$folder/game.lock" "$folder/game.lock.unusable" "$folder"/RESUME_*.sav
  case "$shape" in
    folder) mkdir "$folder/game.lock" ;;
    link) ln -s "$work/nowhere" "$folder/game.lock" ;;
    fifo) mkfifo "$folder/game.lock" ;;
  esac
  start "$shape"
  if kill -0 "$pid" 2>/dev/null; then
    [ -f "$folder/game.lock" ] && [ ! -L "$folder/game.lock" ] || fail "$shape: no lock file of the game's own"
    [ -e "$folder/game.lock.unusable" ] || [ -L "$folder/game.lock.unusable" ] || fail "$shape: not set aside"
    refused "$shape-second"
    kill -TERM "$pid"
    wait "$pid"
  else
    fail "$shape: the game did not start"
    kill -KILL "$pid" 2>/dev/null
  fi
done
rm -rf "$folder/game.lock" "$folder/game.lock.unusable" "$work/nowhere" "$folder"/RESUME_*.sav

# No locks at all: the game plays, and says so.
export LD_PRELOAD="$nolocks"
start_level "$game" "$work/unlocked.txt"
unset LD_PRELOAD
if kill -0 "$pid" 2>/dev/null && grep -q "^Load Level" "$work/unlocked.txt"; then
  line="The game runs without its one-game lock on the per-user folder $folder (No locks available): a second game started with that folder would not be stopped, and the two would play on the same saves."
  grep -qxF "$line" "$work/unlocked.txt" || fail "unlocked: no line [$line]"
  [ ! -e "$folder/game.lock" ] || fail "unlocked: a lock file nobody can lock was left"
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "unlocked: status $status after SIGTERM, not 0"
else
  fail "unlocked: the game did not start"
  kill -KILL "$pid" 2>/dev/null
fi

if [ "$failed" -ne 0 ]; then
  for f in first second third fourth fifth sixth check folder link fifo unlocked; do
    echo "--- $f"
    tail -n 5 "$work/$f.txt"
  done
  echo "one game run: failed"
  exit 1
fi
echo "one game run: passed"
