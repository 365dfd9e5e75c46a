#!/usr/bin/python3
"""The WebAssembly core draws what the native build draws: its scene trace,
run headless under Node, equals the native `treize-tool record --trace` line
for line.

    trace_test.py NODE TREIZE_TRACE_JS NATIVE_TREIZE_TOOL PICTURES SEED
"""

import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    node, trace_js, native_tool, pictures, seed = sys.argv[1:6]
    if not Path(native_tool).is_file():
        print(f'{native_tool} is missing: build the native release first (cmake --build --preset release)')
        return 1
    with tempfile.TemporaryDirectory(prefix='treize-web-trace-') as scratch:
        native_trace = Path(scratch) / 'native.jsonl'
        subprocess.run([native_tool, 'record', '--seed', seed, '--pictures', pictures, '--trace', native_trace],
                       check=True, stderr=subprocess.DEVNULL)
        native = native_trace.read_text().splitlines()
    # This Emscripten's loader fetches the .wasm with fetch() unless Node's is off.
    web = subprocess.run([node, '--no-experimental-fetch', trace_js, '--seed', seed, '--pictures', pictures],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    if len(native) != 11:
        print(f'the native trace has {len(native)} lines, not 11')
        return 1
    for number in range(max(len(native), len(web))):
        a = native[number] if number < len(native) else '(no line)'
        b = web[number] if number < len(web) else '(no line)'
        if a != b:
            print(f'seed {seed}: line {number + 1} differs\n  native: {a}\n  wasm:   {b}')
            return 1
    print(f'seed {seed}: the wasm trace equals the native one, {len(native)} scenes')
    return 0


if __name__ == '__main__':
    sys.exit(main())
