#!/bin/sh
# A check keeps nothing of its own among the player's files: its level copy
# and saves are in its memory, its per-user folders a folder it makes in the
# temporary folder. A check held at its start, its folder made, waiting for
# what it checks on its standard input (ZTP_REPLAY=-, as the game hands it
# over), and ended there by SIGTERM, SIGINT or SIGHUP reports a failure and
# leaves nothing; killed (SIGKILL) it leaves only its folder, which the next
# check's start removes. An unpaced check of a chain of restores that records
# again (QVX_RECORDINGS) leaves nothing but what it recorded, and nothing
# among the player's files.
#   working_files.sh GAME HOSTILE_RECORDINGS BUNDLE PYTHON
game=$1 tool=$2 bundle=$3 python=$4
. "$(dirname "$0")/check_home.sh"
"$tool" "$bundle" "$home/recs" restores:2 >/dev/null || { echo "working_files: no recording made"; exit 1; }
printf 'not a recording' >"$home/recs/cut.qvxrec"
mkfifo "$home/fifo"

# A check in the background, as $pid, given back the SIGINT that sh takes
# from a command it runs in the background, held at its input.
start_check() {
  env --default-signal=INT HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 ZTP_REPLAY=- \
    "$game" <"$home/fifo" >"$home/out" 2>/dev/null &
  pid=$!
  exec 3>"$home/fifo"
  wait_for home_made || fail "$1: the check made no folder of its own"
}

for signal in TERM INT HUP; do
  start_check "SIG$signal"
  kill -"$signal" "$pid"
  exec 3>&-
  wait "$pid"
  code=$?
  pid=
  grep -q "^REPLAY FAILED " "$home/out" || fail "SIG$signal: no failed report: $(cat "$home/out")"
  grep -q "^REPLAY   the check was ended before the recording's end$" "$home/out" ||
    fail "SIG$signal: no reason: $(cat "$home/out")"
  [ "$code" -eq 1 ] || fail "SIG$signal: exit code $code, expected 1"
  [ -z "$(leftovers)" ] || fail "SIG$signal: left $(leftovers)"
done

start_check "SIGKILL"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
exec 3>&-
pid=
[ -n "$(leftovers)" ] || fail "SIGKILL: its folder didn't stay to be removed"
[ -z "$(ls "$user" | grep '^replay')" ] || fail "SIGKILL: left among the player's files $(leftovers)"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 ZTP_REPLAY="$home/recs/cut.qvxrec" "$game" >"$home/out" 2>/dev/null
code=$?
[ "$code" -eq 2 ] || fail "the unreadable check: exit code $code, expected 2"
[ -z "$(leftovers)" ] || fail "the next check left $(leftovers)"

env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 QVX_RECORDINGS="$home/again" \
  ZTP_REPLAY="$home/recs/restores_2.qvxrec" "$game" >"$home/out" 2>/dev/null
code=$?
[ "$code" -eq 0 ] || fail "the check that records again: exit code $code: $(grep '^REPLAY' "$home/out")"
[ -f "$home/again/restores_2.qvxrec" ] || fail "the check recorded nothing again: $(ls "$home/again")"
[ -z "$(leftovers)" ] || fail "the check that records again left $(leftovers)"
finish
