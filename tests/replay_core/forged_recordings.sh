#!/bin/sh
# Forged recordings the check refuses, whatever its options:
#  - a NOVICELEVEL play under ELECTRICMAYHEM's header (its hash, title, file
#    and a sharing id; NOVICELEVEL's seed), beside a copy levels/218132cd.nubbo
#    that holds NOVICELEVEL: one file, a play in two files, the carried file
#    alone, the same given as ZTP_REPLAY_LEVEL, and the viewer;
#  - every keyframe's timer divided by 4: failed without options, with
#    QVX_RECORDINGS (and nothing recorded again) and verdict ALTERED, status 4,
#    with ZTP_REPLAY_INPUTS;
#  - a carried file re-recorded into a folder that holds another file of the
#    name its save came from: the new file checks there as it did where it
#    was (from its save, status 3);
#  - a zoom of 50, which no control of the game makes.
#   forged_recordings.sh GAME PYTHON FIXTURES
set -u
game=$1 python=$2 fixtures=$3
name=forged_recordings
. "$(cd "$(dirname "$0")" && pwd)/check_cases.sh"
novice_seed=$($model "$fixtures/NOVICELEVEL.qvxrec" | sed -n 's/^H seed //p')
carried=NOVICELEVEL_CARRIED.qvxrec
before=$($model "$fixtures/$carried" | sed -n 's/^H carried_from //p')
# ELECTRICMAYHEM's header over a NOVICELEVEL recording, with NOVICELEVEL's
# seed and sharing id 4242.
disguise() {
  $forge splice "$fixtures/ELECTRICMAYHEM.qvxrec" "$1" "$work/spliced"
  $forge header "$work/spliced" "$2" 12=$novice_seed 6=4242
}
mkdir "$work/recs" "$work/recs/levels"
cp "$fixtures/levels/2c164df2.nubbo" "$work/recs/levels/218132cd.nubbo"
tied="REPLAY   the level copy $work/recs/levels/218132cd.nubbo is level 2c164df2, the recording's level is 218132cd"

disguise "$fixtures/NOVICELEVEL.qvxrec" "$work/recs/one.qvxrec"
check "$work/recs/one.qvxrec"
expect "one file under another level's header" 1 "REPLAY FAILED one.qvxrec" "$tied"
check "$work/recs/one.qvxrec" ZTP_REPLAY_LEVEL="$work/recs/levels/218132cd.nubbo"
expect "the same as ZTP_REPLAY_LEVEL" 1 "REPLAY FAILED one.qvxrec" "$tied"
# Never called by the name of the built-in level it isn't.
printf '%s\n' "$out" | grep -q "^REPLAY   level: a copy that isn't built-in level ELECTRICMAYHEM by" ||
  fail "the report's level line: $out"

disguise "$fixtures/$carried" "$work/recs/$carried"
check "$work/recs/$carried"
expect "the carried file alone" 1 "REPLAY FAILED $carried" "$tied"
disguise "$fixtures/NOVICELEVEL_RESUMED_LEFT.qvxrec" "$work/recs/$before"
check "$work/recs/$carried"
expect "a play in two files" 1 "REPLAY FAILED $carried" "$tied"

# The viewer refuses it.
home=$(mktemp -d "$work/home.XXXXXX")
mkdir -p "$home/data/QuorletVantorium/_sandbox"
printf 'Controls.Pick=false\n' >"$home/data/QuorletVantorium/_sandbox/settings.txt"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_HIDDEN=1 ZTP_NOAUDIO=1 TZ=UTC QVX_VIEWER_CHECK=1 QVX_RUN="$work/recs/one.qvxrec" "$game" >"$work/out" 2>/dev/null &&
  fail "the viewer watched it: $(grep '^VIEWER\|^REPLAY' "$work/out")"
grep -qx "REPLAY $work/recs/one.qvxrec: its level is level 2c164df2, the recording's level is 218132cd" "$work/out" ||
  fail "the viewer's refusal: $(grep '^VIEWER\|^REPLAY' "$work/out")"
rm -rf "$home"

# Keyframe timers divided by 4.
rm -rf "$work/recs" && mkdir "$work/recs" && cp -r "$fixtures/levels" "$work/recs/"
$forge timers "$fixtures/NOVICELEVEL.qvxrec" "$work/recs/quarter.qvxrec" 4
differs="REPLAY     timer: recorded 125, replayed 500"
check "$work/recs/quarter.qvxrec"
expect "quarter timers" 1 "REPLAY FAILED quarter.qvxrec" "$differs"
mkdir "$work/again"
check "$work/recs/quarter.qvxrec" QVX_RECORDINGS="$work/again"
expect "quarter timers with QVX_RECORDINGS" 1 "REPLAY FAILED quarter.qvxrec" "$differs"
[ -z "$(ls "$work/again" | grep '\.qvxrec$')" ] || fail "a failed check recorded again: $(ls "$work/again")"
check "$work/recs/quarter.qvxrec" ZTP_REPLAY_INPUTS=1
expect "quarter timers with ZTP_REPLAY_INPUTS" 4 "REPLAY ALTERED quarter.qvxrec" \
  "REPLAY   replayed with ZTP_REPLAY_INPUTS: the recorded inputs were fed and nothing was compared"

# A carried file re-recorded where another file has the name its save came
# from.
rm -rf "$work/again" && mkdir "$work/again"
cp "$fixtures/NOVICELEVEL_LEFT.qvxrec" "$work/again/$before"
cp "$fixtures/$carried" "$work/recs/$carried"
check "$work/recs/$carried" QVX_RECORDINGS="$work/again"
expect "the carried file, re-recorded" 3 "REPLAY FROM-SAVE $carried"
[ -f "$work/again/$carried" ] || fail "no re-recording: $(ls "$work/again")"
check "$work/again/$carried"
expect "the re-recording in its folder" 3 "REPLAY FROM-SAVE $carried" \
  "REPLAY   verified from save 1, which the recording carries; the play before it isn't verified: no recording is named as holding it"

# A zoom no control of the game makes (it keeps 0.5 to 1.3): the touch
# play's first zoom set to 50, with or without ZTP_REPLAY_INPUTS.
$forge zoom "$fixtures/NOVICELEVEL_TOUCH.qvxrec" "$work/recs/zoom.qvxrec" 50
bits=$($python -c 'import struct; print("%08x" % struct.unpack("<I", struct.pack("<f", 50.0))[0])')
# The zoom comes before its update, after the one before it.
zoomed=$($model "$work/recs/zoom.qvxrec" | awk -v bits="$bits" '$1 == "T" && $NF == bits { print $2 - 1; exit }')
[ -n "$zoomed" ] || fail "the zoom of 50 wasn't forged"
for inputs in "" 1; do
  check "$work/recs/zoom.qvxrec" ZTP_REPLAY_INPUTS=$inputs
  expect "a zoom of 50${inputs:+ with ZTP_REPLAY_INPUTS}" 1 "REPLAY FAILED zoom.qvxrec" \
    "REPLAY   the zoom set after update $zoomed is 50, which the game never makes (it keeps 0.5 to 1.3)"
done

# A check whose own folder can't be made judges nothing, and says why.
check "$fixtures/NOVICELEVEL.qvxrec" TMPDIR="$work/none/there"
expect "no folder of its own" 1 "REPLAY FAILED (the check's input)" \
  "REPLAY   the check's own folder couldn't be made in $work/none/there: No such file or directory"

[ "$status" -eq 0 ] && echo "forged_recordings: passed" || echo "forged_recordings: failed"
exit "$status"
