#!/usr/bin/python3
"""The WebAssembly core draws what the native build draws: its scene trace,
run headless under Node, equals the native `treize-tool record --trace` line
for line. With MOMENTs, the web trace sent there by --at holds the native
trace's lines from the scene of that moment on: the scene of the refresh that
the native `treize-tool shot --at` takes for the same moment.

    trace_test.py NODE TREIZE_TRACE_JS NATIVE_TREIZE_TOOL PICTURES SEED [MOMENT...]

A MOMENT is any moment the tools take (100.25, 1:01.5, fountain, 11+2.5, r8349).
"""

import json
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    node, trace_js, native_tool, pictures, seed = sys.argv[1:6]
    moments = sys.argv[6:]
    if not Path(native_tool).is_file():
        print(f'{native_tool} is missing: build the native release first (cmake --build --preset release)')
        return 1
    with tempfile.TemporaryDirectory(prefix='treize-web-trace-') as scratch:
        native_trace = Path(scratch) / 'native.jsonl'
        subprocess.run([native_tool, 'record', '--seed', seed, '--pictures', pictures, '--trace', native_trace],
                       check=True, stderr=subprocess.DEVNULL)
        native = native_trace.read_text().splitlines()
    def web_trace(*more):
        # This Emscripten's loader fetches the .wasm with fetch() unless Node's is off.
        return subprocess.run([node, '--no-experimental-fetch', trace_js, '--seed', seed, '--pictures', pictures,
                               *more], check=True, capture_output=True, text=True).stdout.splitlines()

    if len(native) != 11:
        print(f'the native trace has {len(native)} lines, not 11')
        return 1
    if moments:
        return check_seeks(native, web_trace, shot_scenes(native_tool, pictures, seed, moments), seed)
    web = web_trace()
    for number in range(max(len(native), len(web))):
        a = native[number] if number < len(native) else '(no line)'
        b = web[number] if number < len(web) else '(no line)'
        if a != b:
            print(f'seed {seed}: line {number + 1} differs\n  native: {a}\n  wasm:   {b}')
            return 1
    print(f'seed {seed}: the wasm trace equals the native one, {len(native)} scenes')
    return 0


def shot_scenes(native_tool, pictures, seed, moments):
    """Each moment with the routine of the scene that shot's frame of it shows
    ("1:59.125 · r8349, run_fountain, seed 7")."""
    with tempfile.TemporaryDirectory(prefix='treize-web-trace-shots-') as scratch:
        args = [native_tool, 'shot', '--seed', seed, '--pictures', pictures]
        for moment in moments:
            args += ['--at', moment]
        said = subprocess.run(args + [str(Path(scratch) / 'm.png')], check=True, capture_output=True,
                              text=True).stderr
    scenes = [line.split('\u00b7 r', 1)[1].split(', ')[1] for line in said.splitlines() if '\u00b7 r' in line]
    if len(scenes) != len(moments):
        raise SystemExit(f'shot named {len(scenes)} frames for {len(moments)} moments:\n{said}')
    return list(zip(moments, scenes))


def check_seeks(native, web_trace, moments, seed):
    routines = [json.loads(line)['scene'] for line in native]
    for moment, routine in moments:
        first = routines.index(routine) + 1
        expected = native[first - 1:]
        web = web_trace('--at', moment)
        if web != expected:
            print(f'seed {seed}, --at {moment}: expected the native lines from scene {first} ({routine}), '
                  f'where shot takes its frame, on ({len(expected)} lines), got {len(web)}')
            for a, b in zip(expected, web):
                if a != b:
                    print(f'  native: {a}\n  wasm:   {b}')
                    break
            return 1
    print(f'seed {seed}: after a seek to each of {", ".join(m for m, _ in moments)} the wasm trace equals the '
          'native one from the scene of shot\'s frame on')
    return 0


if __name__ == '__main__':
    sys.exit(main())
