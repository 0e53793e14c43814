#!/bin/sh
# Starts the game on an X server of its own (Xvfb), in fresh per-user folders,
# at the controls chooser, in the menus and in a level; kills the server
# under it (or, while the game starts, has a stand-in display go away at one
# request: while SDL opens it, and while the GL driver sets the window up)
# and checks each time that the game ended by itself with status 1,
# said so (and that it saves, unless nothing could be saved yet), reported
# nothing from a sanitizer or the allocator, and left its settings whole in
# their own place (and the level its resume save and its recording, which
# the headless check passes), with nothing written beside it. The level is
# then started again: it resumes from its save, continues the same
# recording in a second segment, and loses the display once more.
# Last another client destroys the window of a level under it, which Xlib
# answers by calling exit(): the level is saved and recorded just the same.
# Usage: display_loss_run.sh GAME_EXECUTABLE WORK_FOLDER BUILT_LEVEL
set -u
game=$1
work=$2
level=$3
here=$(dirname "$0")
. "$here/game_run_lib.sh"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "display loss run: passed (no Xvfb: skipped)"
  exit 0
fi
failed=0

# wait_for CONDITION PID: until the shell CONDITION holds, PID ended, or
# 120 s passed; true when the condition came to hold.
wait_for() {
  waited=0
  while [ "$waited" -lt 1200 ]; do
    eval "$1" && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
  return 1
}

# destroy_windows DISPLAY: destroys every window on DISPLAY below its root
# (all of them the game's), as any other client of the server may.
destroy_windows() {
  python3 - "$1" <<'EOF'
import ctypes
import sys

x = ctypes.CDLL("libX11.so.6")
window = ctypes.c_ulong
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, window, ctypes.POINTER(window), ctypes.POINTER(window),
                         ctypes.POINTER(ctypes.POINTER(window)), ctypes.POINTER(ctypes.c_uint)]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, window]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XSetErrorHandler.restype = ctypes.c_void_p
x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(sys.argv[1].encode())
if not display:
    sys.exit("cannot open the display " + sys.argv[1])
# A window listed may be gone before it is destroyed: Xlib's own handler
# would end the script for that.
ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x.XSetErrorHandler(ctypes.cast(ignore_errors, ctypes.c_void_p))
root, parent = window(), window()
children, count = ctypes.POINTER(window)(), ctypes.c_uint()
x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
             ctypes.byref(children), ctypes.byref(count))
for i in range(count.value):
    x.XDestroyWindow(display, children[i])
x.XSync(display, 0)
x.XCloseDisplay(display)
EOF
}

# recording_problem SEGMENTS: says what is wrong with the level's
# recording, unless it is the only one, of SEGMENTS segments, and passes the
# headless check.
recording_problem() {
  names=$(ls "$sandbox/recordings" 2>/dev/null | grep '\.qvxrec$')
  if [ "$(printf '%s\n' "$names" | grep -c .)" -ne 1 ]; then
    echo "; recordings: ${names:-none}"
    return
  fi
  check="$work/check"
  rm -rf "$check"
  mkdir -p "$check"
  verdict=$(cd "$check" && HOME="$check" XDG_DATA_HOME="$check/data" XDG_CONFIG_HOME="$check/config" \
    XDG_CACHE_HOME="$check/cache" ZTP_FAST=1 ZTP_NOAUDIO=1 ZTP_REPLAY="$sandbox/recordings/$names" \
    ZTP_REPLAY_LEVEL="$level" "$game" 2>&1)
  if ! printf '%s\n' "$verdict" | grep -qx "REPLAY PASSED $names" ||
    ! printf '%s\n' "$verdict" | grep -q " in $1 segment(s)"; then
    echo "; the recording's check: $(printf '%s\n' "$verdict" | grep '^REPLAY' | head -n 3 | tr '\n' ' ')"
  fi
}

# run NAME SETTINGS MARK DELAY KEPT [ARGUMENTS...]: the game, started with
# ARGUMENTS and SETTINGS, loses its display DELAY seconds after the shell
# condition MARK holds; its settings then hold the line KEPT. A NAME with a
# dash runs in the folders of the run named by its part before the dash, as
# that run left them (SETTINGS is then not used).
run() {
  name=$1
  settings=$2
  mark=$3
  delay=$4
  kept=$5
  shift 5
  home="$work/${name%%-*}"
  if [ "$home" = "$work/$name" ]; then
    fresh_home "$home" "$settings"
  else
    use_home "$home"
  fi
  mkdir -p "$home/cwd"
  if ! own_xvfb "$home"; then
    echo "$name: no X server"
    failed=1
    return
  fi
  # The starts that lose the display at a request see the server through a
  # stand-in that goes away there: RANDR is asked while SDL opens the
  # display, MIT-SHM by the GL driver while the window is made.
  display=$number
  cut=""
  case $name in
    opening) cut=RANDR ;;
    making) cut=MIT-SHM ;;
  esac
  if [ -n "$cut" ]; then
    python3 "$here/x_cut_proxy.py" "$number" "$cut" >"$home/proxy.txt" 2>&1 &
    proxy=$!
    wait_for '[ -s "$home/proxy.txt" ]' "$proxy"
    display=$(head -n 1 "$home/proxy.txt")
  fi
  # Freed memory filled (glibc; the sanitizers have their own): what runs on
  # destroyed objects at exit then reads garbage in the normal build too.
  # The menus show only in a window that shows.
  (cd "$home/cwd" && { [ "$name" != menus ] || unset ZTP_HIDDEN; } && DISPLAY=":$display" ZTP_NOAUDIO=1 LP_NUM_THREADS=0 MALLOC_PERTURB_=165 exec timeout -s KILL 300 "$game" "$@") \
    >"$home/out.txt" 2>&1 &
  pid=$!
  if ! wait_for "$mark" "$pid"; then
    echo "$name: [$mark] never held"
    failed=1
  fi
  sleep "$delay"
  # What it says: while SDL opens the display or the window is made there is
  # nothing to save yet.
  case $name in
    opening | making) line="Display lost: ending" ;;
    *) line="Display lost: saving and ending" ;;
  esac
  went=yes
  if [ -n "$cut" ]; then
    wait_for false "$pid"
    grep -qx cut "$home/proxy.txt" || went=no
    kill "$proxy" 2>/dev/null
    wait "$proxy" 2>/dev/null
  fi
  if [ "$name" = window ]; then
    # The game's next request on its window is a protocol error, which
    # Xlib's own handler answers by calling exit().
    destroy_windows ":$number"
    line="X Error of failed request"
    wait_for false "$pid"
  fi
  kill -TERM "$xvfb"
  wait "$xvfb" 2>/dev/null
  # What a server that did not end cleanly leaves, when it is ours.
  if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$number-lock")" = "$xvfb" ]; then
    rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"
  fi
  wait "$pid"
  status=$?
  sandbox="$home/data/QuorletVantorium/_sandbox"
  file="$sandbox/settings.txt"
  echo "$name: status $status"
  problem=""
  [ "$status" -eq 1 ] || problem="status $status"
  [ "$went" = yes ] || problem="$problem; the display never went"
  grep -q "^$line" "$home/out.txt" || problem="$problem; no line \"$line\""
  if grep -qE "Sanitizer|runtime error:|corrupted|double free|free\(\)|malloc\(\)" "$home/out.txt"; then
    problem="$problem; a sanitizer or allocator report"
  fi
  # Whole: the line expected, and nothing but KEY=VALUE lines (CR LF).
  lines=$(tr -d '\r' <"$file" 2>/dev/null)
  if ! printf '%s\n' "$lines" | grep -qx "$kept" || printf '%s\n' "$lines" | grep -qv '^[^=][^=]*='; then
    problem="$problem; settings not whole"
  fi
  case $name in
    level | window)
      [ -s "$sandbox/RESUME_NOVICELEVEL.sav" ] || problem="$problem; the level not saved"
      problem="$problem$(recording_problem 1)"
      ;;
    level-resumed)
      [ -s "$sandbox/RESUME_NOVICELEVEL.sav" ] || problem="$problem; the level not saved"
      problem="$problem$(recording_problem 2)"
      ;;
  esac
  [ -z "$(ls -A "$home/cwd")" ] || problem="$problem; files written in the working folder"
  others=$(find "$home" -name settings.txt ! -path "$file")
  [ -z "$others" ] || problem="$problem; settings written elsewhere: $others"
  if [ -n "$problem" ]; then
    echo "$name: $problem"
    cat "$home/out.txt" | tail -n 60
    failed=1
  fi
}

# The starts lose the display at once, through the stand-in. The chooser
# shows on a first start, once loading has ended (the game log says so),
# and is left after a moment on the display; the settings
# saved as the display goes count the start. The
# menus lose it at once when GTK has started and made the page engine's
# folder: while the view is still being made. The level once it started,
# and again once it resumed from its save. Last the level's window is
# destroyed under it by another client, which ends it through exit().
sandbox_of='$home/data/QuorletVantorium/_sandbox'
run opening 'Controls.Pick=false\n' true 0 'Controls.Pick=false' --level NOVICELEVEL
run making 'Controls.Pick=false\n' true 0 'Controls.Pick=false' --level NOVICELEVEL
loaded="grep -q ' Game: loaded, ' \"$sandbox_of/logs/game.log\" 2>/dev/null"
started="grep -q ' Level: started ' \"$sandbox_of/logs/game.log\" 2>/dev/null"
run chooser '' "$loaded" 2 'Game.Startups=1'
run menus 'Controls.Pick=false\n' '[ -d "$home/cache/QuorletVantorium/webkit" ]' 0 'Controls.Pick=false'
resumed="grep -q ' Level: resumed from save 1 ' \"$sandbox_of/logs/game.log\" 2>/dev/null"
run level 'Controls.Pick=false\n' "$started" 2 'Controls.Pick=false' --level NOVICELEVEL
run level-resumed again "$resumed" 2 'Controls.Pick=false' --level NOVICELEVEL
run window 'Controls.Pick=false\n' "$started" 2 'Controls.Pick=false' --level NOVICELEVEL
if [ "$failed" -ne 0 ]; then
  echo "display loss run: failed"
  exit 1
fi
echo "display loss run: passed"
