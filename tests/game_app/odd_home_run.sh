#!/bin/sh
# The per-user folders under unusual homes (HOME alone names them, no XDG
# variable set), each game started in an empty working folder and ended with
# SIGTERM once its level has played a moment: a home path of 2,100 bytes
# (legal: paths may be 4,095 bytes long) and a home holding "://" keep the
# resume save and the settings there; a home so long that the per-user
# folder's path passes what the system takes plays on and says on standard
# error that progress can't be saved, and why; a home whose per-user folder
# fits but leaves too little room for some of its files names those, and
# keeps the others (a home of 3,860 bytes keeps its resume save and
# settings). None of them makes anything in the working folder.
# Usage: odd_home_run.sh GAME_EXECUTABLE WORK_FOLDER
set -u
game=$1
work=$2
failed=0
fail() {
  echo "$1"
  failed=1
}
rm -rf "$work"
mkdir -p "$work"
export ZTP_HIDDEN=1 ZTP_NOAUDIO=1 LP_NUM_THREADS=0
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME

# A path of about LENGTH bytes under FOLDER, in components of 200 bytes.
long_path() {
  path=$1
  while [ ${#path} -lt "$2" ]; do
    path="$path/$(printf '%0200d' 0)"
  done
  printf '%s' "$path"
}

# play NAME HOME [LINE]: the level game with that home (its controls
# already chosen, where its per-user folder can hold a settings file), in an
# empty working folder, until its level has loaded (or, with LINE, until
# LINE is on standard error); $status is its exit status after SIGTERM.
play() {
  cwd="$work/$1-cwd"
  mkdir -p "$cwd"
  export HOME="$2"
  (cd "$cwd" && exec "$game" --level NOVICELEVEL) > "$work/$1.txt" 2> "$work/$1.err" &
  pid=$!
  waited=0
  if [ $# -ge 3 ]; then
    while ! grep -q "$3" "$work/$1.err" && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
      sleep 0.1
      waited=$((waited + 1))
    done
    grep -q "$3" "$work/$1.err" || fail "$1: no line [$3] on standard error: $(cat "$work/$1.err")"
  else
    while ! grep -q "^Load Level" "$work/$1.txt" && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
      sleep 0.1
      waited=$((waited + 1))
    done
    grep -q "^Load Level" "$work/$1.txt" || fail "$1: the level did not load"
  fi
  sleep 1
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$1: status $status after SIGTERM, not 0"
  [ -z "$(ls -A "$cwd")" ] || fail "$1: made $(ls -A "$cwd") in the working folder"
}

# saved NAME HOME: the resume save and the settings are in the home's
# per-user folder.
saved() {
  sandbox="$2/.local/share/QuorletVantorium/_sandbox"
  [ -s "$sandbox/RESUME_NOVICELEVEL.sav" ] || fail "$1: no resume save in the per-user folder"
  grep -q "^Game.Startups=1" "$sandbox/settings.txt" 2>/dev/null || fail "$1: no settings in the per-user folder"
}

# chosen HOME: a home whose per-user folder holds the controls' choice.
chosen() {
  mkdir -p "$1/.local/share/QuorletVantorium/_sandbox"
  chmod 700 "$1"
  printf 'Controls.Pick=false\n' > "$1/.local/share/QuorletVantorium/_sandbox/settings.txt"
}

home=$(long_path "$work/long" 2100)
chosen "$home"
play long "$home"
saved long "$home"

home="$work/odd://home"
chosen "$home"
play scheme "$home"
saved scheme "$home"

# A home of exactly LENGTH bytes under FOLDER (its last component 48 to
# 249 bytes).
exact_home() {
  h=$(long_path "$1" $(($2 - 250)))
  printf '%s/%0*d' "$h" $(($2 - ${#h} - 1)) 0
}

# A home of 4,060 bytes: its per-user folder's path would be 4,100 bytes.
home=$(exact_home "$work/too-long" 4060)
play toolong "$home" \
  "^Progress can't be saved: the per-user folder can't be used: its path is [0-9]* bytes long, more than the 4095 the system takes$"

# A home of 4,033 bytes: its per-user folder's path (4,073 bytes) fits, but
# none of the files the game keeps there (their temporary names included).
home=$(exact_home "$work/files-too-long" 4033)
mkdir -p "$home"
play filestoolong "$home" \
  "^Some files can't be saved: the per-user folder's path is 4,073 bytes long, so the settings, .*, your levels and recordings would have paths longer than the 4,095 bytes the system takes$"

# A home of 3,860 bytes: its per-user folder's path is 3,900 bytes long; the
# settings and the resume save are kept, and the player is told which files
# can't be: the longer names of levels and recordings.
home=$(exact_home "$work/some-too-long" 3860)
chosen "$home"
play sometoolong "$home"
saved sometoolong "$home"
grep -q "^Some files can't be saved: the per-user folder's path is 3,900 bytes long, so your levels whose names are longer than 153 bytes and recordings whose names are longer than 164 bytes would have paths longer than the 4,095 bytes the system takes$" "$work/sometoolong.err" ||
  fail "sometoolong: not told which files can't be kept: $(cat "$work/sometoolong.err")"
! grep -q "Progress can't be saved" "$work/sometoolong.err" || fail "sometoolong: told that progress can't be saved"

if [ "$failed" -ne 0 ]; then
  for f in long scheme toolong filestoolong sometoolong; do
    echo "--- $f"
    tail -n 5 "$work/$f.txt" "$work/$f.err"
  done
  echo "odd home run: failed"
  exit 1
fi
echo "odd home run: passed"
