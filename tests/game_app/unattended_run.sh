#!/bin/sh
# The modes that need no person, each started in fresh per-user folders where
# the controls chooser is due: a misused "--level", the viewer's self-test
# (passing, and on a recording that is not there), the pages' self-test. Each
# must end by itself with its usual status and line, and leave the chooser
# due for the next ordinary start.
# Usage: unattended_run.sh GAME_EXECUTABLE WORK_FOLDER RECORDINGS_FOLDER
set -u
game=$1
work=$2
recordings=$3
. "$(dirname "$0")/game_run_lib.sh"
failed=0

# run NAME STATUS LINE VARIABLE=VALUE... [-- ARGUMENTS...]: LINE starts a
# line of the output; an empty VALUE unsets the variable.
run() {
  name=$1
  code=$2
  line=$3
  shift 3
  home="$work/$name"
  fresh_home "$home" ''
  settings="$home/data/QuorletVantorium/_sandbox/settings.txt"
  rm -f "$settings"
  assignments=""
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    assignments="$assignments $1"
    shift
  done
  [ "$#" -gt 0 ] && shift
  (
    for assignment in $assignments; do
      variable=${assignment%%=*}
      value=${assignment#*=}
      if [ -z "$value" ]; then unset "$variable"; else export "$variable=$value"; fi
    done
    ZTP_NOAUDIO=1 LP_NUM_THREADS=0 exec timeout 240 "$game" "$@"
  ) > "$home/out.txt" 2>&1
  status=$?
  echo "$name: status $status"
  problem=""
  [ "$status" -eq "$code" ] || problem="$problem status $status, not $code;"
  grep -qF -- "$line" "$home/out.txt" || problem="$problem no line [$line];"
  # The chooser is still due: the settings do not say it was passed. A tool
  # run writes no settings at all.
  if grep -q '^Controls.Pick=\(false\|0\)' "$settings" 2>/dev/null; then
    problem="$problem the chooser is no longer due;"
  fi
  if [ -e "$settings" ] && [ "$name" != level-unknown ] && [ "$name" != level-without-name ]; then
    problem="$problem a tool run wrote the settings;"
  fi
  if [ -n "$problem" ]; then
    echo "$name:$problem"
    tail -n 20 "$home/out.txt"
    failed=1
  fi
}

run level-unknown 2 "--level: no built-in level named NOSUCH" -- --level NOSUCH
run level-without-name 2 "--level: no built-in level named" -- --level
run viewer-check 0 "VIEWER PASSED $recordings/NOVICELEVEL.qvxrec, " \
  QVX_VIEWER_CHECK=1 "QVX_RUN=$recordings/NOVICELEVEL.qvxrec"
run viewer-check-no-recording 1 "VIEWER FAILED NO RECORDING" QVX_VIEWER_CHECK=1 -- "run=$work/none.qvxrec"
# The pages run only in a window that shows.
run menu-check 1 "WEBMENU CHECK FAILED fail: on purpose" ZTP_HIDDEN= QVX_WEBMENU_CHECK=fail

if [ "$failed" -ne 0 ]; then
  echo "unattended run: failed"
  exit 1
fi
echo "unattended run: passed"
