#!/bin/sh
# Checks side by side in one home each give the verdict they give alone. A
# check (A) of a chain of restores is held at its start, its own folder made,
# waiting for what it checks on its standard input (ZTP_REPLAY=-, as the game
# hands it over). A second check (B) of another such chain then runs to its
# end in the same home and temporary folder: in a PID namespace of its own
# when the system allows one (a sandboxed start sharing the folders, where
# A's process id means nothing). B passes, and A's folder is still there
# after B's start and end; handed its input, A passes too, and nothing of
# either stays.
#   side_by_side.sh GAME HOSTILE_RECORDINGS BUNDLE PYTHON
game=$1 tool=$2 bundle=$3 python=$4
. "$(dirname "$0")/check_home.sh"
"$tool" "$bundle" "$home/recs" restores:2 restores:3 >/dev/null || { echo "side_by_side: no recording made"; exit 1; }
level=$(ls "$home/recs/levels/"* | head -n 1)
"$python" "$(dirname "$0")/forge_recording.py" input "$home/recs/restores_2.qvxrec" "$home/input" "$level" ||
  { echo "side_by_side: no input made"; exit 1; }
run() {
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 "$@"
}

mkfifo "$home/fifo"
run ZTP_REPLAY=- "$game" <"$home/fifo" >"$home/out-a" 2>/dev/null &
pid=$!
exec 3>"$home/fifo"
wait_for home_made || fail "A made no folder of its own"
a_home=$(ls "$temp" | grep '^ztp-check-')

inside=
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  inside="unshare --pid --fork --mount-proc"
else
  echo "side_by_side: no PID namespace here; B runs beside A in this one"
fi
run ZTP_REPLAY="$home/recs/restores_3.qvxrec" timeout 60 $inside "$game" >"$home/out-b" 2>/dev/null
code=$?
[ "$code" -eq 0 ] || fail "B exited with $code: $(grep '^REPLAY' "$home/out-b" | tr '\n' '|')"
grep -qx "REPLAY PASSED restores_3.qvxrec" "$home/out-b" || fail "B did not pass: $(grep '^REPLAY' "$home/out-b")"
[ -n "$a_home" ] && [ -d "$temp/$a_home" ] || fail "B removed A's folder"

cat "$home/input" >&3
exec 3>&-
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "A exited with $code: $(grep '^REPLAY' "$home/out-a" | tr '\n' '|')"
grep -qx "REPLAY PASSED restores_2.qvxrec" "$home/out-a" || fail "A did not pass: $(grep '^REPLAY' "$home/out-a")"
[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
