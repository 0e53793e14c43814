#!/bin/sh
# Runs the reference GLSL compiler over every golden GLSL stage. The stages
# GLSL ES refuses (listed below with the reason) must stay refused; every other
# stage must pass.
#   validate_golden.sh GLSLANGVALIDATOR GOLDEN_DIR
set -u
validator=$1
dir=$2

# Output the translator writes as specified but GLSL ES does not accept.
refused() {
    case "$1" in
        array_int.vert | array_int.frag) return 0 ;;   # int initialisers of a float array
        uint_varying.vert | uint_varying.frag) return 0 ;;  # a "uint" varying without "flat"
        xy_position.vert) return 0 ;;                   # a vec2 assigned to gl_Position
        stage_pixel.frag) return 0 ;;                   # attributes in a pixel stage
    esac
    return 1
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
count=0
for file in "$dir"/*.vert "$dir"/*.frag; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    case "$name" in
        *.vert) stage=vert ;;
        *) stage=frag ;;
    esac
    count=$((count + 1))
    if "$validator" -S "$stage" "$file" > "$log" 2>&1; then
        if refused "$name"; then
            echo "FAIL $name: expected GLSL ES to refuse it"
            status=1
        else
            echo "ok   $name"
        fi
    else
        if refused "$name"; then
            echo "ok   $name (refused, as listed)"
        else
            echo "FAIL $name:"
            cat "$log"
            status=1
        fi
    fi
done
if [ "$count" -eq 0 ]; then
    echo "FAIL no golden GLSL files in $dir"
    status=1
fi
exit $status
