# What the shell tests of the check share, sourced after setting game,
# python, fixtures and name (the test's name, which starts its lines): a
# working folder removed at the end, the forging tools, and
#   check RECORDING [VARIABLE=VALUE...]  the check in a fresh home: $out
#                                        (its REPLAY lines), $code
#   expect CASE CODE FIRST_LINE [LINE]   the last check's status and lines
#   fail TEXT                            a failed case, told; $status 1
here=$(cd "$(dirname "$0")" && pwd)
forge="$python $here/forge_recording.py"
model="$python $here/../../tools/recording_model.py records"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "$name: $1"
  status=1
}
check() {
  r=$1
  shift
  home=$(mktemp -d "$work/home.XXXXXX")
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 TZ=UTC ZTP_REPLAY="$r" "$@" "$game" >"$work/out" 2>/dev/null
  code=$?
  out=$(grep '^REPLAY' "$work/out")
  rm -rf "$home"
}
expect() {
  [ "$code" -eq "$2" ] || fail "$1: exit code $code, expected $2: $out"
  [ "$(printf '%s\n' "$out" | head -n 1)" = "$3" ] || fail "$1: first line, expected \"$3\": $out"
  if [ $# -ge 4 ]; then printf '%s\n' "$out" | grep -qxF "$4" || fail "$1: no line \"$4\": $out"; fi
}
