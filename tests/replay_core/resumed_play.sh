#!/bin/sh
# A play of NOVICELEVEL recorded by the game, ended by SIGTERM (which writes
# the resume save), then resumed by a second start into a second segment of
# the same recording. A third start resumes it while the recording can't be
# written: left, it writes its resume save all the same and the file stays
# whole; the fourth start, resumed from that save, which the file lacks,
# records its play in a new file that carries the save and says why in the
# game log. A fifth start resumes that file while the resume save can't be
# written: the game log says so, and the sixth start, resumed from the save
# before, numbers its own save after the one that failed. The game's
# headless check, with the built level in place of a level copy, passes the
# first recording with its two segments and the new one from the save it
# carries.
# Usage: resumed_play.sh GAME PYTHON WORK_FOLDER BUILT_LEVEL
set -u
game=$1 python=$2 work=$3 level=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../game_app/game_run_lib.sh"  # fresh_home
fail() {
  echo "resumed play: $1"
  [ -f "$work/out.txt" ] && tail -n 30 "$work/out.txt"
  echo "resumed play: failed"
  exit 1
}
# A file a failed run left unwritable goes with the rest.
[ -d "$work" ] && chattr -R -i "$work" 2>/dev/null
fresh_home "$work" 'Controls.Pick=false\n'
export ZTP_NOAUDIO=1 TZ=UTC
unset QVX_RECORDINGS ZTP_REPLAY
recordings="$work/data/QuorletVantorium/_sandbox/recordings"
log="$work/data/QuorletVantorium/_sandbox/logs/game.log"

# play WHAT: starts the game's NOVICELEVEL, waits until the game log says the
# level WHAT ("started", "resumed"), lets it run two seconds and ends the game
# with SIGTERM; its exit status in $status.
said() {
  n=$(grep -c "Level: $1 " "$log" 2>/dev/null)
  echo "${n:-0}"
}
play() {
  before=$(said "$1")
  "$game" --level NOVICELEVEL > "$work/out.txt" 2>&1 &
  pid=$!
  waited=0
  while [ "$(said "$1")" = "$before" ] && [ "$waited" -lt 600 ] &&
    kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 2
  kill -TERM "$pid"
  wait "$pid"
  status=$?
}

play started
[ "$status" -eq 0 ] || fail "the first play ended with status $status"
names=$(ls "$recordings" 2>/dev/null)
[ "$(printf '%s\n' "$names" | grep -c .)" -eq 1 ] || fail "recordings after the first play: $names"
case "$names" in
  [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9]_NOVICELEVEL.qvxrec) ;;
  *) fail "recording name $names" ;;
esac
[ ! -e "$recordings/levels" ] || fail "a level copy was made without QVX_RECORDINGS"
grep -q "Level: started data://NOVICELEVEL.nubbo, recording $names" "$log" || fail "no game log line of the start"
grep -q "Level: saved to " "$log" || fail "no game log line of the save"
grep -q "Level: ended, recording $names finished" "$log" || fail "no game log line of the end"
[ -f "$work/data/QuorletVantorium/_sandbox/RESUME_NOVICELEVEL.sav" ] || fail "no resume save"

play resumed
[ "$status" -eq 0 ] || fail "the second play ended with status $status"
[ "$(ls "$recordings" | grep -c qvxrec)" -eq 1 ] || fail "the resumed play made another recording: $(ls "$recordings")"
records=$("$python" "$here/../../tools/recording_model.py" records "$recordings/$names") || fail "the model can't read it"
segments=$(printf '%s\n' "$records" | grep -c '^S ')
[ "$segments" -eq 2 ] || fail "$segments segments in the recording"
printf '%s\n' "$records" | grep -q '^R 0 0 0 0 1 ' || fail "the second segment is not restored from save 1"

# The recording made unwritable: immutable where the file system allows it,
# else (not as root, who writes anyway) its folder made read-only.
whole="$work/whole.qvxrec"
cp "$recordings/$names" "$whole"
blocked=""
if chattr +i "$recordings/$names" 2>/dev/null; then
  blocked=file
elif [ "$(id -u)" -ne 0 ] && chmod a-w "$recordings"; then
  blocked=folder
fi
unblock() {
  case $blocked in
    file) chattr -i "$recordings/$names" ;;
    folder) chmod u+w "$recordings" ;;
    save) chattr -i "$work/data/QuorletVantorium/_sandbox/RESUME_NOVICELEVEL.sav" ;;
  esac
  blocked=""
}
trap unblock EXIT
if [ -n "$blocked" ]; then
  save="$work/data/QuorletVantorium/_sandbox/RESUME_NOVICELEVEL.sav"
  cp "$save" "$work/save.before"
  play resumed
  unblock
  [ "$status" -eq 0 ] || fail "the third play ended with status $status"
  grep -q "Level: couldn't write .*$names" "$log" || fail "no game log line of the failed write"
  cmp -s "$work/save.before" "$save" && fail "no save after the failed write"
  cmp -s "$whole" "$recordings/$names" || fail "the recording changed though it could not be written"

  play resumed
  [ "$status" -eq 0 ] || fail "the fourth play ended with status $status"
  cmp -s "$whole" "$recordings/$names" || fail "the recording gained the play resumed from a save it lacks"
  apart=$(ls "$recordings" | grep qvxrec | grep -vx "$names")
  [ "$(printf '%s\n' "$apart" | grep -c .)" -eq 1 ] || fail "recordings after the fourth play: $(ls "$recordings")"
  grep -q "Level: recording $names doesn't hold save 3 (a write of it failed or was cut short); this play is recorded in $apart" "$log" ||
    fail "no game log line of the new recording"
  [ "$(grep -c "doesn't hold" "$log")" -eq 1 ] || fail "more than one line of the new recording"
  model="$python $here/../../tools/recording_model.py records"
  [ "$($model "$whole" | grep '^H ')" = "$($model "$recordings/$apart" | grep '^H ' | grep -v '^H carried_from ')" ] ||
    fail "the new recording's header differs"
  $model "$recordings/$apart" | grep -qx "H carried_from $names" || fail "the new recording does not name the one before"
  $model "$recordings/$apart" | grep -v '^H ' | head -n 1 | grep -q '^R 0 0 0 0 3 ' ||
    fail "the new recording does not begin with save 3"

  # The resume save can't be replaced (immutable): the game log says the
  # progress couldn't be saved, and calls nothing saved.
  if chattr +i "$save" 2>/dev/null; then
    blocked=save
    cp "$save" "$work/save.before"
    lines=$(wc -l < "$log")
    play resumed
    unblock
    [ "$status" -eq 0 ] || fail "the fifth play ended with status $status"
    cmp -s "$work/save.before" "$save" || fail "the immutable save changed"
    said=$(tail -n +$((lines + 1)) "$log")
    printf '%s\n' "$said" |
      grep -q "Level: the level's progress couldn't be saved to sandbox://RESUME_NOVICELEVEL.sav: writing it is not allowed" ||
      fail "no game log line of the failed save"
    printf '%s\n' "$said" | grep -q "Level: saved to" && fail "the failed save was called saved"
    play resumed
    [ "$status" -eq 0 ] || fail "the sixth play ended with status $status"
    saves=$($model "$recordings/$apart" | grep -o 'save between' -c)
    [ "$saves" -eq 3 ] || fail "$saves saves in the new recording"
    $model "$recordings/$apart" | grep '^E .* save between' | awk '{print $6}' | tr '\n' ' ' | grep -qx '4 5 6 ' ||
      fail "the new recording's saves are not numbered 4, 5, 6: $($model "$recordings/$apart" | grep save)"
    segments=3
  else
    echo "resumed play: the save can't be made immutable here; its failed write is not tried"
    segments=1
  fi
else
  echo "resumed play: the recording can't be made unwritable here; the failed write is not tried"
fi

home=$(mktemp -d)
trap 'unblock; rm -rf "$home"' EXIT
out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 ZTP_REPLAY="$recordings/$names" ZTP_REPLAY_LEVEL="$level" "$game" 2>/dev/null)
code=$?
printf '%s\n' "$out"
[ "$code" -eq 0 ] || fail "the headless check exited with $code"
printf '%s\n' "$out" | grep '^REPLAY ' | head -n 1 | grep -qx "REPLAY PASSED $names" || fail "the check's first line"
printf '%s\n' "$out" | grep -q "in 2 segment(s)" || fail "the check did not replay both segments"
if [ -n "${apart:-}" ]; then
  out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 ZTP_REPLAY="$recordings/$apart" ZTP_REPLAY_LEVEL="$level" "$game" 2>/dev/null)
  code=$?
  printf '%s\n' "$out"
  # The recording before it lacks save 3: the play is verified from the
  # save alone, a verdict of its own.
  [ "$code" -eq 3 ] || fail "the headless check of the new recording exited with $code"
  printf '%s\n' "$out" | grep '^REPLAY ' | head -n 1 | grep -qx "REPLAY FROM-SAVE $apart" ||
    fail "the first line of the check of the new recording"
  printf '%s\n' "$out" |
    grep -qx "REPLAY   verified from save 3, which the recording carries; the play before it isn't verified: $names, named as holding it, has no save 3 (a write of it failed or was cut short)" ||
    fail "the check of the new recording did not start from the save it carries"
  printf '%s\n' "$out" | grep -q "in $segments segment(s)" || fail "the check did not replay the new recording's segments"
fi
echo "resumed play: passed"
