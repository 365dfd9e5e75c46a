#!/usr/bin/env python3
"""A whole traced run timed in each build side by side: the GCC and Clang
release builds' treize-tool and the WebAssembly trace program under Node, as
whole commands, taken in turn round after round on one core, so that a shared
host's load falls on all of them alike. Prints each one's median and spread,
its ratio to the first, and the SHA-256 of its trace, which must be the same
for all.

  bench/trace_speed.py [--rounds N] [--core C] [--seed S] [NAME=PROGRAM]...

A PROGRAM ending in .js runs under Node (the trace on its stdout); any other is
a treize-tool (record --trace). Without NAME=PROGRAM the three builds' usual
places are timed (build/, build-clang-release/, build-web/), those that exist,
and Node's own start (`node -e 0`) beside them."""

import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULTS = [
    ("gcc", "build/bin/treize-tool"),
    ("clang", "build-clang-release/bin/treize-tool"),
    ("node", "build-web/bin/treize-trace.js"),
]


def command_of(program, seed, trace):
    common = ["--seed", str(seed), "--pictures", os.path.join(ROOT, "pictures")]
    if program.endswith(".js"):
        return ["node", "--no-experimental-fetch", program] + common, True
    return [program, "record", "--overwrite"] + common + ["--trace", trace], False


def run_once(core, program, seed, trace):
    command, to_stdout = command_of(program, seed, trace)
    with open(trace if to_stdout else os.devnull, "wb") as out:
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", str(core)] + command, stdout=out, stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--core", type=int, default=2, help="the one core every run is pinned to")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("programs", nargs="*", metavar="NAME=PROGRAM")
    args = parser.parse_args()
    programs = [tuple(p.split("=", 1)) for p in args.programs]
    if any(len(p) != 2 for p in programs):
        sys.exit("trace_speed.py: each program is given as NAME=PROGRAM")
    if not programs:
        programs = [(name, os.path.join(ROOT, path)) for name, path in DEFAULTS
                    if os.path.exists(os.path.join(ROOT, path))]
    work = tempfile.mkdtemp(prefix="trace_speed.")
    try:
        traces = {name: os.path.join(work, name + ".jsonl") for name, _ in programs}
        times = {name: [] for name, _ in programs}
        node_start = []
        uses_node = any(program.endswith(".js") for _, program in programs)
        for _ in range(args.rounds):
            for name, program in programs:
                times[name].append(run_once(args.core, program, args.seed, traces[name]))
            if uses_node:
                start = time.perf_counter()
                subprocess.run(["taskset", "-c", str(args.core), "node", "-e", "0"], check=True)
                node_start.append(time.perf_counter() - start)
        first = statistics.median(times[programs[0][0]])
        load = open("/proc/loadavg").read().split()[:3]
        print(f"seed {args.seed}, {args.rounds} rounds on core {args.core}, load {' '.join(load)}")
        print(f"{'build':<10} {'median':>9} {'min':>9} {'max':>9} {'ratio':>6}  trace SHA-256")
        for name, _ in programs:
            median = statistics.median(times[name])
            digest = hashlib.sha256(open(traces[name], "rb").read()).hexdigest()
            print(f"{name:<10} {median * 1000:7.1f}ms {min(times[name]) * 1000:7.1f}ms "
                  f"{max(times[name]) * 1000:7.1f}ms {median / first:6.2f}  {digest}")
        if node_start:
            print(f"{'node -e 0':<10} {statistics.median(node_start) * 1000:7.1f}ms")
        digests = {hashlib.sha256(open(t, "rb").read()).hexdigest() for t in traces.values()}
        if len(digests) != 1:
            sys.exit("trace_speed.py: the traces differ")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
