#!/bin/sh
# The viewer's self-test on damaged recordings ends with "VIEWER FAILED" and
# exit code 1, and so does one whose copy of the level can't be written (a
# folder stands at its name, made while the game waits stopped at its start):
#   viewer_failures.sh GAME WORK FIXTURES PYTHON
set -u
game=$1 work=$2 fixtures=$3 python=$4
here=$(cd "$(dirname "$0")" && pwd)
runs="$work/runs"
rm -rf "$runs"
mkdir -p "$runs"
cp -r "$fixtures/levels" "$runs/levels"
"$python" "$here/mutate_recording.py" input "$fixtures/NOVICELEVEL.qvxrec" "$runs/NOVICELEVEL_CHANGED.qvxrec" || exit 1
"$python" "$here/mutate_recording.py" restore "$fixtures/NOVICELEVEL_RESUMED.qvxrec" "$runs/NOVICELEVEL_NOSAVE.qvxrec" ||
  exit 1
failed=0
sh "$here/viewer_check.sh" "$game" "$work/home" "$runs/NOVICELEVEL_CHANGED.qvxrec" 1 1 \
  "REPLAY FAILED NOVICELEVEL_CHANGED.qvxrec after " "VIEWER FAILED the keyframe after update" || failed=1
sh "$here/viewer_check.sh" "$game" "$work/home" "$runs/NOVICELEVEL_NOSAVE.qvxrec" 1 1 \
  "REPLAY NOVICELEVEL_NOSAVE.qvxrec: save 7 is restored, but not made before" "VIEWER FAILED can't be watched" ||
  failed=1
sh "$here/viewer_check.sh" "$game" "$work/home" "$runs/MISSING.qvxrec" 1 1 "VIEWER FAILED NO RECORDING" || failed=1
# The level's copy is named with the process id.
. "$here/../game_app/game_run_lib.sh"
fresh_home "$work/home" ''
own="$work/home/data/QuorletVantorium-selftest/_sandbox"
mkdir -p "$own"
ZTP_NOAUDIO=1 QVX_VIEWER_CHECK=1 QVX_RUN="$fixtures/NOVICELEVEL.qvxrec" sh -c 'kill -STOP $$; exec "$0"' "$game" \
  >"$work/copy.txt" 2>&1 &
pid=$!
waited=0
until [ "$(cut -d ' ' -f 3 "/proc/$pid/stat" 2>/dev/null)" = T ] || [ "$waited" -ge 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
mkdir "$own/replayview_$pid.nubbo"
kill -CONT "$pid"
wait "$pid"
code=$?
line=$(grep '^VIEWER' "$work/copy.txt" | tail -n 1)
if [ "$code" -ne 1 ] || [ "$line" != "VIEWER FAILED its level's copy can't be written: a folder stands in its place" ]; then
  echo "level copy: exit code $code, last line \"$line\""
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "viewer failures: failed"
  exit 1
fi
echo "viewer failures: passed"
