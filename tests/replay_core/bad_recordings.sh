#!/bin/sh
# The headless check on damaged copies of a stored recording, and a replay
# re-recorded into QVX_RECORDINGS that passes the check itself:
#   bad_recordings.sh GAME FIXTURES_FOLDER NOVICELEVEL_FILE
game=$1 fixtures=$2 level=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
check() {  # expected code, expected line (a prefix), then variables
  want=$1 line=$2
  shift 2
  out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 "$@" "$game" 2>/dev/null)
  code=$?
  if [ "$code" -ne "$want" ] || ! printf '%s\n' "$out" | grep -q "^$line"; then
    printf '%s\n' "$out"
    echo "bad_recordings: expected code $want and \"$line\", got code $code"
    exit 1
  fi
}
work="$home/recs"
mkdir -p "$work/levels"
cp "$fixtures"/levels/* "$work/levels/"
cp "$fixtures/NOVICELEVEL.qvxrec" "$work/ok.qvxrec"
# A cut copy cannot be read.
head -c 150 "$fixtures/NOVICELEVEL.qvxrec" >"$work/cut.qvxrec"
check 2 "REPLAY $work/cut.qvxrec: not a readable recording (" ZTP_REPLAY="$work/cut.qvxrec"
# A text file that is not a version 2 recording.
printf 'hello\n' >"$work/text.txt"
check 2 "REPLAY $work/text.txt: not a version 2 recording (\"hello\")" ZTP_REPLAY="$work/text.txt"
check 2 "REPLAY cannot open $work/none.qvxrec" ZTP_REPLAY="$work/none.qvxrec"
# Too large to be a recording the game reads (a sparse file).
truncate -s 67108865 "$work/big.qvxrec"
check 2 "REPLAY $work/big.qvxrec: not a readable recording (more than 67108864 bytes)$" ZTP_REPLAY="$work/big.qvxrec"
rm -f "$work/big.qvxrec"
# Without its level copy.
mkdir -p "$home/alone"
cp "$fixtures/NOVICELEVEL.qvxrec" "$home/alone/"
check 1 "REPLAY   level copy $home/alone/levels/" ZTP_REPLAY="$home/alone/NOVICELEVEL.qvxrec"
# ... unless ZTP_REPLAY_LEVEL names the level.
check 0 "REPLAY PASSED NOVICELEVEL.qvxrec" ZTP_REPLAY="$home/alone/NOVICELEVEL.qvxrec" ZTP_REPLAY_LEVEL="$level"
# One input value changed: the first input of the play is its last field.
python3 - "$work/ok.qvxrec" "$work/changed.qvxrec" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for p in range(len(data) - 3, 0, -1):
    if data[p] == 0x72 and data[p + 1] == len(data) - p - 2:
        data[p + 2] = 1 if data[p + 2] != 1 else 2
        break
else:
    sys.exit("no input values found")
open(sys.argv[2], "wb").write(data)
PY
check 1 "REPLAY FAILED changed.qvxrec" ZTP_REPLAY="$work/changed.qvxrec"
printf '%s\n' "$out" | grep -q "^REPLAY     state hash: recorded " || { printf '%s\n' "$out"; echo "bad_recordings: no field line"; exit 1; }
# Re-recording: the replay of a two-segment recording writes it again.
mkdir -p "$home/again"
check 0 "REPLAY PASSED NOVICELEVEL_RESUMED.qvxrec" QVX_RECORDINGS="$home/again" \
  ZTP_REPLAY="$fixtures/NOVICELEVEL_RESUMED.qvxrec"
check 0 "REPLAY PASSED NOVICELEVEL_RESUMED.qvxrec" ZTP_REPLAY="$home/again/NOVICELEVEL_RESUMED.qvxrec" \
  ZTP_REPLAY_LEVEL="$level"
echo "bad_recordings: passed"
