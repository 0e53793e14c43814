#!/bin/sh
# Signals sent to a game playing NOVICELEVEL in fresh per-user folders:
# SIGHUP saves and ends as SIGTERM does (status 0, the resume save and the
# settings written); more quit signals that come while the quit saves (a
# session's logout sends SIGTERM and SIGHUP together) change nothing;
# SIGUSR1, SIGUSR2 and SIGPIPE leave the game playing; and standard output
# closed under the game (the pipe's reader gone) never ends it. With
# "menus" the game opens on its menu pages instead, whose web engine has a
# handler of SIGUSR1 of its own: SIGUSR1, SIGUSR2 and SIGPIPE leave it
# running, and SIGHUP ends it with its settings saved.
# Usage: signals_run.sh GAME_EXECUTABLE WORK_FOLDER [menus]
set -u
game=$1
work=$2
mode=${3:-level}
. "$(dirname "$0")/game_run_lib.sh"
export ZTP_NOAUDIO=1 LP_NUM_THREADS=0
failed=0
fail() {
  echo "$1"
  failed=1
}

# saved NAME: the quit wrote the level's resume save and the settings.
saved() {
  sandbox="$XDG_DATA_HOME/QuorletVantorium/_sandbox"
  [ -s "$sandbox/RESUME_NOVICELEVEL.sav" ] || fail "$1: no resume save"
  grep -q "^Game.Startups=1" "$sandbox/settings.txt" 2>/dev/null || fail "$1: the settings were not saved"
}

# ended NAME: the game ended by itself with status 0.
ended() {
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$1: status $status, not 0"
  saved "$1"
}

if [ "$mode" = menus ]; then
  fresh_home "$work/menus" 'Controls.Pick=false\n'
  unset ZTP_HIDDEN
  "$game" > "$work/menus/out.txt" 2>&1 &
  pid=$!
  waited=0
  while ! grep -q "^WEBMENU ready" "$work/menus/out.txt" && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  grep -q "^WEBMENU ready" "$work/menus/out.txt" || fail "menus: the pages did not open"
  for signal in USR1 USR2 PIPE USR1; do
    kill -"$signal" "$pid" 2>/dev/null
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -HUP "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "menus: status $status after SIGHUP, not 0"
    grep -q "^Game.Startups=1" "$XDG_DATA_HOME/QuorletVantorium/_sandbox/settings.txt" ||
      fail "menus: the settings were not saved"
  else
    wait "$pid"
    fail "menus: ended by SIGUSR1, SIGUSR2 or SIGPIPE with status $?"
  fi
  if [ "$failed" -ne 0 ]; then
    tail -n 5 "$work/menus/out.txt"
    echo "signals run: failed"
    exit 1
  fi
  echo "signals run: passed"
  exit 0
fi

# A hang-up alone.
fresh_home "$work/hup" 'Controls.Pick=false\n'
start_level "$game" "$work/hup/out.txt"
sleep 1
kill -HUP "$pid"
ended hup

# The quit of a SIGTERM, and more quit signals while it saves.
fresh_home "$work/many" 'Controls.Pick=false\n'
start_level "$game" "$work/many/out.txt"
sleep 1
kill -TERM "$pid"
kill -HUP "$pid"
for signal in INT HUP TERM HUP INT TERM HUP; do
  sleep 0.05
  kill -"$signal" "$pid" 2>/dev/null
done
ended many

# Signals that ask nothing of the game: it plays on, and a SIGTERM then
# saves as always.
fresh_home "$work/other" 'Controls.Pick=false\n'
start_level "$game" "$work/other/out.txt"
for signal in USR1 USR2 PIPE; do
  kill -"$signal" "$pid"
done
sleep 1
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  ended other
else
  wait "$pid"
  fail "other: ended by SIGUSR1, SIGUSR2 or SIGPIPE with status $?"
fi

# Standard output a pipe whose reader leaves after the first line: every
# line the game writes there afterwards goes nowhere. The game log tells
# when the level has loaded.
fresh_home "$work/pipe" 'Controls.Pick=false\n'
mkfifo "$work/pipe/out"
"$game" --level NOVICELEVEL > "$work/pipe/out" 2> "$work/pipe/err.txt" &
pid=$!
exec 4< "$work/pipe/out"
IFS= read -r first <&4
exec 4<&-
log="$XDG_DATA_HOME/QuorletVantorium/_sandbox/logs/game.log"
waited=0
while ! grep -q "Load Level" "$log" 2>/dev/null && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
sleep 1
if kill -0 "$pid" 2>/dev/null; then
  grep -q "Load Level" "$log" || fail "pipe: the level did not load"
  kill -TERM "$pid"
  ended pipe
else
  wait "$pid"
  fail "pipe: ended with status $? once its standard output was closed after \"$first\""
fi

if [ "$failed" -ne 0 ]; then
  for f in hup many other; do
    echo "--- $f"
    tail -n 5 "$work/$f/out.txt"
  done
  echo "signals run: failed"
  exit 1
fi
echo "signals run: passed"
