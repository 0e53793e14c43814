#!/bin/sh
# The check's working files in the player's folder, around a long paced
# check (400 restores, each followed by a save, made by hostile_recordings):
# ended by SIGTERM or SIGINT it reports a failure and leaves none; killed
# (SIGKILL) it leaves them and its note, which the next check removes, and,
# killed once more, the next start of the game without a check.
#   working_files.sh GAME HOSTILE_RECORDINGS BUNDLE
game=$1 tool=$2 bundle=$3
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$home"' EXIT
user="$home/data/QuorletVantorium/_sandbox"
mkdir -p "$user" "$home/config" "$home/cache"
echo "Autofix=true" >"$user/settings.txt"
"$tool" "$bundle" "$home/recs" restores:400 >/dev/null || { echo "working_files: no recording made"; exit 1; }
printf 'not a recording' >"$home/recs/cut.qvxrec"

status=0
fail() { echo "working_files: $*"; status=1; }
leftovers() { ls "$user" | grep '^replay' | tr '\n' ' '; }
# Up to 120 s for a condition (the starts share the machine with others).
wait_for() {
  i=0
  while ! eval "$1"; do
    i=$((i + 1))
    [ "$i" -gt 1200 ] && return 1
    sleep 0.1
  done
}
noted() { [ -f "$user/replay_working_$pid.txt" ]; }
# The game in the background, as $pid: started through python3, which gives
# it back the SIGINT that sh takes from a command it runs in the background.
start() {
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC "$@" "$game" >"$home/out" 2>/dev/null &
  pid=$!
}
# A paced check, until it has noted its working files.
start_check() {
  start ZTP_REPLAY="$home/recs/restores_400.qvxrec"
  wait_for noted || fail "$1: the check noted no working file"
}

for signal in TERM INT; do
  start_check "SIG$signal"
  kill -"$signal" "$pid"
  wait "$pid"
  code=$?
  pid=
  grep -q "^REPLAY FAILED restores_400.qvxrec$" "$home/out" || fail "SIG$signal: no failed report: $(cat "$home/out")"
  [ "$code" -eq 1 ] || fail "SIG$signal: exit code $code, expected 1"
  [ -z "$(leftovers)" ] || fail "SIG$signal: left $(leftovers)"
done

start_check "SIGKILL before a check"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
[ -n "$(leftovers)" ] || fail "SIGKILL: nothing left to sweep"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 ZTP_REPLAY="$home/recs/cut.qvxrec" "$game" >"$home/out" 2>/dev/null
code=$?
[ "$code" -eq 2 ] || fail "the unreadable check: exit code $code, expected 2"
[ -z "$(leftovers)" ] || fail "the next check left $(leftovers)"

start_check "SIGKILL before a start"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
[ -n "$(leftovers)" ] || fail "SIGKILL: nothing left to sweep"
start
wait_for '[ -z "$(leftovers)" ]' || fail "the next start left $(leftovers)"
kill -TERM "$pid"
wait "$pid"
pid=

[ "$status" -eq 0 ] && echo "working_files: passed" || echo "working_files: failed"
exit "$status"
