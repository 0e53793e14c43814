#!/bin/sh
# The viewer's self-test on damaged recordings ends with "VIEWER FAILED" and
# exit code 1:   viewer_failures.sh GAME WORK FIXTURES PYTHON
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
if [ "$failed" -ne 0 ]; then
  echo "viewer failures: failed"
  exit 1
fi
echo "viewer failures: passed"
