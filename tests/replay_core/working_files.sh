#!/bin/sh
# The check's working files in the player's folder. An unpaced check of a
# chain of restores (made by hostile_recordings) is held where it writes its
# second save, a FIFO put in that save's place (the check is started
# stopped, so that the FIFO, named with its process id, is there first), so
# that it is mid-way whatever the machine's speed. Ended there by SIGTERM, SIGINT or SIGHUP it reports a
# failure and leaves nothing; killed (SIGKILL) it leaves its files and its
# note, which the next check removes, and, killed once more, the next start
# of the game (the one start that needs a display). The check records again
# (QVX_RECORDINGS): ended or killed, it leaves nothing of that either.
#   working_files.sh GAME HOSTILE_RECORDINGS BUNDLE
game=$1 tool=$2 bundle=$3
. "$(dirname "$0")/check_home.sh"
held=
"$tool" "$bundle" "$home/recs" restores:2 >/dev/null || { echo "working_files: no recording made"; exit 1; }
printf 'not a recording' >"$home/recs/cut.qvxrec"

# What a check that records again left in its folder.
recorded_again() { ls "$home/again" 2>/dev/null | grep -v '^levels$' | tr '\n' ' '; }
# Whether nothing of a replay is there; the shell's own, since it is asked
# every 50 ms.
none_left() {
  for file in "$user"/replay*; do
    [ -e "$file" ] && return 1
  done
  return 0
}
# The game in the background, as $pid, given back the SIGINT that sh takes
# from a command it runs in the background.
start() {
  env --default-signal=INT HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC "$@" "$game" >"$home/out" 2>/dev/null &
  pid=$!
}
# An unpaced check, until its note names its second save: it is then held
# opening the FIFO there, its level copy and note written. It starts as a
# shell that stops itself and then becomes the game, of the same process id.
start_check() {
  env --default-signal=INT HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 QVX_RECORDINGS="$home/again" \
    ZTP_REPLAY="$home/recs/restores_2.qvxrec" sh -c 'kill -STOP $$; exec "$0"' "$game" >"$home/out" 2>/dev/null &
  pid=$!
  wait_for stopped || fail "$1: the check never stopped"
  held="$user/replay_${pid}_2.sav"
  rm -f "$held"
  mkfifo "$held"
  kill -CONT "$pid"
  wait_for at_second_save || fail "$1: the check never came to its second save"
}

for signal in TERM INT HUP; do
  start_check "SIG$signal"
  kill -"$signal" "$pid"
  # The save then goes into the FIFO, held open here for reading and
  # writing, so that neither side waits for the other.
  exec 3<>"$held"
  wait "$pid"
  code=$?
  pid=
  exec 3>&-
  grep -q "^REPLAY FAILED restores_2.qvxrec$" "$home/out" || fail "SIG$signal: no failed report: $(cat "$home/out")"
  grep -q "^REPLAY   the check was ended before the recording's end$" "$home/out" ||
    fail "SIG$signal: no reason: $(cat "$home/out")"
  [ "$code" -eq 1 ] || fail "SIG$signal: exit code $code, expected 1"
  [ -z "$(leftovers)" ] || fail "SIG$signal: left $(leftovers)"
  [ -z "$(recorded_again)" ] || fail "SIG$signal: recorded again $(recorded_again)"
done

start_check "SIGKILL before a check"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
[ -n "$(leftovers)" ] || fail "SIGKILL: nothing left to sweep"
[ -z "$(recorded_again)" ] || fail "SIGKILL: recorded again $(recorded_again)"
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
# The sweep comes early in the start; the game is not needed after it.
start
wait_for none_left || fail "the next start left $(leftovers)"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=

finish
