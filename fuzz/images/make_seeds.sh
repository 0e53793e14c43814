#!/usr/bin/env bash
# Writes the hand-made seeds of fuzz_images: bytes with a JPEG or PNG start
# (their headers pass the size check) followed by another format's text, the
# kind of damaged file that must reach no decoder but the one we checked.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/corpus/fuzz_images"
mkdir -p "$out"
jpeg='\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03'
png='\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x04\x00\x00\x00\x04\x08\x06\x00\x00\x00\x00\x00\x00\x00'
svg='<svg xmlns="http://www.w3.org/2000/svg" width="9999" height="9999"></svg>'
xpm='/* XPM */\nstatic char *x[] = {"1 1 1 1", "a c #ff0000", "a"};\n'
printf "$jpeg%s" "$svg" >"$out/jpeg_then_svg.jpg"
printf "$jpeg$xpm" >"$out/jpeg_then_xpm.jpg"
printf "$png%s" "$svg" >"$out/png_then_svg.png"
printf "$png$xpm" >"$out/png_then_xpm.png"
