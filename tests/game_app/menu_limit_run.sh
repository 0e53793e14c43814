#!/bin/sh
# The game on its menu pages under address-space limits (ulimit -v) from
# 1000 to 7400 MB: the menus' web engine reserves over 5 GB as it starts.
# Under each limit the game either opens its pages (and then ends saved on
# SIGTERM) or says on standard error why the menus couldn't start and ends
# with status 1; it never dies of a signal or without a word. Where it says
# so in its box too, the box goes on Escape, or on SIGTERM, and the game
# still ends with status 1. A SIGSEGV another program sends while the engine
# starts, under a limit it starts within, is a crash as without a limit, not
# the limit's fault.
# Usage: menu_limit_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
. "$(dirname "$0")/game_run_lib.sh"
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0
failed=0
told=0
opened=0
boxes=0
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
  await "$pid" 600 has_line "$home/out.txt" "^WEBMENU ready\|^WebMenu: The game's menus couldn't start: "
  # Told: the box (where the display shows one) is answered by a key or
  # by SIGTERM, in turn. The key goes to the window that has the focus: on
  # a display other tests share, the box may not have it for a while, so
  # SIGTERM follows after 5 s.
  if grep -q "^WebMenu: The game's menus couldn't start: " "$home/out.txt"; then
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
      if [ $((boxes % 2)) -eq 0 ] && [ "$waited" -lt 50 ] && command -v xdotool >/dev/null 2>&1; then
        xdotool key Escape 2>/dev/null
      else
        kill -TERM "$pid" 2>/dev/null
      fi
      sleep 0.1
      waited=$((waited + 1))
    done
    boxes=$((boxes + 1))
  fi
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

# SIGSEGV sent while the engine starts (its libraries being loaded) under a
# limit it starts within: a crash, told as nothing else.
home="$work/sent"
fresh_home "$home" 'Controls.Pick=false\n'
unset ZTP_HIDDEN
(
  ulimit -c 0
  ulimit -v $((9000 * 1024))
  exec "$game"
) > "$home/out.txt" 2>&1 &
pid=$!
waited=0
while ! grep -q "libwebkit2gtk" "/proc/$pid/maps" 2>/dev/null && [ "$waited" -lt 6000 ] && kill -0 "$pid" 2>/dev/null; do
  sleep 0.01
  waited=$((waited + 1))
done
kill -SEGV "$pid" 2>/dev/null
waited=0
while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
kill -KILL "$pid" 2>/dev/null
wait "$pid"
status=$?
echo "9000 MB, SIGSEGV sent as the engine loads: status $status"
[ "$status" -eq 139 ] || failed=1
if grep -q "address-space limit" "$home/out.txt"; then
  echo "9000 MB, SIGSEGV sent: told as the limit's: $(grep "address-space limit" "$home/out.txt")"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "menu limit run: failed"
  exit 1
fi
echo "menu limit run: passed ($told told, $opened opened)"
