#!/bin/sh
# Checks side by side in one home each give the verdict they give alone. A
# check (A) of a chain of restores is held mid-way where it writes its second
# save, a FIFO put in that save's place, as working_files.sh holds it. A
# second check (B) of another such chain then runs to its end in the same
# home: in a PID namespace of its own when the system allows one (a sandboxed
# start sharing the data folder, where A's process id means nothing), and
# there with a note left behind under its own process id (1), naming a save
# of that id. B passes; the leftover goes; A's note, level copy and held save
# are all still there after B's start and end. Ended by SIGTERM, A then fails
# as it does alone, leaving nothing.
#   side_by_side.sh GAME HOSTILE_RECORDINGS BUNDLE
game=$1 tool=$2 bundle=$3
. "$(dirname "$0")/check_home.sh"
"$tool" "$bundle" "$home/recs" restores:2 restores:3 >/dev/null || { echo "side_by_side: no recording made"; exit 1; }
# The game in this home, unpaced, with more environment; "&" last runs it in
# the background as $pid (a shell function run with "&" would be a
# subshell of another process id).
run() {
  if [ "$1" = "&" ]; then
    shift
    env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
      ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 "$@" &
    pid=$!
  else
    env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
      ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC ZTP_FAST=1 "$@"
  fi
}

# A, held at its second save: a shell that stops itself, then becomes the
# game (of the same process id) once the FIFO is there.
run "&" ZTP_REPLAY="$home/recs/restores_2.qvxrec" sh -c 'kill -STOP $$; exec "$0"' "$game" >"$home/out-a" 2>/dev/null
wait_for stopped || fail "A never stopped"
held="$user/replay_${pid}_2.sav"
mkfifo "$held"
kill -CONT "$pid"
wait_for at_second_save || fail "A never came to its second save"
a_files="replay_working_$pid.txt replay_level_$pid.nubbo replay_${pid}_2.sav"
for f in $a_files; do [ -e "$user/$f" ] || fail "A has no $f"; done

# B, to its end; a hang (B waiting on A's FIFO) ends after a minute.
inside=
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  inside="unshare --pid --fork --mount-proc"
  printf 'save\tsandbox://replay_1_1.sav\n' >"$user/replay_working_1.txt"
  printf 'LEFT' >"$user/replay_1_1.sav"
else
  echo "side_by_side: no PID namespace here; B runs beside A in this one"
fi
run ZTP_REPLAY="$home/recs/restores_3.qvxrec" timeout 60 $inside "$game" >"$home/out-b" 2>/dev/null
code=$?
[ "$code" -eq 0 ] || fail "B exited with $code: $(grep '^REPLAY' "$home/out-b" | tr '\n' '|')"
grep -qx "REPLAY PASSED restores_3.qvxrec" "$home/out-b" || fail "B did not pass: $(grep '^REPLAY' "$home/out-b")"
for f in $a_files; do [ -e "$user/$f" ] || fail "B took A's $f"; done
if [ -n "$inside" ]; then
  [ ! -e "$user/replay_1_1.sav" ] || fail "the leftover of B's process id stayed"
  [ ! -e "$user/replay_working_1.txt" ] || fail "the note of B's process id stayed"
fi

# A ends as it does alone.
kill -TERM "$pid"
exec 3<>"$held"
wait "$pid"
code=$?
pid=
exec 3>&-
[ "$code" -eq 1 ] || fail "A exited with $code"
grep -q "^REPLAY   the check was ended before the recording's end$" "$home/out-a" ||
  fail "A's report: $(grep '^REPLAY' "$home/out-a" | tr '\n' '|')"
[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
