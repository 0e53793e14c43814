#!/bin/sh
# A first start on an X server of its own (Xvfb), in fresh per-user folders,
# with the window shown: the controls chooser comes first, one key press of
# the letter layout (D, sent through the X server by xdotool) picks it, the
# settings then hold the letter layout and the title page of the menus opens.
# Usage: chooser_key_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
. "$(dirname "$0")/game_run_lib.sh"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "no $tool: scripts/install-deps installs it"
    echo "chooser key run: failed"
    exit 1
  fi
done

home="$work/first-start"
fresh_home "$home" ''
rm -f "$home/data/QuorletVantorium/_sandbox/settings.txt"
unset ZTP_HIDDEN
sandbox="$home/data/QuorletVantorium/_sandbox"
if ! own_xvfb "$home"; then
  echo "chooser key run: failed"
  exit 1
fi
DISPLAY=":$number" ZTP_NOAUDIO=1 LP_NUM_THREADS=0 timeout -s KILL 300 "$game" >"$home/out.txt" 2>&1 &
pid=$!

# wait_for CONDITION SECONDS: until the shell CONDITION holds (true), the game
# ended or the seconds passed (false).
wait_for() {
  waited=0
  while [ "$waited" -lt $(($2 * 10)) ]; do
    eval "$1" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
  return 1
}

problem=""
# Loading has ended (the game log says so, right before the first screen)
# and the chooser shows.
if ! wait_for "grep -q ' Game: loaded, ' '$sandbox/logs/game.log' 2>/dev/null" 120; then
  problem="the game never finished loading;"
elif grep -q '^Controls.Pick=false' "$sandbox/settings.txt"; then
  problem="the chooser was passed before a key;"
else
  # The key goes where the keyboard focus is: on the game's window.
  window=$(DISPLAY=":$number" timeout 60 xdotool search --sync --onlyvisible --name 'Quorlet Vantorium' | head -n 1)
  [ -n "$window" ] && DISPLAY=":$number" timeout 20 xdotool windowfocus --sync "$window"
  sleep 0.5
  DISPLAY=":$number" xdotool key d
  if ! wait_for "grep -q '^Controls.Pick=false' '$sandbox/settings.txt' 2>/dev/null" 20; then
    problem="$problem the key picked nothing;"
  else
    settings=$(tr -d '\r' <"$sandbox/settings.txt")
    for line in Controls.Left=4 Controls.Right=7 Controls.Up=26 Controls.Down=22 Controls.Jump=44 \
      Controls.Shoot=13 Controls.Rocket=15 Controls.RocketUp=12; do
      printf '%s\n' "$settings" | grep -qx "$line" || problem="$problem no $line;"
    done
    if ! wait_for "grep -q 'Web menus: ready' '$sandbox/logs/game.log' 2>/dev/null" 120; then
      problem="$problem the title page never opened;"
    fi
  fi
fi

kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
kill -TERM "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
if [ -n "$problem" ]; then
  echo "$problem"
  tail -n 40 "$home/out.txt"
  echo "chooser key run: failed"
  exit 1
fi
echo "chooser key run: passed"
