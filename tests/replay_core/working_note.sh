#!/bin/sh
# The check's note of its working files when it can't be the usual one.
# Something else at the note's name (here a folder): the check notes its
# files under the next name, so that killed mid-way (held writing its second
# save into a FIFO) it leaves nothing the next check's start does not sweep.
# A file system that refuses locks (a preloaded library refuses them all):
# the check can't keep its files safe from another start's sweep, so it
# fails at once with its report and the reason, and leaves nothing, no
# empty note either.
#   working_note.sh GAME HOSTILE_RECORDINGS BUNDLE NO_LOCKS_LIBRARY
game=$1 tool=$2 bundle=$3 nolocks=$4
. "$(dirname "$0")/check_home.sh"
"$tool" "$bundle" "$home/recs" restores:2 >/dev/null || { echo "working_note: no recording made"; exit 1; }
recording="$home/recs/restores_2.qvxrec"

export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 ZTP_REPLAY="$recording"
# Whether the process $pid waits to open a FIFO for writing.
at_fifo() { [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = wait_for_partner ]; }

# Something else at the note's name; the check is started stopped, so that
# the folder, named with its process id, is there first.
sh -c 'kill -STOP $$; exec "$0"' "$game" >"$home/out" 2>/dev/null &
pid=$!
wait_for stopped || fail "the check never stopped"
mkdir "$user/replay_working_$pid.txt"
for tag in "$pid" "$pid-2"; do mkfifo "$user/replay_${tag}_2.sav"; done
kill -CONT "$pid"
wait_for at_fifo || fail "the check never came to its second save"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
rmdir "$user/replay_working_$pid.txt"
rm -f "$user/replay_${pid}_2.sav" "$user/replay_${pid}-2_2.sav"
pid=
[ -n "$(leftovers)" ] || fail "the killed check left nothing to sweep"
"$game" >"$home/out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the check after the killed one: exit code $code: $(cat "$home/out")"
[ -z "$(leftovers)" ] || fail "after the next check: left $(leftovers)"

# No locks at all.
LD_PRELOAD="$nolocks" "$game" >"$home/out" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "without locks: exit code $code, expected 1"
grep -q "^REPLAY FAILED restores_2.qvxrec$" "$home/out" || fail "without locks: no failed report: $(cat "$home/out")"
grep -q "^REPLAY   the check's working files can't be noted: the note $user/replay_working_[0-9]*.txt couldn't be made and locked: No locks available$" "$home/out" ||
  fail "without locks: no reason: $(cat "$home/out")"
[ -z "$(leftovers)" ] || fail "without locks: left $(leftovers)"
finish
