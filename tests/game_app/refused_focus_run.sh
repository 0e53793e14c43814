#!/bin/sh
# A second start refused while a game runs, on an X server of its own,
# without a window manager and (with "wm") under one: the refused start
# opens no game window, only its box saying why, which takes the keyboard
# focus, fits the screen (the per-user folder's long path wraps), and goes on
# Enter, Escape, SIGTERM, SIGINT or SIGHUP with status 1 each time. The keys
# reach the box, not the game under it (Enter never starts a level there),
# and when the box has gone the game the player was in has the keyboard
# focus again and still runs, its windows as they were.
# Usage: refused_focus_run.sh GAME_EXECUTABLE WORK_FOLDER PYTHON [wm]
set -u
game=$1
work=$2
mode=${4:-}
here=$(dirname "$0")
. "$here/game_run_lib.sh"
failed=0
fail() {
  echo "$1"
  failed=1
}
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
  echo "refused focus run: passed (no Xvfb or xdotool: skipped)"
  exit 0
fi
if [ "$mode" = wm ] && ! command -v openbox >/dev/null 2>&1; then
  echo "refused focus run: passed (no openbox: skipped)"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"
if ! own_xvfb "$work"; then
  echo "refused focus run: failed"
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
wm=""
if [ "$mode" = wm ]; then
  openbox > "$work/wm.txt" 2>&1 &
  wm=$!
  # The manager holds its screen's selection once it runs.
  waited=0
  while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
fi
# A home whose per-user folder's path makes the sentence far wider than the
# screen in one line.
home="$work/$(printf '%0160d' 0)"
fresh_home "$home" 'Controls.Pick=false\n'
unset ZTP_HIDDEN
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0

# The top-level windows that show, with their names.
shown() { xdotool search --onlyvisible --name '.*' 2>/dev/null | sort; }

"$game" > "$work/first.txt" 2>&1 &
pid=$!
await "$pid" 600 has_line "$work/first.txt" "^WEBMENU ready"
window=$(xdotool search --onlyvisible --name '^Quorlet Vantorium$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  fail "the first game showed no window"
else
  shown > "$work/before.txt"
  for answer in Return Escape TERM INT HUP; do
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null
    before=$(xdotool getwindowfocus 2>/dev/null)
    [ "$before" = "$window" ] || fail "$answer: the first game's window did not take the focus ($before, not $window)"
    "$game" > "$work/second-$answer.txt" 2>&1 &
    second=$!
    # The box: a second window of the name, once it has the focus.
    box=""
    waited=0
    while [ "$waited" -lt 300 ] && kill -0 "$second" 2>/dev/null; do
      focus=$(xdotool getwindowfocus 2>/dev/null)
      if [ -n "$focus" ] && [ "$focus" != "$window" ] && [ "$(xdotool getwindowname "$focus" 2>/dev/null)" = "Quorlet Vantorium" ]; then
        box=$focus
        break
      fi
      sleep 0.1
      waited=$((waited + 1))
    done
    if [ -z "$box" ]; then
      fail "$answer: no box took the focus"
    else
      eval "$(xdotool getwindowgeometry --shell "$box")"
      [ "$WIDTH" -le 1280 ] && [ "$HEIGHT" -le 720 ] || fail "$answer: the box is ${WIDTH}x$HEIGHT, larger than the screen"
      case $answer in
        Return | Escape) xdotool key "$answer" ;;
        *) kill -"$answer" "$second" ;;
      esac
    fi
    waited=0
    while kill -0 "$second" 2>/dev/null && [ "$waited" -lt 100 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    if kill -0 "$second" 2>/dev/null; then
      fail "$answer: the box stayed"
      kill -KILL "$second"
    fi
    wait "$second"
    status=$?
    [ "$status" -eq 1 ] || fail "$answer: the second start ended with status $status, not 1"
    grep -q "^The game couldn't start: another game is already running" "$work/second-$answer.txt" ||
      fail "$answer: the second start did not say why it ended"
    waited=0
    while [ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ] && [ "$waited" -lt 20 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    after=$(xdotool getwindowfocus 2>/dev/null)
    [ "$after" = "$window" ] || fail "$answer: the focus went from the first game's window $window to \"$after\""
  done
  shown > "$work/after.txt"
  cmp -s "$work/before.txt" "$work/after.txt" || fail "the windows that show changed: $(diff "$work/before.txt" "$work/after.txt")"
  kill -0 "$pid" 2>/dev/null || fail "the first game ended"
  ! grep -q "^Load Level" "$work/first.txt" || fail "a key meant for the box started a level in the first game"
fi
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the first game: status $status after SIGTERM, not 0"
[ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
if [ "$failed" -ne 0 ]; then
  tail -n 5 "$work/first.txt" "$work"/second-*.txt
  echo "refused focus run: failed"
  exit 1
fi
echo "refused focus run: passed"
