#!/bin/sh
# A check needs no lock and no file of its own to keep its play safe: on a
# file system that refuses locks (a preloaded library refuses them all) it
# gives the verdict it gives elsewhere and leaves nothing, and its folder
# goes with it.
#   working_note.sh GAME HOSTILE_RECORDINGS BUNDLE NO_LOCKS_LIBRARY
game=$1 tool=$2 bundle=$3 nolocks=$4
. "$(dirname "$0")/check_home.sh"
"$tool" "$bundle" "$home/recs" restores:2 >/dev/null || { echo "working_note: no recording made"; exit 1; }
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 ZTP_REPLAY="$home/recs/restores_2.qvxrec"
LD_PRELOAD="$nolocks" "$game" >"$home/out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "without locks: exit code $code, expected 0: $(grep '^REPLAY' "$home/out")"
grep -qx "REPLAY PASSED restores_2.qvxrec" "$home/out" || fail "without locks: $(grep '^REPLAY' "$home/out")"
[ -z "$(leftovers)" ] || fail "without locks: left $(leftovers)"
finish
