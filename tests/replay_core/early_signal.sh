#!/bin/sh
# A check ended by SIGTERM, SIGINT or SIGHUP as soon as it starts (its first line
# printed, before the platform has started) fails as it does later: exit
# code 1 with its report, and nothing left in the player's folder.
#   early_signal.sh GAME RECORDING
game=$1 recording=$2
. "$(dirname "$0")/check_home.sh"
recorded=$(basename "$recording")
for signal in TERM INT HUP; do
  rm -f "$home/out"
  mkfifo "$home/out"
  env --default-signal=INT HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$recording" \
    "$game" >"$home/out" 2>/dev/null &
  pid=$!
  exec 4<"$home/out"
  IFS= read -r first <&4
  kill -"$signal" "$pid"
  rest=$(cat <&4)
  wait "$pid"
  code=$?
  pid=
  exec 4<&-
  case "$first" in ztp*) ;; *) fail "SIG$signal: the first line is \"$first\"" ;; esac
  [ "$code" -eq 1 ] || fail "SIG$signal: exit code $code, expected 1"
  printf '%s\n' "$rest" | grep -qx "REPLAY FAILED $recorded" || fail "SIG$signal: no failed report: $rest"
  printf '%s\n' "$rest" | grep -qx "REPLAY   the check was ended before the recording's end" ||
    fail "SIG$signal: no reason: $rest"
  [ -z "$(leftovers)" ] || fail "SIG$signal: left $(leftovers)"
done
finish
