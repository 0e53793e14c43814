#!/bin/sh
# Starts the game in fresh per-user folders (the controls already chosen),
# ends it with SIGTERM once its level has started and run a moment, and checks that it ended with status 0 and that its
# settings file holds the run ("Game.Startups=1").
# Usage: sigterm_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
rm -rf "$work"
mkdir -p "$work/data" "$work/config" "$work/cache" "$work/tmp"
chmod 700 "$work" "$work/tmp"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export TMPDIR="$work/tmp" ZTP_NOAUDIO=1 ZTP_HIDDEN=1
mkdir -p "$work/data/QuorletVantorium/_sandbox"
printf 'Controls.Pick=false\n' > "$work/data/QuorletVantorium/_sandbox/settings.txt"
"$game" --level NOVICELEVEL > "$work/out.txt" 2>&1 &
pid=$!
waited=0
while ! grep -q "^Load Level" "$work/out.txt" 2>/dev/null && [ "$waited" -lt 600 ] &&
  kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
settings=$(find "$work" -name settings.txt | head -n 1)
echo "status $status"
if [ "$status" -ne 0 ] || [ -z "$settings" ] || ! grep -q "^Game.Startups=1" "$settings"; then
  cat "$work/out.txt"
  echo "sigterm run: failed"
  exit 1
fi
echo "sigterm run: passed"
