#!/bin/sh
# The unpaced headless check draws nothing, so it loads no OpenGL library:
#   no_gl.sh GAME RECORDING
# passes when the check passes and the dynamic loader opened neither a driver
# nor libGL (with its libGLX and libGLdispatch), linked or loaded.
game=$1 recording=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  ZTP_NOAUDIO=1 ZTP_HIDDEN=1 ZTP_FAST=1 TZ=UTC LD_DEBUG=files LD_DEBUG_OUTPUT="$home/loader" \
  ZTP_REPLAY="$recording" "$game" 2>/dev/null)
code=$?
printf '%s\n' "$out" | grep '^REPLAY '
[ "$code" -eq 0 ] || { echo "no_gl: exit code $code"; echo "no_gl: failed"; exit 1; }
drivers=$(cat "$home"/loader.* 2>/dev/null | grep -E 'file=[^ ]*(_dri\.so|libgallium|libLLVM|libGL[A-Za-z_]*\.so)' | sed 's/.*file=\([^ ]*\).*/\1/' | sort -u)
if [ -n "$drivers" ]; then
  printf 'no_gl: loaded %s\n' $drivers
  echo "no_gl: failed"
  exit 1
fi
ls "$home"/loader.* >/dev/null 2>&1 || { echo "no_gl: the loader wrote no trace"; echo "no_gl: failed"; exit 1; }
echo "no_gl: passed"
