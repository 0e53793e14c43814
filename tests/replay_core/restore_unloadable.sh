#!/bin/sh
# The headless check of a two-segment recording in a bundle without the
# built levels: the check plays the level copy beside the recording, its
# restore too (the check's saves name its own copy, not the built-in level
# the recording was made on), and passes.
#   restore_unloadable.sh GAME FIXTURES_FOLDER WORK_FOLDER
# WORK_FOLDER must be on the file system of GAME (the game is linked there:
# it finds its bundle beside its own file).
game=$1 fixtures=$2 work=$3
rm -rf "$work"
mkdir -p "$work/bin/data" "$work/home" "$work/recs/levels"
trap 'rm -rf "$work"' EXIT
bin=$(dirname "$game")
ln "$game" "$work/bin/" 2>/dev/null || cp "$game" "$work/bin/"
for entry in "$bin"/*; do
  name=$(basename "$entry")
  [ "$name" = data ] || [ -e "$work/bin/$name" ] || ln -s "$entry" "$work/bin/$name"
done
for entry in "$bin"/data/*; do
  case "$entry" in *.nubbo) ;; *) ln -s "$entry" "$work/bin/data/" ;; esac
done
cp "$fixtures"/levels/* "$work/recs/levels/"
cp "$fixtures/NOVICELEVEL_RESUMED.qvxrec" "$work/recs/"
home=$work/home
out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$work/recs/NOVICELEVEL_RESUMED.qvxrec" \
  "$work/bin/$(basename "$game")" 2>/dev/null)
code=$?
printf '%s\n' "$out"
want="REPLAY   636 updates matched in 2 segment(s), won at update 636 (as recorded)"
if [ "$code" -ne 0 ] || ! printf '%s\n' "$out" | grep -qxF "$want"; then
  echo "restore_unloadable: expected code 0 and \"$want\", got code $code"
  exit 1
fi
echo "restore_unloadable: passed"
