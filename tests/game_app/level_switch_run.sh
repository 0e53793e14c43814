#!/bin/sh
# Starts the game with a "--level" switch naming no built-in level, and with
# one naming none at all, in fresh per-user folders (the controls already
# chosen); each must print its line and end by itself with status 2.
# Usage: level_switch_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
failed=0
run() {
  name=$1
  shift
  rm -rf "$work"
  mkdir -p "$work/data/QuorletVantorium/_sandbox" "$work/config" "$work/cache" "$work/tmp"
  chmod 700 "$work" "$work/tmp"
  printf 'Controls.Pick=false\n' > "$work/data/QuorletVantorium/_sandbox/settings.txt"
  HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    TMPDIR="$work/tmp" ZTP_NOAUDIO=1 ZTP_HIDDEN=1 timeout 40 "$game" "$@" > "$work/out.txt" 2>&1
  status=$?
  echo "$*: status $status"
  if [ "$status" -ne 2 ] || ! grep -qx -e "--level: no built-in level named $name" "$work/out.txt"; then
    cat "$work/out.txt"
    failed=1
  fi
}
run nosuch --level nosuch
run "" --level
if [ "$failed" -ne 0 ]; then
  echo "level switch run: failed"
  exit 1
fi
echo "level switch run: passed"
