#!/bin/sh
# The game on its menu pages under address-space limits (ulimit -v) from
# 1000 to 7400 MB: the menus' web engine reserves over 5 GB as it starts.
# Under each limit the game either opens its pages (and then ends saved on
# SIGTERM) or says on standard error why the menus couldn't start and ends
# with status 1; it never dies of a signal or without a word.
# Usage: menu_limit_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
. "$(dirname "$0")/game_run_lib.sh"
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0
failed=0
told=0
opened=0
for megabytes in 1000 3000 5000 5800 6200 6600 7000 7400; do
  home="$work/$megabytes"
  fresh_home "$home" 'Controls.Pick=false\n'
  unset ZTP_HIDDEN
  (
    ulimit -c 0
    ulimit -v $((megabytes * 1024))
    exec "$game"
  ) > "$home/out.txt" 2>&1 &
  pid=$!
  waited=0
  while ! grep -q "^WEBMENU ready" "$home/out.txt" && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if grep -q "^WEBMENU ready" "$home/out.txt"; then
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    echo "$megabytes MB: the pages opened; status $status after SIGTERM"
    [ "$status" -eq 0 ] || failed=1
    opened=$((opened + 1))
  else
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    line=$(grep "^WebMenu: The game's menus couldn't start: " "$home/out.txt" | head -n 1)
    echo "$megabytes MB: status $status: $line"
    [ "$status" -eq 1 ] && [ -n "$line" ] || failed=1
    case "$line" in *"(ulimit -v)"*) ;; *) failed=1 ;; esac
    told=$((told + 1))
  fi
done
# The lowest limits never leave room for the engine.
[ "$told" -ge 3 ] || failed=1
if [ "$failed" -ne 0 ]; then
  echo "menu limit run: failed"
  exit 1
fi
echo "menu limit run: passed ($told told, $opened opened)"
