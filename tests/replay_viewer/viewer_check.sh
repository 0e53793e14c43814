#!/bin/sh
# The viewer's self-test in fresh per-user folders:
#   viewer_check.sh GAME WORK RECORDING CHECK CODE LINE...
# runs GAME with QVX_VIEWER_CHECK=CHECK and QVX_RUN=RECORDING, and passes when
# it exits with CODE, prints every LINE (a prefix of one of its lines, in
# order) and, when it passes, leaves no "replayview" file in the per-user
# folder (a failed self-test ends at once, its files in the throw-away home).
# The self-test's own per-user folder is listed before watching and after
# leaving: besides what every start of the game writes (the highscore tables,
# the social and cache folders, the log), watching adds nothing to it. The
# player's folder stays as it was, byte for byte.
set -u
game=$1 work=$2 recording=$3 check=$4 code=$5
shift 5
. "$(dirname "$0")/../game_app/game_run_lib.sh"
fresh_home "$work" 'Controls.Pick=false\n'
sandbox="$work/data/QuorletVantorium-selftest/_sandbox"
players="$work/data/QuorletVantorium"
mkdir -p "$sandbox"
listing() { (cd "$sandbox" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }
contents() { (cd "$players" && find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2; find . | LC_ALL=C sort); }
listing >"$work/before.txt"
contents >"$work/players_before.txt"
ZTP_NOAUDIO=1 TZ=UTC QVX_VIEWER_CHECK="$check" QVX_RUN="$recording" timeout 240 "$game" >"$work/out.txt" 2>"$work/err.txt"
got=$?
grep -E '^(VIEWER|REPLAY)' "$work/out.txt"
failed=0
if [ "$got" -ne "$code" ]; then
  echo "viewer check: exit code $got, expected $code"
  failed=1
fi
# Each expected line, in order, as the prefix of a line of the output.
rest=$(grep -E '^(VIEWER|REPLAY)' "$work/out.txt")
for line in "$@"; do
  at=$(printf '%s\n' "$rest" | grep -n -F -- "$line" | head -n 1 | cut -d: -f1)
  if [ -z "$at" ]; then
    echo "viewer check: missing \"$line\""
    failed=1
    break
  fi
  rest=$(printf '%s\n' "$rest" | tail -n +"$((at + 1))")
done
left=$(find "$work/data" -name 'replayview*')
if [ "$code" -eq 0 ] && [ -n "$left" ]; then
  echo "viewer check: left behind: $left"
  failed=1
fi
listing >"$work/after.txt"
added=$(LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt" |
  grep -v -E '^(HS64_[0-9]+\.HS|_social|_social/.*|cache|cache/.*|logs|logs/game\.log)$')
if [ "$code" -eq 0 ] && [ -n "$added" ]; then
  echo "viewer check: watching added to the per-user folder: $added"
  failed=1
fi
contents >"$work/players_after.txt"
if ! cmp -s "$work/players_before.txt" "$work/players_after.txt"; then
  echo "viewer check: the player's folder changed: $(diff "$work/players_before.txt" "$work/players_after.txt" | head -n 5)"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  tail -n 20 "$work/err.txt"
  echo "viewer check: failed"
  exit 1
fi
echo "viewer check: passed"
