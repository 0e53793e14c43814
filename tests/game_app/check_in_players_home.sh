#!/bin/sh
# The headless check, a glitch test and the touch test in the home of a
# player who has picked the controls, with the menus on (no ZTP_HIDDEN) and a
# display: they open no menu (the check gives its verdict under an
# address-space limit far below what the menus' web engine takes), and leave
# the player's settings as they were. The glitch and touch tests and the
# menus' self-test then keep to folders of their own: the player's folders
# stay as they were, byte for byte, the menus' web storage included.
# Usage: check_in_players_home.sh GAME RECORDING WORK_FOLDER
set -u
game=$1
recording=$2
work=$3
. "$(dirname "$0")/game_run_lib.sh"
export ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC LP_NUM_THREADS=0
fresh_home "$work" 'Controls.Pick=false\nGame.Startups=3\nGraphics.Resolution=1280x720\n'
unset ZTP_HIDDEN
sandbox="$work/data/QuorletVantorium/_sandbox"
cp "$sandbox/settings.txt" "$work/settings.before"
failed=0
(
  ulimit -v 600000
  exec timeout 120 env ZTP_REPLAY="$recording" "$game"
) >"$work/out.txt" 2>"$work/err.txt"
status=$?
grep '^REPLAY' "$work/out.txt"
[ "$status" -eq 0 ] || { echo "players home: the check ended with status $status: $(tail -n 3 "$work/err.txt")"; failed=1; }
[ "$(grep '^REPLAY' "$work/out.txt" | head -n 1)" = "REPLAY PASSED $(basename "$recording")" ] ||
  { echo "players home: no verdict first"; failed=1; }
# The menus' web engine keeps its data under the cache folder once it starts.
[ -z "$(find "$work/cache" -ipath '*webkit*' | head -n 1)" ] || { echo "players home: the menus' web engine started"; failed=1; }
players() {
  for folder in "$work/data/QuorletVantorium" "$work/cache/QuorletVantorium"; do
    [ -d "$folder" ] || continue
    (cd "$folder" && find . | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2)
  done
}
echo '{"NOVICELEVEL":{"time":1234}}' >"$sandbox/wins.json"
players >"$work/players.before"
# The glitch and touch tests start their levels themselves; the menus'
# self-test drives the pages.
for tool in ZTP_GLITCHTEST=leftedge QVX_TOUCHTEST= QVX_WEBMENU_CHECK=protocol; do
  timeout 120 env ZTP_PHYSICS=2 "$tool" "$game" >"$work/tool.txt" 2>&1
  status=$?
  [ "$status" -eq 0 ] || { echo "players home: $tool ended with status $status: $(tail -n 3 "$work/tool.txt")"; failed=1; }
done
players >"$work/players.after"
cmp -s "$work/players.before" "$work/players.after" ||
  { echo "players home: the player's folders changed: $(diff "$work/players.before" "$work/players.after" | head -n 8)"; failed=1; }
cmp -s "$work/settings.before" "$sandbox/settings.txt" || { echo "players home: the settings changed"; failed=1; }
[ -z "$(ls "$sandbox" | grep '^replay')" ] || { echo "players home: files left: $(ls "$sandbox")"; failed=1; }
if [ "$failed" -ne 0 ]; then
  echo "check in a player's home: failed"
  exit 1
fi
echo "check in a player's home: passed"
