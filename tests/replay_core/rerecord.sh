#!/bin/sh
# A replay re-recorded: the headless check of RECORDING with QVX_RECORDINGS
# naming a fresh folder passes and writes there a format-4 recording of the
# same name, which passes the check itself with the level copy beside
# RECORDING (a replay makes none). With QVX_RECORDINGS the checked file's own
# folder the checked file stays as it was: the re-recording takes the next
# free name.
#   rerecord.sh GAME PYTHON RECORDING
set -u
game=$1 python=$2 recording=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "rerecord: $1"
  echo "rerecord: failed"
  exit 1
}
check() {  # recording, more environment
  r=$1
  shift
  home=$(mktemp -d "$work/home.XXXXXX")
  out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$r" "$@" "$game" 2>/dev/null)
  code=$?
  printf '%s\n' "$out" | grep '^REPLAY '
}
name=$(basename "$recording")
stem=${name%.*}
mkdir "$work/recordings"
check "$recording" QVX_RECORDINGS="$work/recordings"
[ "$code" -eq 0 ] || fail "the replay of $name exited with $code"
again="$work/recordings/$stem.qvxrec"
[ -f "$again" ] || fail "no recording $stem.qvxrec was written: $(ls "$work/recordings")"
[ ! -e "$work/recordings/levels" ] || fail "a replay made a level copy"
records=$("$python" "$here/../../tools/recording_model.py" records "$again") || fail "the model can't read it"
printf '%s\n' "$records" | grep -qx "H format 4" || fail "not format 4"
level="$(dirname "$recording")/$(printf '%s\n' "$records" | sed -n 's/^H level_copy //p')"
[ -f "$level" ] || fail "no level copy $level"
check "$again" ZTP_REPLAY_LEVEL="$level"
[ "$code" -eq 0 ] || fail "the check of the re-recording exited with $code"
printf '%s\n' "$out" | grep '^REPLAY ' | head -n 1 | grep -qx "REPLAY PASSED $stem.qvxrec" || fail "first line"
mkdir "$work/own"
cp "$recording" "$work/own/$name"
check "$work/own/$name" QVX_RECORDINGS="$work/own" ZTP_REPLAY_LEVEL="$level"
[ "$code" -eq 0 ] || fail "the replay in its own folder exited with $code"
cmp -s "$recording" "$work/own/$name" || fail "the checked file was changed"
again="$stem.qvxrec"
[ "$again" = "$name" ] && again="$stem-2.qvxrec"
[ -f "$work/own/$again" ] || fail "no $again beside it: $(ls "$work/own")"
echo "rerecord: passed"
