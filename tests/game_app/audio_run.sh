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
rm -rf "$work"
mkdir -p "$work/data" "$work/config" "$work/cache" "$work/tmp"
chmod 700 "$work" "$work/tmp"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export TMPDIR="$work/tmp" ZTP_HIDDEN=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
unset ZTP_NOAUDIO
mkdir -p "$work/data/QuorletVantorium/_sandbox"
printf 'Controls.Pick=false\nAudio.SoundVolume=0\n' > "$work/data/QuorletVantorium/_sandbox/settings.txt"
"$game" --level NOVICELEVEL > "$work/out.txt" 2>&1 &
pid=$!
waited=0
while ! grep -q "^Load Level" "$work/out.txt" 2>/dev/null && [ "$waited" -lt 600 ] &&
  kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
sleep 3
kill -TERM "$pid"
wait "$pid"
status=$?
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
