#!/bin/sh
# Records a walk-and-jump play of every level under FIXTURES with
# level_run --record and checks each recording headless in the game:
#   record_level_fixtures.sh LEVEL_RUN GAME FIXTURES MASKS
# prints "record_level_fixtures: passed" when every one verifies.
level_run=$1 game=$2 fixtures=$3 masks=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
count=0
for level in "$fixtures"/*.nubbo "$fixtures"/*.quorlet; do
  [ -f "$level" ] || continue
  name=$(basename "$level")
  count=$((count + 1))
  out=$("$level_run" "$level" --masks "$masks" --record "$work/recs_$name" --game-type 0 2>/dev/null)
  recorded=$(printf '%s\n' "$out" | sed -n 's/^recorded //p')
  if [ -z "$recorded" ] || [ ! -f "$work/recs_$name/$recorded" ]; then
    echo "$name: level_run recorded nothing"
    failed=1
    continue
  fi
  home="$work/home_$name"
  report=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$work/recs_$name/$recorded" "$game" 2>/dev/null)
  code=$?
  printf '%s\n' "$report" | grep '^REPLAY '
  if [ "$code" -ne 0 ] || ! printf '%s\n' "$report" | grep -q '^REPLAY PASSED '; then
    echo "$name: the game's check of its recording failed (exit $code)"
    failed=1
  fi
done
if [ "$count" -lt 3 ]; then
  echo "record_level_fixtures: only $count levels under $fixtures"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "record_level_fixtures: failed"
  exit 1
fi
echo "record_level_fixtures: passed"
