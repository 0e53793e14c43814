#!/bin/sh
# A second start refused while a game runs, on an X server of its own
# without a window manager: the refused start opens no window, and when it
# has ended (its message box, where the server has the fonts for one, closed
# as its close button would) the game the player was in still has the
# keyboard focus and still runs, its windows as they were.
# Usage: refused_focus_run.sh GAME_EXECUTABLE WORK_FOLDER PYTHON
set -u
game=$1
work=$2
python=$3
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
rm -rf "$work"
mkdir -p "$work"
if ! own_xvfb "$work"; then
  echo "refused focus run: failed"
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
fresh_home "$work/home" 'Controls.Pick=false\n'
unset ZTP_HIDDEN
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0

# The top-level windows that show, with their names.
shown() { xdotool search --onlyvisible --name '.*' 2>/dev/null | sort; }

"$game" > "$work/first.txt" 2>&1 &
pid=$!
waited=0
while ! grep -q "^WEBMENU ready" "$work/first.txt" && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
window=$(xdotool search --onlyvisible --name '^Quorlet Vantorium$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  fail "the first game showed no window"
else
  xdotool windowfocus --sync "$window" 2>/dev/null
  before=$(xdotool getwindowfocus 2>/dev/null)
  [ "$before" = "$window" ] || fail "the first game's window did not take the focus ($before, not $window)"
  shown > "$work/before.txt"
  "$python" "$here/close_message_box.py" 60 > "$work/box.txt" 2>/dev/null &
  closer=$!
  timeout 60 "$game" > "$work/second.txt" 2>&1
  status=$?
  kill "$closer" 2>/dev/null
  wait "$closer" 2>/dev/null
  [ "$status" -eq 1 ] || fail "the second start: status $status, not 1"
  grep -q "^The game couldn't start: another game is already running" "$work/second.txt" ||
    fail "the second start did not say why it ended"
  sleep 0.5
  after=$(xdotool getwindowfocus 2>/dev/null)
  [ "$after" = "$window" ] || fail "the focus went from the first game's window $window to \"$after\""
  shown > "$work/after.txt"
  cmp -s "$work/before.txt" "$work/after.txt" || fail "the windows that show changed: $(diff "$work/before.txt" "$work/after.txt")"
  kill -0 "$pid" 2>/dev/null || fail "the first game ended"
fi
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the first game: status $status after SIGTERM, not 0"
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
if [ "$failed" -ne 0 ]; then
  cat "$work/box.txt" 2>/dev/null
  tail -n 5 "$work/first.txt" "$work/second.txt"
  echo "refused focus run: failed"
  exit 1
fi
echo "refused focus run: passed"
