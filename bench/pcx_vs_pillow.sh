#!/usr/bin/env bash
# The PCX reader beside Pillow decoding the same picture in the same run.
#   bench/pcx_vs_pillow.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
picture=pictures/nous.pcx

echo "== treize read_pcx / read_pcx_bytes / load_pcx on $picture"
"$build/bin/bench_pcx" --benchmark_min_time=1 2>/dev/null | grep -E '^(read|load)_'

echo "== Pillow $(/usr/bin/python3 -c 'import PIL; print(PIL.__version__)') on $picture (open, decode, palette)"
/usr/bin/python3 - "$picture" <<'PY'
import sys, timeit
from PIL import Image

path = sys.argv[1]

def decode():
    with Image.open(path) as image:
        image.load()
        image.getpalette()

number = 200
best = min(timeit.repeat(decode, number=number, repeat=5)) / number
print(f"pillow_decode {best * 1e6:10.1f} us per picture (best of 5 x {number})")
PY
