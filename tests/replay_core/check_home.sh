# Sourced by the shell tests of the headless check, whose name ($0 without
# ".sh") starts each line they print: a home of their own for the game, gone
# at exit with the check $pid killed if it still runs, and what they ask of
# the check while it runs.
name=$(basename "$0" .sh)
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$home"' EXIT
user="$home/data/QuorletVantorium/_sandbox"
mkdir -p "$user" "$home/config" "$home/cache"
echo "Autofix=true" >"$user/settings.txt"
status=0
fail() { echo "$name: $*"; status=1; }
# The checks' own folders, in a temporary folder of the test's own.
temp="$home/tmp"
mkdir -p "$temp"
export TMPDIR="$temp"
# What a check left: anything of a replay in the player's folder, and its own
# folder in the temporary one.
leftovers() { { ls "$user" | grep '^replay'; ls "$temp" | grep '^ztp-check-'; } | tr '\n' ' '; }
# Whether the process $pid has stopped itself.
stopped() { [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = T ]; }
# Whether the check $pid has made its own folder (its start is under way);
# the shell's own, since it is asked every 50 ms.
home_made() { [ -n "$(ls "$temp" | grep '^ztp-check-')" ]; }
# Up to 120 s for a condition (the starts share the machine with others).
wait_for() {
  i=0
  while ! "$1"; do
    i=$((i + 1))
    [ "$i" -gt 2400 ] && return 1
    sleep 0.05
  done
}
# The verdict line the test's ctest entry looks for, and the exit status.
finish() {
  [ "$status" -eq 0 ] && echo "$name: passed" || echo "$name: failed"
  exit "$status"
}
