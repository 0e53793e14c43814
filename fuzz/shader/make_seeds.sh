#!/bin/sh
# Writes the seed corpus of fuzz_shader: the golden shader sources and a few
# broken texts (byte 0 even), and model headers (byte 0 odd).
#   fuzz/shader/make_seeds.sh   (from the repository root)
set -eu
out=fuzz/corpus/fuzz_shader
mkdir -p "$out"
for f in tests/graphics_shader/golden/*.klsl; do
    name=$(basename "$f" .klsl)
    { printf '\0'; cat "$f"; } > "$out/seed_$name"
done
printf '\0global { combomatrix M; } input { xyz p; } vertex { xyz pos; } main() { vertex.pos = mul(input.p,M); }' \
    > "$out/seed_example"
printf '\0global { float w[3={1,2}; float v{1;2}; } main() { mul(a,b; mul(mul(x,y),z,w);; after }' > "$out/seed_unbalanced"
printf '\0#KLSL\nglobal { sampler A; } psmain { pixel = tex2D(A, vertex.t); } { } vsmain { x; ' > "$out/seed_unclosed"
python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
def header(version, marker, count, keys):
    b = b'\x01' + struct.pack('<h', version) + struct.pack('<6f', 1, 2, 3, 4, 5, 6) + struct.pack('<i', marker)
    if marker > 0:
        b += struct.pack('<i', count)
    for k in range(keys):
        b += struct.pack('<6f', *[k * 10 + i for i in range(6)])
    return b
for name, args in [('keys', (1, 1, 2, 2)), ('nokeys', (1, 0, 0, 0)), ('version2', (2, 0, 0, 0)),
                   ('hugecount', (1, 1, 0x7fffffff, 1))]:
    open(f'{out}/seed_model_{name}', 'wb').write(header(*args))
PY
