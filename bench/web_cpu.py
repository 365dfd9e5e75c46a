#!/usr/bin/python3
"""The page's CPU use while the demo plays: headless Chromium (software
rendering, --disable-gpu) loads the built site and plays for SECONDS; the CPU
time of every Chromium process over that span, against wall time.

    bench/web_cpu.py [SECONDS [WIDTHxHEIGHT [QUERY]]]    (default 60 1280x960)

Build the site first: cmake --build --preset web. Prints one line per process
kind and the total, in per cent of one core.
"""

import os
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from chromium import Chromium, Site  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')


def cpu_by_process(pids):
    """{pid: (kind, user + system seconds)} for the processes still there."""
    found = {}
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                command = f.read().decode(errors='replace')
        except OSError:
            continue
        # Chromium rewrites its command line as one string: look for the word.
        kind = re.search(r'--type=([\w-]+)', command)
        kind = kind.group(1) if kind else 'browser'
        found[pid] = (kind, (int(fields[11]) + int(fields[12])) / TICKS)
    return found


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    width, height = (int(v) for v in (sys.argv[2] if len(sys.argv) > 2 else '1280x960').split('x'))
    query = sys.argv[3] if len(sys.argv) > 3 else ''
    site = Site(str(Path(__file__).resolve().parent.parent / 'build-web' / 'site'))
    with Chromium(width, height) as browser:
        time.sleep(3)  # the browser's own start-up is not the page's
        browser.navigate(site.url + query)
        browser.wait_for("document.documentElement.dataset.run === 'playing'", timeout=60)
        before = cpu_by_process(browser.processes())
        start = time.monotonic()
        time.sleep(seconds)
        after = cpu_by_process(browser.processes())
        wall = time.monotonic() - start
        scene = browser.evaluate('document.documentElement.dataset.scene')
    site.close()
    by_kind = {}
    for pid, (kind, cpu) in after.items():
        by_kind[kind] = by_kind.get(kind, 0) + cpu - before.get(pid, (kind, 0))[1]
    print(f'{seconds:.0f} s of play at {width} x {height}{" " + query if query else ""}, '
          f'{os.cpu_count()} cores, load {open("/proc/loadavg").read().split()[0]}; the run was at {scene}')
    for kind, cpu in sorted(by_kind.items(), key=lambda item: -item[1]):
        print(f'  {kind:<10} {100 * cpu / wall:5.1f} % of one core')
    print(f'  {"all":<10} {100 * sum(by_kind.values()) / wall:5.1f} % of one core')


if __name__ == '__main__':
    main()
