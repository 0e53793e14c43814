# Shared by the shell runs of the game; sourced, not run.

# use_home WORK: the per-user folders under WORK for the game started next.
use_home() {
  export HOME="$1" XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache"
  export TMPDIR="$1/tmp" ZTP_HIDDEN=1
}

# fresh_home WORK SETTINGS: empty per-user folders under WORK, with SETTINGS
# (lines, \n escapes read) as the game's settings file; without one when
# SETTINGS is empty, a first start (an empty file is one still arriving).
fresh_home() {
  rm -rf "$1"
  mkdir -p "$1/data" "$1/config" "$1/cache" "$1/tmp"
  chmod 700 "$1" "$1/tmp"
  use_home "$1"
  mkdir -p "$1/data/QuorletVantorium/_sandbox"
  [ -z "$2" ] || printf '%b' "$2" > "$1/data/QuorletVantorium/_sandbox/settings.txt"
}

# start_level GAME OUT: plays NOVICELEVEL in the background ($pid, output in
# OUT) and waits up to a minute until its level has loaded (or it ended).
start_level() {
  "$1" --level NOVICELEVEL > "$2" 2>&1 &
  pid=$!
  waited=0
  while ! grep -q "^Load Level" "$2" 2>/dev/null && [ "$waited" -lt 600 ] &&
    kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
}

# await PID TENTHS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds, PID has ended or TENTHS tenths have passed; succeeds as COMMAND
# last did.
await() {
  await_pid=$1
  await_left=$2
  shift 2
  while ! "$@" && [ "$await_left" -gt 0 ] && kill -0 "$await_pid" 2>/dev/null; do
    sleep 0.1
    await_left=$((await_left - 1))
  done
  "$@"
}

# has_line FILE PATTERN: FILE (perhaps not made yet) holds a line matching
# PATTERN.
has_line() { grep -q "$2" "$1" 2>/dev/null; }

# play_then_term GAME WORK SECONDS: plays NOVICELEVEL (output in WORK/out.txt)
# until its level has loaded and SECONDS more have passed, ends it with
# SIGTERM and leaves its exit status in $status.
play_then_term() {
  start_level "$1" "$2/out.txt"
  sleep "$3"
  kill -TERM "$pid"
  wait "$pid"
  status=$?
}

# own_xvfb FOLDER: an X server of the caller's own, its files in FOLDER; sets
# $xvfb (its process) and $number (its display), or says why not and fails.
own_xvfb() {
  # A number left by an earlier server would be read before this one writes.
  rm -f "$1/display.txt"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$1/display.txt" 2>"$1/xvfb.txt" &
  xvfb=$!
  waited=0
  while [ ! -s "$1/display.txt" ] && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  number=$(head -n 1 "$1/display.txt")
  [ -n "$number" ] && return 0
  echo "Xvfb did not start"
  cat "$1/xvfb.txt"
  kill "$xvfb" 2>/dev/null
  return 1
}
