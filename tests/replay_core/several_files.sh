#!/bin/sh
# A play in several recordings, each after the first carrying the save it
# starts from: checked whole from the level's start when the recordings
# before it are beside it (each earlier one up to the save the next restores,
# the carried save restoring what the check's own does), from the carried
# save alone (status 3) when they are not, and refused when a file is forged.
# What a file says never starts a line of the report.
#   several_files.sh GAME PYTHON FIXTURES
set -u
game=$1 python=$2 fixtures=$3
name=several_files
. "$(cd "$(dirname "$0")" && pwd)/check_cases.sh"
carried=NOVICELEVEL_CARRIED.qvxrec
before=$($model "$fixtures/$carried" | sed -n 's/^H carried_from //p')
[ -n "$before" ] || fail "the fixture names no recording before it"
fresh() {  # a folder with the level copies and the carried recording
  rm -rf "$work/recs"
  mkdir "$work/recs"
  cp -r "$fixtures/levels" "$work/recs/"
  cp "$fixtures/$carried" "$work/recs/"
}

fresh
check "$work/recs/$carried"
expect alone 3 "REPLAY FROM-SAVE $carried" \
  "REPLAY   verified from save 1, which the recording carries; the play before it isn't verified: $before, which holds it, isn't beside the recording"

# The play it goes on from: saved between ticks 300 and 301, as the save it
# carries was.
cp "$fixtures/NOVICELEVEL_RESUMED_LEFT.qvxrec" "$work/recs/$before"
check "$work/recs/$carried"
expect whole 0 "REPLAY PASSED $carried" \
  "REPLAY   verified from the level's start through 2 files: $before, $carried"
# The file before up to its save 1 (300 updates), then the carried file.
printf '%s\n' "$out" | grep -qx "REPLAY   636 updates matched in 2 segment(s), won at update 636 (as recorded)" ||
  fail "whole: the updates of the path: $out"
# The viewer watches it whole, from the level's start.
home=$(mktemp -d "$work/home.XXXXXX")
mkdir -p "$home/data/QuorletVantorium/_sandbox"
printf 'Controls.Pick=false\n' >"$home/data/QuorletVantorium/_sandbox/settings.txt"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC QVX_VIEWER_CHECK=1 QVX_RUN="$work/recs/$carried" "$game" >"$work/out" 2>/dev/null ||
  fail "the viewer of the whole play: $(grep '^VIEWER' "$work/out")"
grep -qx "VIEWER won at update 636, 636 updates on the way" "$work/out" ||
  fail "the viewer did not watch the whole play: $(grep '^VIEWER' "$work/out")"
rm -rf "$home"

# The file before recorded again by a check (in the current form, noting
# the saves as the file it replays noted them): the carried file still
# checks whole with it.
rm -rf "$work/again"
mkdir "$work/again"
check "$work/recs/$before" QVX_RECORDINGS="$work/again"
again=$(ls "$work/again" | grep '\.qvxrec$')
[ -n "$again" ] || fail "the file before wasn't recorded again: $out"
fresh
cp "$work/again/$again" "$work/recs/$before"
check "$work/recs/$carried"
expect "whole after the file before was recorded again" 0 "REPLAY PASSED $carried" \
  "REPLAY   verified from the level's start through 2 files: $before, $carried"

# Merged plays: a recording there whose save 1 is another state (made after
# tick 450 on one machine, while the carried file goes on from a save 1 made
# after tick 300 on another, and the first machine's recordings were copied
# over the second's). The carried file goes on from another history: it is
# verified from its save alone, and its play from there is genuine.
cp "$fixtures/NOVICELEVEL_LEFT.qvxrec" "$work/recs/$before"
check "$work/recs/$carried"
expect "another save" 3 "REPLAY FROM-SAVE $carried" \
  "REPLAY   verified from save 1, which the recording carries; the play before it isn't verified: save 1 isn't byte for byte the one $before made"
printf '%s\n' "$out" | grep -qx "REPLAY   336 updates matched in 1 segment(s), won in update 336 of them" ||
  fail "another save: the updates from the save: $out"

# The carried save itself forged beside the genuine file before it: one
# junk byte, zeros, the robot moved onto the goal. Another save than the
# file before made is checked alone, where its play isn't what it restores.
for forgery in junk zeros robot-on-goal; do
  fresh
  cp "$fixtures/NOVICELEVEL_RESUMED_LEFT.qvxrec" "$work/recs/$before"
  $forge carried-save "$fixtures/$carried" "$work/recs/$carried" "$forgery"
  check "$work/recs/$carried"
  [ "$forgery" = robot-on-goal ] && why="REPLAY   the state right after restoring save 1 differs:" ||
    why="REPLAY   save 1, which $carried carries, can't be restored on the recording's level"
  expect "a carried save of $forgery" 1 "REPLAY FAILED $carried" "$why"
done

# The play through the carried file, not another branch: the file before
# goes on to a win after its save 1, the carried file leaves after 100
# updates. No win is told.
fresh
cp "$fixtures/NOVICELEVEL_RESUMED.qvxrec" "$work/recs/$before"
$forge end "$fixtures/$carried" "$work/recs/$carried" 100 2
check "$work/recs/$carried"
expect "another branch's win" 0 "REPLAY PASSED $carried" "REPLAY   400 updates matched in 2 segment(s)"
printf '%s\n' "$out" | grep -q "won at\|^REPLAY   timer:" && fail "another branch's win was told: $out"

# One without save 1, or of another level.
for other in NOVICELEVEL.qvxrec ELECTRICMAYHEM.qvxrec; do
  cp "$fixtures/$other" "$work/recs/$before"
  check "$work/recs/$carried"
  [ "$other" = NOVICELEVEL.qvxrec ] && why="$before, named as holding it, has no save 1 (a write of it failed or was cut short)" ||
    why="$before, named as holding it, is a play of another level or in another way"
  expect "$other before it" 3 "REPLAY FROM-SAVE $carried" \
    "REPLAY   verified from save 1, which the recording carries; the play before it isn't verified: $why"
done

# Forged: another level's header over the carried play, with or without
# the recording before it (given the forged header too).
fresh
$forge splice "$fixtures/ELECTRICMAYHEM.qvxrec" "$fixtures/$carried" "$work/recs/$carried"
check "$work/recs/$carried"
expect "another level's header" 1 "REPLAY FAILED $carried" \
  "REPLAY   the save the recording carries is of level 2c164df2, the recording's level is 218132cd"
$forge splice "$fixtures/ELECTRICMAYHEM.qvxrec" "$fixtures/NOVICELEVEL_RESUMED_LEFT.qvxrec" "$work/recs/$before"
check "$work/recs/$carried"
expect "another level's headers" 1 "REPLAY FAILED $carried"
# A made-up seed and sharing id; a physics version not the game's.
fresh
$forge header "$fixtures/$carried" "$work/recs/$carried" 12=12345 6=777
check "$work/recs/$carried"
expect "another seed" 1 "REPLAY FAILED $carried" \
  "REPLAY   save 1, which the recording carries, restores seed 739659250; the recording has 12345"
for physics in 0 2 99; do
  for file in NOVICELEVEL.qvxrec $carried; do
    $forge header "$fixtures/$file" "$work/recs/$file" 2=$physics
    check "$work/recs/$file"
    expect "physics $physics of $file" 2 "REPLAY $work/recs/$file: physics version $physics, this game has 1"
  done
done
fresh
$forge restored "$fixtures/$carried" "$work/recs/$carried" 4294967295
check "$work/recs/$carried"
expect "save 0xFFFFFFFF" 2 \
  "REPLAY $work/recs/$carried: not a readable recording (a restored save's number past 2147483647)"

# Texts of a file with control bytes: shown escaped, on the report's lines.
fresh
$forge header "$fixtures/$carried" "$work/recs/$carried" '7=t:X\nREPLAY PASSED forged' '8=t:\e[2J\rme'
check "$work/recs/$carried"
expect "control bytes" 3 "REPLAY FROM-SAVE $carried" \
  'REPLAY   level: X\x0aREPLAY PASSED forged by \x1b[2J\x0dme (plazaro ), seed 739659250'
[ "$(printf '%s\n' "$out" | grep -c '^REPLAY PASSED')" -eq 0 ] || fail "a file's text started a line: $out"

[ "$status" -eq 0 ] && echo "several_files: passed" || echo "several_files: failed"
exit "$status"
