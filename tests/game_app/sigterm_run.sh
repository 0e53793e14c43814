#!/bin/sh
# Starts the game in fresh per-user folders (the controls already chosen),
# ends it with SIGTERM once its level has started and run a moment, and checks that it ended with status 0 and that its
# settings file holds the run ("Game.Startups=1").
# Usage: sigterm_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
. "$(dirname "$0")/game_run_lib.sh"
fresh_home "$work" 'Controls.Pick=false\n'
export ZTP_NOAUDIO=1
play_then_term "$game" "$work" 1
settings=$(find "$work" -name settings.txt | head -n 1)
echo "status $status"
if [ "$status" -ne 0 ] || [ -z "$settings" ] || ! grep -q "^Game.Startups=1" "$settings"; then
  cat "$work/out.txt"
  echo "sigterm run: failed"
  exit 1
fi
echo "sigterm run: passed"
