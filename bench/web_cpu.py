#!/usr/bin/python3
"""The page's CPU use, for all of Chromium's processes together: headless
Chromium (software rendering, --disable-gpu) loads the built site and plays the
whole demo (its bar hides a few seconds in), then stays paused, hidden and
ended, then plays again with the mouse over the picture, which keeps the bar in
sight; and, in the same run, a baseline page that redraws an empty canvas at
every refresh of the browser.

    bench/web_cpu.py [--size WxH] [--query Q] [--play SECONDS] [--still SECONDS] [--site FOLDER]

--play limits the play to its first SECONDS (default: the whole demo, about
2:25); --still is how long each still state, and the play with the bar in
sight from 30 s in, is measured (default 10); --site
measures another build of the site (a copy kept from before a change, say;
default build-web/site). Build the site first: cmake --build --preset web. Prints a table in per cent of one
core: the mean over each span and, for the play, the worst window of 5 s.
"""

import argparse
import os
import re
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from chromium import Chromium, Site  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')
WINDOW = 5.0  # seconds of the worst window
STATE = 'document.documentElement.dataset'

BASELINE = '''<!doctype html><html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c" width="320" height="200" style="width:100vw;height:75vw;image-rendering:pixelated"></canvas>
<script>
const context = document.getElementById('c').getContext('2d');
const image = context.createImageData(320, 200);
function draw() { context.putImageData(image, 0, 0); requestAnimationFrame(draw); }
requestAnimationFrame(draw);
</script></body></html>
'''


def cpu_of(pids):
    """User + system seconds of the processes still there, by pid."""
    found = {}
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        found[pid] = (int(fields[11]) + int(fields[12])) / TICKS
    return found


def kinds_of(pids):
    kinds = {}
    for pid in pids:
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                command = f.read().decode(errors='replace')
        except OSError:
            continue
        # Chromium rewrites its command line as one string: look for the word.
        kind = re.search(r'--type=([\w-]+)', command)
        kinds[pid] = kind.group(1) if kind else 'browser'
    return kinds


class Meter:
    """CPU of a browser's processes between two readings, in per cent of one core."""

    def __init__(self, browser):
        self.browser = browser
        self.mark()

    def mark(self):
        self.pids = self.browser.processes()
        self.cpu = cpu_of(self.pids)
        self.when = time.monotonic()

    def since_mark(self, by_kind=None):
        pids = self.browser.processes()
        after = cpu_of(pids)
        wall = time.monotonic() - self.when
        used = 0.0
        kinds = kinds_of(pids) if by_kind is not None else {}
        for pid, cpu in after.items():
            spent = cpu - self.cpu.get(pid, 0.0)
            used += spent
            if by_kind is not None:
                by_kind[kinds.get(pid, '?')] = by_kind.get(kinds.get(pid, '?'), 0.0) + spent
        return 100 * used / wall, wall


def measure_still(browser, seconds):
    meter = Meter(browser)
    time.sleep(seconds)
    return meter.since_mark()[0]


def measure_play(browser, seconds, by_kind):
    """Mean and worst 5 s window while the run plays, until it ends or `seconds` pass."""
    windows = []
    whole = Meter(browser)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        window = Meter(browser)
        time.sleep(WINDOW)
        if browser.evaluate(f'{STATE}.run') != 'playing':
            break
        windows.append(window.since_mark()[0])
    mean, wall = whole.since_mark(by_kind)
    return mean, max(windows, default=mean), wall


def measure_play_in_sight(browser, seconds, width, height):
    """Mean while the run plays with the mouse moving over the picture."""
    meter = Meter(browser)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=width / 2 + int(4 * time.monotonic()) % 2,
                     y=height / 2)
        time.sleep(0.25)
    return meter.since_mark()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--size', default='1280x960')
    parser.add_argument('--query', default='')
    parser.add_argument('--play', type=float, default=1e9)
    parser.add_argument('--still', type=float, default=10.0)
    parser.add_argument('--site', default=str(Path(__file__).resolve().parent.parent / 'build-web' / 'site'))
    arguments = parser.parse_args()
    width, height = (int(v) for v in arguments.size.split('x'))
    root = Path(arguments.site)
    rows = []
    with tempfile.TemporaryDirectory(prefix='treize-baseline-') as baseline_folder:
        Path(baseline_folder, 'index.html').write_text(BASELINE)
        baseline_site = Site(baseline_folder)
        site = Site(str(root))
        with Chromium(width, height) as browser:
            time.sleep(3)  # the browser's own start-up is not the page's
            browser.navigate(baseline_site.url)
            time.sleep(2)
            rows.append(('baseline: an empty canvas redrawn at every refresh',
                         measure_still(browser, arguments.still), None))

            browser.navigate(site.url + arguments.query)
            browser.wait_for(f"{STATE}.run === 'playing'", timeout=60)
            by_kind = {}
            mean, worst, wall = measure_play(browser, arguments.play, by_kind)
            at = browser.evaluate(f'{STATE}.scene')
            rows.append((f'playing, {wall:.0f} s (to {at})', mean, worst))

            if browser.evaluate(f'{STATE}.run') == 'playing':
                browser.press(' ')
                browser.wait_for(f"{STATE}.run === 'paused'")
                time.sleep(1)
                rows.append(('paused', measure_still(browser, arguments.still), None))
                # Another tab in front hides the page.
                other = browser.call('Target.createTarget', url='about:blank')['targetId']
                browser.wait_for("document.visibilityState === 'hidden'")
                time.sleep(1)
                rows.append(('hidden', measure_still(browser, arguments.still), None))
                browser.call('Target.closeTarget', targetId=other)
                browser.navigate(site.url + '?t=fountain+24')
                browser.wait_for(f"{STATE}.run === 'ended'", timeout=60)
            else:
                browser.wait_for(f"{STATE}.run === 'ended'", timeout=60)
            time.sleep(1)
            rows.append(('ended', measure_still(browser, arguments.still), None))

            at_30 = arguments.query if 't=' in arguments.query else (
                f"{arguments.query}&t=30" if arguments.query else '?t=30')
            browser.navigate(site.url + at_30)
            browser.wait_for(f"{STATE}.run === 'playing'", timeout=60)
            time.sleep(1)
            rows.append(('playing with the bar in sight, from 30 s',
                         measure_play_in_sight(browser, arguments.still, width, height), None))
        site.close()
        baseline_site.close()

    print(f'Chromium at {width} x {height}{" " + arguments.query if arguments.query else ""}, '
          f'{os.cpu_count()} cores, load {open("/proc/loadavg").read().split()[0]}; per cent of one core, '
          'all of its processes')
    print()
    print('| state | mean | worst 5 s |')
    print('|---|---|---|')
    for name, mean, worst in rows:
        print(f'| {name} | {mean:.1f} % | {"" if worst is None else f"{worst:.1f} %"} |')
    print()
    print('while playing, by process: ' + ', '.join(
        f'{kind} {100 * cpu / wall:.1f} %' for kind, cpu in sorted(by_kind.items(), key=lambda item: -item[1])))


if __name__ == '__main__':
    main()
