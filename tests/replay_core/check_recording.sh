#!/bin/sh
# The game's headless replay check of one recording in a fresh home:
#   check_recording.sh GAME RECORDING EXPECTED_CODE FIRST_LINE
# passes when the game exits with the code and prints the line first.
game=$1 recording=$2 code=$3 first=$4
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$recording" "$game" 2>/dev/null)
got=$?
printf '%s\n' "$out"
if [ "$got" -ne "$code" ]; then
  echo "check_recording: exit code $got, expected $code"
  exit 1
fi
line=$(printf '%s\n' "$out" | grep '^REPLAY ' | head -n 1)
case "$line" in
  "$first"*) exit 0 ;;
esac
echo "check_recording: first line \"$line\", expected \"$first\""
exit 1
