#!/usr/bin/python3
"""How long the page takes from its load to its run's timeline known, in
headless Chromium: at a first visit, which times the scenes with a headless
run in its check worker, and at the next visit in the same profile, which
takes the timeline the first one kept.

    bench/web_timeline.py [--size WxH] [--seed N] [--visits N] [--site FOLDER]

Each visit is a fresh browser (a first visit) navigated to the page a second
time (the next visit); the time is the page's own, from the start of its
navigation to the timeline's length on the root element (data-total-ms).
`--site` measures another build (a copy kept from before a change, say).
Build the site first: cmake --build --preset web. Prints the medians in ms.
"""

import argparse
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from chromium import Chromium, Site  # noqa: E402

# Run before the page's scripts: the moment, since the navigation began, at
# which the timeline's length first shows on the root element.
WATCH = '''(() => {
  window.benchTimeline = null;
  new MutationObserver(() => {
    if (window.benchTimeline === null && document.documentElement.dataset.totalMs) window.benchTimeline = performance.now();
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-total-ms'] });
})()'''


def timeline_known(browser, url):
    browser.navigate(url)
    browser.wait_for('typeof window.benchTimeline === "number"', timeout=60)
    return browser.evaluate('window.benchTimeline')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--size', default='1280x960')
    parser.add_argument('--seed', default='1')
    parser.add_argument('--visits', type=int, default=7)
    parser.add_argument('--site', type=Path, default=Path(__file__).resolve().parent.parent / 'build-web' / 'site')
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split('x'))
    site_folder = args.site
    if not (site_folder / 'treize-web.wasm').exists():
        sys.exit('bench/web_timeline.py: build the site first (cmake --preset web && cmake --build --preset web)')
    site = Site(str(site_folder))
    url = f'{site.url}?seed={args.seed}'
    first, next_ = [], []
    try:
        for _ in range(args.visits):
            with Chromium(width, height) as browser:
                browser.send('Page.addScriptToEvaluateOnNewDocument', source=WATCH)
                first.append(timeline_known(browser, url))
                next_.append(timeline_known(browser, url))
    finally:
        site.close()
    print(f'load to timeline known, headless Chromium at {width} x {height}, seed {args.seed}, '
          f'{args.visits} browsers (ms)')
    for label, times in (('first visit', first), ('next visit', next_)):
        print(f'{label}: median {statistics.median(times):.0f}, from {min(times):.0f} to {max(times):.0f}')


if __name__ == '__main__':
    main()
