#!/bin/sh
# Starts the game on SDL's disk audio driver in fresh per-user folders (the
# controls already chosen, the sound volume 0 and no music entry), lets its
# level start and play a moment, ends it with SIGTERM and reads the recorded
# output: float samples at the rate and channel count the game reports. It
# must not be silent, and never louder than the music group's gain at the
# default music volume 0.75 (the volume curve: 0.2347437).
# Usage: audio_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
. "$(dirname "$0")/game_run_lib.sh"
fresh_home "$work" 'Controls.Pick=false\nAudio.SoundVolume=0\n'
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
unset ZTP_NOAUDIO
play_then_term "$game" "$work" 3
echo "status $status"
python3 - "$work/out.txt" "$work/out.raw" <<'PY'
import re, struct, sys
text = open(sys.argv[1], errors="replace").read()
m = re.search(r"^Audio: (\d+) Hz, (\d+) channels$", text, re.M)
if not m:
    print(text)
    print("audio run: no device reported")
    sys.exit(1)
rate, channels = int(m.group(1)), int(m.group(2))
data = open(sys.argv[2], "rb").read()
count = len(data) // 4
samples = struct.unpack("<%df" % count, data[: count * 4])
loudest = max((abs(s) for s in samples), default=0.0)
seconds = count / channels / rate if rate and channels else 0
print("rate %d channels %d seconds %.2f loudest %.6f" % (rate, channels, seconds, loudest))
# curve(0.75) in single precision, rounded up in its last digit.
if seconds < 1.0 or loudest < 0.001 or loudest > 0.2347437:
    print("audio run: failed")
    sys.exit(1)
print("audio run: passed")
PY
