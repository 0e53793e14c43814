# Shared by the shell runs of the game; sourced, not run.

# fresh_home WORK SETTINGS: empty per-user folders under WORK, with SETTINGS
# (lines, \n escapes read) as the game's settings file.
fresh_home() {
  rm -rf "$1"
  mkdir -p "$1/data" "$1/config" "$1/cache" "$1/tmp"
  chmod 700 "$1" "$1/tmp"
  export HOME="$1" XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache"
  export TMPDIR="$1/tmp" ZTP_HIDDEN=1
  mkdir -p "$1/data/QuorletVantorium/_sandbox"
  printf '%b' "$2" > "$1/data/QuorletVantorium/_sandbox/settings.txt"
}

# play_then_term GAME WORK SECONDS: plays NOVICELEVEL (output in WORK/out.txt)
# until its level has loaded and SECONDS more have passed, ends it with
# SIGTERM and leaves its exit status in $status.
play_then_term() {
  "$1" --level NOVICELEVEL > "$2/out.txt" 2>&1 &
  pid=$!
  waited=0
  while ! grep -q "^Load Level" "$2/out.txt" 2>/dev/null && [ "$waited" -lt 600 ] &&
    kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep "$3"
  kill -TERM "$pid"
  wait "$pid"
  status=$?
}
