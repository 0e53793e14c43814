#!/bin/sh
# A replay re-recorded: the headless check of RECORDING with QVX_RECORDINGS
# naming a fresh folder passes and writes there a format-4 recording of the
# same name, holding every zoom the recording does, and the level copy
# beside it, as a play does: the recording passes the check as a player
# runs it. With QVX_RECORDINGS the checked
# file's own folder the checked file stays as it was: the re-recording takes
# the next free name. Ten checks at once into one folder each take a name of
# their own.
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
records=$("$python" "$here/../../tools/recording_model.py" records "$again") || fail "the model can't read it"
printf '%s\n' "$records" | grep -qx "H format 4" || fail "not format 4"
# Every zoom the play set is recorded again.
zooms() { "$python" "$here/../../tools/recording_model.py" records "$1" | awk '$1 == "T" && $NF != "-"' | wc -l; }
case "$name" in
  *.qvxrec) [ "$(zooms "$recording")" -eq "$(zooms "$again")" ] ||
    fail "the re-recording holds $(zooms "$again") zooms, the recording $(zooms "$recording")" ;;
esac
hash=$(printf '%s\n' "$records" | sed -n 's/^H level_hash //p')
[ -n "$(ls "$work/recordings/levels/$hash".* 2>/dev/null)" ] || fail "no level copy beside it: $(ls -R "$work/recordings")"
level="$(dirname "$recording")/$(printf '%s\n' "$records" | sed -n 's/^H level_copy //p')"
[ -f "$level" ] || fail "no level copy $level"
check "$again"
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
mkdir "$work/many"
for i in 1 2 3 4 5 6 7 8 9 10; do
  check "$recording" QVX_RECORDINGS="$work/many" >"$work/many-$i.out" &
done
wait
made=$(ls "$work/many" | grep -c '\.qvxrec$')
[ "$made" -eq 10 ] || fail "ten checks at once left $made recordings: $(ls "$work/many")"
for again in "$work/many"/*.qvxrec; do
  check "$again"
  [ "$code" -eq 0 ] || fail "the check of $(basename "$again") exited with $code"
done
echo "rerecord: passed"
