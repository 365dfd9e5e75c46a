#!/usr/bin/python3
"""How long the page takes from a seek to the frame on screen, in headless
Chromium: for twelve moments across the demo, the time from a click on the
timeline to the run's answer with the landed frame drawn, and a browser
refresh after it.

    bench/web_seek.py [--size WxH] [--seed N]

Each moment is measured twice: cold, in a page fresh from the start of the run
(every scene before the moment runs unseen from the title, or from the latest
scene start the run has passed), and from checkpoints, once the run has passed
the start of every scene. The run is paused, so that each figure is the seek
alone. Build the site first: cmake --build --preset web. Prints a table in ms.
"""

import argparse
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from chromium import Chromium, Site  # noqa: E402

STATE = 'document.documentElement.dataset'
MOMENTS = [3.0, 12.0, 21.5, 23.5, 28.0, 37.0, 45.0, 56.0, 70.0, 100.0, 125.0, 145.0]

# A click on the timeline, timed in the page from its pointerdown: until the
# run's answer has come (the frame is on the worker's canvas) and the browser
# has drawn a frame after it.
ARM = '''(() => {
  window.benchSeek = null;
  document.getElementById('timeline').addEventListener('pointerdown', async () => {
    const start = performance.now();
    const state = document.documentElement.dataset;
    while (state.seeking === '0' && performance.now() - start < 50) await new Promise(r => setTimeout(r, 0));
    while (state.seeking !== '0') await new Promise(r => setTimeout(r, 1));
    const answered = performance.now() - start;
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
    window.benchSeek = [answered, performance.now() - start, Number(state.refresh) * 14.368 / 1007];
  }, {capture: true, once: true});
})()'''


def seek(browser, seconds):
    """Clicks the timeline where `seconds` lies and returns the two times."""
    x, y, width, height = browser.box('#timeline')
    total = float(browser.evaluate("document.getElementById('timeline').getAttribute('aria-valuemax')"))
    browser.evaluate(ARM)
    browser.click(x + width * min(1.0, seconds / total), y + height / 2)
    browser.wait_for('window.benchSeek !== null', timeout=60)
    return browser.evaluate('window.benchSeek')


def open_paused(browser, url):
    browser.navigate(url)
    browser.wait_for(f"{STATE}.run === 'playing' && {STATE}.refresh && document.querySelectorAll('.mark').length === 11",
                     timeout=60)
    browser.press(' ')
    browser.wait_for(f"{STATE}.run === 'paused'")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--size', default='1280x960')
    parser.add_argument('--seed', default='1')
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split('x'))
    site_folder = Path(__file__).resolve().parent.parent / 'build-web' / 'site'
    if not (site_folder / 'treize-web.wasm').exists():
        sys.exit('bench/web_seek.py: build the site first (cmake --preset web && cmake --build --preset web)')
    site = Site(str(site_folder))
    url = f'{site.url}?seed={args.seed}'
    rows = []
    try:
        with Chromium(width, height) as browser:
            for moment in MOMENTS:
                open_paused(browser, url)
                cold = seek(browser, moment)
                rows.append([moment, cold])
            # Every scene start passed once: the seeks start from checkpoints.
            open_paused(browser, url)
            seek(browser, 145.0)
            for row in rows:
                row.append(seek(browser, row[0]))
    finally:
        site.close()
    print(f'seek to the frame on screen, headless Chromium at {width} x {height}, seed {args.seed} (ms)')
    print('| moment | landed at | cold: answer | cold: on screen | from checkpoints: answer | on screen |')
    print('|---:|---:|---:|---:|---:|---:|')
    for moment, cold, warm in rows:
        print(f'| {moment:.1f} s | {warm[2]:.1f} s | {cold[0]:.0f} | {cold[1]:.0f} | {warm[0]:.0f} | {warm[1]:.0f} |')
    for label, index in (('cold', 1), ('from checkpoints', 2)):
        shown = [row[index][1] for row in rows]
        print(f'{label}: median {statistics.median(shown):.0f} ms, worst {max(shown):.0f} ms')


if __name__ == '__main__':
    main()
