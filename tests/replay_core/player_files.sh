#!/bin/sh
# The headless check in a home that holds a player's files (settings with
# levels won, keys bound otherwise, a sign-in token, score lists, a waiting
# win, leaderboard, achievements, a resume save, a level of their own, the
# game's log): after a passing, a failing and an unreadable check every file
# is as it was, and the check gives the verdict it gives in any home: the
# key-bit recordings pass whatever keys the player bound.
#   player_files.sh GAME FIXTURES_FOLDER
game=$1 fixtures=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
user="$home/data/QuorletVantorium/_sandbox"
mkdir -p "$home/config" "$home/cache" "$home/recs/levels" "$home/data/QuorletVantorium/_cloud" "$user/cache" \
  "$user/EXTRALEVELS64" "$user/PUBLISHING64" \
  "$user/_social" "$user/logs"
cp "$fixtures"/levels/* "$home/recs/levels/"

# The player's files, in the forms the game writes.
{
  echo "Autofix=true"
  echo "Remember_Name=PLAYER"
  echo "LEVELORDER=MINE"
  # Jump bound to Left's key; a token as an older game kept it.
  echo "Controls.Jump=80"
  echo "QVXSession=tok-player"
  for i in 0 1 2 3 4 5 6 7 8 9 10; do
    won=false
    [ "$i" -lt 3 ] && won=true
    echo "WIN_$i=$won"
    echo "WIN_NODYING_$i=false"
    echo "WIN_KILLEVERYTHING_$i=false"
    echo "WIN_GOTEVERYTHING_$i=false"
  done
} >"$user/settings.txt"
for i in 0 1 2 3 4 5 6 7 8 9 10; do
  printf 'NAME0=PLAYER\nSCORE0=%d\n' $((900 + i)) >"$user/HS64_$i.HS"
done
python3 - "$user/_social" <<'PY'
import struct, sys
def text(s):
    b = s.encode() + b"\0"
    return struct.pack("<i", len(b)) + b
folder = sys.argv[1]
open(folder + "/_achievements.dat", "wb").write(struct.pack("<i", 1) + text("CatLady") + struct.pack("<f", 1.0))
open(folder + "/_scores.0.dat", "wb").write(text("0") + struct.pack("<i", 1) + text("PLAYER") + struct.pack("<i", 900))
PY
printf 'a resume save\n' >"$user/RESUME_NOVICELEVEL.sav"
cp "$fixtures/levels/2c164df2.nubbo" "$user/EXTRALEVELS64/MINE.nubbo"
printf 'title=MINE\n' >"$user/PUBLISHING64/MINE.txt"
printf 'an earlier start\n' >"$user/logs/game.log"
mkdir -p "$user/recordings"
cp "$fixtures/NOVICELEVEL.qvxrec" "$user/recordings/run-12.qvxrec"
printf '12 636 run-12.qvxrec 2c164df2\n' >"$user/highscores.pending"

snapshot() {
  (cd "$home" && find data config cache | sort | while read -r f; do
    if [ -f "$f" ]; then printf '%s %s\n' "$f" "$(sha256sum <"$f" | cut -c1-16)"; else printf '%s/\n' "$f"; fi
  done)
}
before=$(snapshot)

# Recordings: the text form with its level recorded under the player's
# folder (in a folder that exists, and in one the check has to make), and
# the same with a tick changed, so that it fails after writing its files.
text="$fixtures/NOVICELEVEL_TEXT.ztprec"
sed 's|^level_file=.*|level_file=sandbox://EXTRALEVELS64/CHECKED.nubbo|' "$text" >"$home/recs/placed.ztprec"
sed 's|^level_file=.*|level_file=sandbox://CHECKS/deeper/CHECKED.nubbo|' "$text" >"$home/recs/folder.ztprec"
sed 's|^level_file=.*|level_file=sandbox://CHECKS/deeper/CHECKED.nubbo|; s|^\(T 200 [^ ]* [^ ]* [^ ]* [^ ]*\) [^ ]* |\1 12345 |' \
  "$text" >"$home/recs/changed.ztprec"
cmp -s "$home/recs/folder.ztprec" "$home/recs/changed.ztprec" && { echo "player_files: no tick changed"; exit 1; }
head -c 150 "$fixtures/NOVICELEVEL.qvxrec" >"$home/recs/cut.qvxrec"

status=0
while read -r recording code first; do
  out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$recording" "$game" 2>/dev/null)
  got=$?
  line=$(printf '%s\n' "$out" | grep '^REPLAY ' | head -n 1)
  case "$line" in
    "$first"*) ;;
    *) printf '%s\n' "$out"; echo "player_files: $recording printed \"$line\", expected \"$first\""; status=1 ;;
  esac
  [ "$got" -eq "$code" ] || { echo "player_files: $recording exited with $got, expected $code"; status=1; }
  after=$(snapshot)
  if [ "$after" != "$before" ]; then
    echo "player_files: $recording changed the player's folder:"
    printf '%s\n' "$before" >"$home/before.txt"
    printf '%s\n' "$after" >"$home/after.txt"
    diff "$home/before.txt" "$home/after.txt"
    status=1
  fi
done <<EOF
$fixtures/NOVICELEVEL.qvxrec 0 REPLAY PASSED NOVICELEVEL.qvxrec
$fixtures/NOVICELEVEL_RESUMED.qvxrec 0 REPLAY PASSED NOVICELEVEL_RESUMED.qvxrec
$fixtures/NOVICELEVEL_KEYS.qvxrec 0 REPLAY PASSED NOVICELEVEL_KEYS.qvxrec
$fixtures/NOVICELEVEL_TEXT.ztprec 0 REPLAY PASSED NOVICELEVEL_TEXT.ztprec
$home/recs/placed.ztprec 0 REPLAY PASSED placed.ztprec
$home/recs/folder.ztprec 0 REPLAY PASSED folder.ztprec
$home/recs/changed.ztprec 1 REPLAY FAILED changed.ztprec
$home/recs/cut.qvxrec 2 REPLAY $home/recs/cut.qvxrec: not a readable recording
EOF
[ "$status" -eq 0 ] && echo "player_files: passed" || echo "player_files: failed"
exit "$status"
