#!/bin/sh
# The game with its picture library (SDL_image, loaded by name) made
# unloadable: a damaged file of its name first on LD_LIBRARY_PATH.
# - A start that draws says on standard error, and in a message box, that it
#   couldn't start and why, and ends by itself with status 1 without loading
#   the level. Its box, on an X server that has the fonts for one, is closed
#   here as its close button would close it (a box must come and be
#   closed); the run has an X server of its own, so that no other program's
#   box is closed.
# - The unpaced headless check, which reads only the pictures' sizes, passes
#   as it does with the library and says nothing of it.
# Usage: picture_library_run.sh GAME_EXECUTABLE WORK_FOLDER PYTHON RECORDING
set -u
game=$1
work=$2
python=$3
recording=$4
here=$(dirname "$0")
. "$here/game_run_lib.sh"
failed=0
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "picture library run: passed (no Xvfb: skipped)"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work/libs"
printf 'not a library\n' > "$work/libs/libSDL2_image-2.0.so.0"
if ! own_xvfb "$work"; then
  echo "picture library run: failed"
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY

# A drawing start, shown (no ZTP_HIDDEN), so that its box shows too.
home="$work/draw"
fresh_home "$home" 'Controls.Pick=false\n'
unset ZTP_HIDDEN
"$python" "$here/close_message_box.py" 60 > "$home/box.txt" 2>&1 &
closer=$!
LD_LIBRARY_PATH="$work/libs" ZTP_NOAUDIO=1 LP_NUM_THREADS=0 timeout 60 "$game" --level NOVICELEVEL \
  > "$home/out.txt" 2> "$home/err.txt"
status=$?
kill "$closer" 2>/dev/null
wait "$closer" 2>/dev/null
line="The game couldn't start: the picture library libSDL2_image-2.0.so.0 could not be loaded ($work/libs/libSDL2_image-2.0.so.0: file too short)"
echo "draw: status $status"
cat "$home/box.txt"
problem=""
[ "$status" -eq 1 ] || problem="$problem status $status, not 1;"
[ "$(cat "$home/err.txt")" = "$line" ] || problem="$problem standard error is not [$line];"
grep -q "^Load Level" "$home/out.txt" && problem="$problem the level loaded;"
grep -q "^closed message box: Quorlet Vantorium" "$home/box.txt" || problem="$problem no box was closed;"
if [ -n "$problem" ]; then
  echo "draw:$problem"
  tail -n 20 "$home/out.txt" "$home/err.txt" "$work/xvfb.txt"
  failed=1
fi

# The unpaced check draws nothing and needs no decoder.
home="$work/check"
fresh_home "$home" ''
LD_LIBRARY_PATH="$work/libs" ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$recording" timeout 120 "$game" \
  > "$home/out.txt" 2> "$home/err.txt"
status=$?
echo "check: status $status"
problem=""
[ "$status" -eq 0 ] || problem="$problem status $status, not 0;"
grep -q "^REPLAY PASSED" "$home/out.txt" || problem="$problem no REPLAY PASSED;"
grep -q "SDL2_image" "$home/out.txt" "$home/err.txt" && problem="$problem the library was named;"
if [ -n "$problem" ]; then
  echo "check:$problem"
  tail -n 20 "$home/out.txt" "$home/err.txt"
  failed=1
fi

kill -TERM "$xvfb"
wait "$xvfb" 2>/dev/null
if [ "$failed" -ne 0 ]; then
  echo "picture library run: failed"
  exit 1
fi
echo "picture library run: passed"
