#!/bin/sh
# The preview's tick mode on a stored recording, paced: the picture is
# written, it differs from the level-mode picture of the same level, and the
# replay's working files (its level copy, the level put at its recorded
# place and the folder made for it) are gone when it ends.
#   preview_tick.sh GAME RECORDING LEVEL
game=$1 recording=$2 level=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
sandbox="$home/data/QuorletVantorium/_sandbox"
run() {
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 "$@" "$game" 2>/dev/null
}
left_behind() {
  left=$(cd "$sandbox" && find . -name 'replay_*' -o -name 'PLACED*' -o -name 'PREVIEWED*')
  [ -z "$left" ] || { echo "preview_tick: $1 left $left"; exit 1; }
}
out=$(run QVX_PREVIEW_TICK=300 ZTP_REPLAY="$recording" QVX_PREVIEW_OUT="$home/tick.png")
code=$?
printf '%s\n' "$out"
[ "$code" -eq 0 ] || { echo "preview_tick: exit code $code"; exit 1; }
printf '%s\n' "$out" | grep -qx "PREVIEW WROTE $home/tick.png" || { echo "preview_tick: no PREVIEW WROTE line"; exit 1; }
left_behind "the tick-mode preview"
# The text form of the same play, its level recorded in a folder of the
# player's that the replay makes.
fixtures=$(dirname "$recording")
mkdir -p "$home/recs/levels"
cp "$fixtures"/levels/* "$home/recs/levels/"
sed 's|^level_file=.*|level_file=sandbox://PREVIEWED/PLACED.nubbo|' "$fixtures/NOVICELEVEL_TEXT.ztprec" \
  >"$home/recs/placed.ztprec"
out=$(run QVX_PREVIEW_TICK=50 ZTP_REPLAY="$home/recs/placed.ztprec" QVX_PREVIEW_OUT="$home/placed.png")
code=$?
[ "$code" -eq 0 ] && [ -s "$home/placed.png" ] || { echo "preview_tick: the placed level's preview: $code $out"; exit 1; }
left_behind "the preview of a level at its recorded place"
# (an empty ZTP_REPLAY starts no check)
out=$(run ZTP_REPLAY= QVX_PREVIEW_LEVEL="$level" QVX_PREVIEW_OUT="$home/level.png")
[ $? -eq 0 ] || { echo "preview_tick: level mode failed: $out"; exit 1; }
if cmp -s "$home/tick.png" "$home/level.png"; then
  echo "preview_tick: the tick-mode picture is the level-mode picture"
  exit 1
fi
# Past the recording's end: a failure without a picture.
out=$(run ZTP_FAST=1 QVX_PREVIEW_TICK=100000 ZTP_REPLAY="$recording" QVX_PREVIEW_OUT="$home/late.png")
code=$?
printf '%s\n' "$out" | grep -qx "PREVIEW FAILED the recording ends before tick 100000" ||
  { echo "preview_tick: no failure line past the end"; exit 1; }
[ "$code" -eq 1 ] && [ ! -e "$home/late.png" ] || { echo "preview_tick: exit code $code past the end"; exit 1; }
echo "preview_tick: passed"
