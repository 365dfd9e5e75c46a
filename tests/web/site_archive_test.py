#!/usr/bin/python3
"""The site archive on a static host, under a sub-path, and offline.

    site_archive_test.py CMAKE SITE_FOLDER BUNDLE_SCRIPT VERSION FREE_PICTURES_FOLDER

- the archive is made from the built site as `./scripts/web --bundle` makes
  it (.tar.gz and .zip, the same files, at the top of the archive);
- unpacked under /a/b/ of a served folder, the page loads at /a/b/, says its
  version, its manifest has no errors and Chromium finds it installable, and
  the title picture shows in its exact colours;
- offline (over DevTools, and with the server stopped too), the page reloads
  and plays the title picture again, from its service worker's cache;
- the service worker answers only the files the build listed, by their exact
  addresses, and passes every other request to the network; the page keeps to
  its Content-Security-Policy;
- a site served with a wrong type for .wasm, unpacked over another build's
  files, or missing a file, says so in one line on the page.
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import traceback
import zipfile
from pathlib import Path

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, QuietHandler  # noqa: E402

STATE = 'document.documentElement.dataset'


def shown_colours(pcx_path):
    """The picture as the monitor shows it: 320 x 200 RGB through the 6-bit DAC."""
    data = Path(pcx_path).read_bytes()
    colours = [((b >> 2) * 255 + 31) // 63 for b in data[-768:]]
    return [tuple(colours[3 * i:3 * i + 3]) for i in Image.open(pcx_path).getdata()]


class Host:
    """`root` served on 127.0.0.1; `types` maps a suffix to the Content-Type it is served with."""

    def __init__(self, root, types=None):
        class Handler(QuietHandler):
            extensions_map = {**QuietHandler.extensions_map, **(types or {})}

            def handle(self):
                try:
                    super().handle()
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the browser let go of a request it no longer needed

        handler = functools.partial(Handler, directory=str(root))
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}/'
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def make_archives(cmake, site, script, out):
    made = subprocess.run([cmake, f'-DSITE={site}', f'-DOUT={out}', '-P', script],
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise SystemExit(f'the site archive could not be made:\n{made.stdout}{made.stderr}')
    return Path(f'{out}.tar.gz'), Path(f'{out}.zip')


class Checks:
    def __init__(self, cmake, site, script, version, pictures, scratch):
        self.site = Path(site)
        self.version = version
        self.title = shown_colours(Path(pictures) / 'texte.pcx')
        self.failures = []
        self.tarball, self.zip = make_archives(cmake, site, script, scratch / f'treize-web-{version}')
        self.scratch = scratch

    def check(self, name, condition, detail=''):
        print(f"{'ok  ' if condition else 'FAIL'} {name}{': ' + detail if detail and not condition else ''}")
        if not condition:
            self.failures.append(name)
        return condition

    def unpacked(self, name):
        """A host's folder with the tarball unpacked under a/b/."""
        root = self.scratch / name
        target = root / 'a' / 'b'
        target.mkdir(parents=True)
        with tarfile.open(self.tarball) as archive:
            archive.extractall(target)
        return root, target

    def title_mismatches(self, browser):
        box = browser.evaluate(
            "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        x0, y0, w, h = box
        shot = browser.screenshot().load()
        bad = 0
        for y in range(200):
            for x in range(320):
                if shot[int(x0 + (x + 0.5) * w / 320), int(y0 + (y + 0.5) * h / 200)] != self.title[y * 320 + x]:
                    bad += 1
        return bad

    def wait_for_title(self, browser, timeout=20):
        deadline = time.monotonic() + timeout
        bad = None
        while time.monotonic() < deadline:
            try:
                bad = self.title_mismatches(browser)
            except Exception:  # the page is between documents
                bad = None
            if bad == 0:
                return 0
            time.sleep(0.4)
        return bad

    def archives(self):
        with tarfile.open(self.tarball) as archive:
            in_tarball = sorted(m.name for m in archive.getmembers() if m.isfile())
        with zipfile.ZipFile(self.zip) as archive:
            in_zip = sorted(n for n in archive.namelist() if not n.endswith('/'))
        built = sorted(str(p.relative_to(self.site)) for p in self.site.rglob('*') if p.is_file())
        self.check('the .tar.gz holds every file of the site, at its top', in_tarball == built,
                   f'{set(in_tarball) ^ set(built)}')
        self.check('the .zip holds the same files', in_zip == in_tarball, f'{set(in_zip) ^ set(in_tarball)}')
        self.check(f'the archives are named for {self.version}',
                   self.tarball.name == f'treize-web-{self.version}.tar.gz')

    def under_a_path_and_offline(self):
        root, _ = self.unpacked('host')
        host = Host(root)
        page = host.url + 'a/b/'
        try:
            with Chromium() as browser:
                browser.navigate(page)
                self.check('the title picture shows in its exact colours under /a/b/',
                           self.wait_for_title(browser) == 0)
                version = browser.evaluate('globalThis.treizeVersion')
                self.check(f'the page says version {self.version}', version == self.version, repr(version))
                manifest = browser.send('Page.getAppManifest')
                self.check('the manifest has no errors', manifest.get('url', '').startswith(page)
                           and not manifest.get('errors'), str(manifest.get('errors')))
                browser.wait_for(f"{STATE}.offline === 'ready'", timeout=30)
                installable = browser.send('Page.getInstallabilityErrors')['installabilityErrors']
                self.check('Chromium can install the page', not installable, str(installable))
                self.check('no problem is said about the site', not browser.evaluate(f'{STATE}.siteProblem'),
                           str(browser.evaluate(f'{STATE}.siteProblem')))

                browser.send('Network.enable')
                browser.send('Network.emulateNetworkConditions', offline=True, latency=0,
                             downloadThroughput=-1, uploadThroughput=-1)
                host.close()
                host = None
                browser.send('Page.reload', ignoreCache=False)
                time.sleep(0.5)
                self.check('offline, the reloaded page plays the title picture again',
                           self.wait_for_title(browser) == 0)
                try:
                    browser.wait_for(f"{STATE}.scene === 'run_sun_intro'", timeout=30)
                    went_on = True
                except TimeoutError:
                    went_on = False
                self.check('offline, the demo goes on to its second scene', went_on)
        finally:
            if host:
                host.close()

    def worker_keeps_only_its_own(self):
        """A file the build did not list, in the worker's scope or beside it, is
        fetched from the network every time (a foreign page's file changed on the
        host is seen changed), a query is never answered with the file without
        it, no-store is kept, and the cache holds the listed files only. The page
        runs under its Content-Security-Policy without a violation, and a
        foreign image is refused by it."""
        root, target = self.unpacked('foreign')
        (target / 'other').mkdir()
        (target / 'other' / 'page.txt').write_text('first')
        (root / 'a' / 'next.txt').write_text('first')
        host = Host(root)
        try:
            with Chromium() as browser:
                browser.send('Page.addScriptToEvaluateOnNewDocument', source=(
                    "window.violations = [];"
                    "document.addEventListener('securitypolicyviolation',"
                    " (e) => window.violations.push(e.violatedDirective + ' ' + e.blockedURI));"))
                browser.navigate(host.url + 'a/b/')
                self.check('under its policy, the title picture shows', self.wait_for_title(browser) == 0)
                browser.wait_for(f"{STATE}.offline === 'ready'", timeout=30)
                browser.wait_for('navigator.serviceWorker.controller !== null', timeout=30)
                fetched = "(async (u, o) => (await fetch(u, o)).text())"
                cases = [
                    ('a file of another page in the scope', 'other/page.txt', target / 'other' / 'page.txt', '{}'),
                    ('a file of the host outside the scope', '../next.txt', root / 'a' / 'next.txt', '{}'),
                    ('a listed file with a query', 'treize.css?v=1', None, '{}'),
                    ('a file asked for with no-store', 'other/page.txt', target / 'other' / 'page.txt',
                     "{cache: 'no-store'}"),
                ]
                for name, address, file, options in cases:
                    if file is None:
                        first = browser.evaluate(f"{fetched}('{address}', {options})")
                        self.check(f'{name}: the host answers it', first == (target / 'treize.css').read_text())
                        continue
                    file.write_text('first')
                    first = browser.evaluate(f"{fetched}('{address}', {options})")
                    file.write_text('second')
                    second = browser.evaluate(f"{fetched}('{address}', {options})")
                    self.check(f'{name}: never answered stale', (first, second) == ('first', 'second'),
                               f'{first!r} then {second!r}')
                cached = browser.evaluate(
                    "(async () => { const urls = [];"
                    " for (const name of await caches.keys()) {"
                    "  const cache = await caches.open(name);"
                    "  for (const r of await cache.keys()) urls.push(new URL(r.url).pathname + new URL(r.url).search); }"
                    " return urls; })()")
                listed = {'/a/b/' + f for f in json.loads((target / 'site-files.json').read_text())['files']}
                listed.add('/a/b/site-files.json')
                self.check('the cache holds only the files the build listed', cached and set(cached) <= listed,
                           f'{sorted(set(cached) - listed)}')
                violations = browser.evaluate('window.violations')
                self.check('the page breaks none of its policy', violations == [], str(violations))
                browser.evaluate(
                    "new Promise((done) => { const i = new Image(); i.onload = i.onerror = done;"
                    " i.src = 'https://example.invalid/x.png'; document.body.append(i); })")
                violations = browser.evaluate('window.violations')
                self.check('the policy refuses a foreign image', any('img-src' in v for v in violations),
                           str(violations))
        finally:
            host.close()

    def bad_hosts(self):
        def wrong_type(target):
            return {'.wasm': 'text/plain'}

        def over_other_files(target):
            # What another build left: a treize-web.wasm of another size.
            with open(target / 'treize-web.wasm', 'ab') as wasm:
                wasm.write(b'\0' * 1024)

        def missing_file(target):
            (target / 'treize-web.wasm').unlink()

        cases = [
            ('served with a wrong type for .wasm', wrong_type, 'must serve .wasm files as application/wasm'),
            ('unpacked over another build', over_other_files, 'treize-web.wasm is not the one of this build'),
            ('a file not unpacked', missing_file, 'treize-web.wasm is missing'),
        ]
        for number, (name, spoil, words) in enumerate(cases):
            root, target = self.unpacked(f'bad-{number}')
            host = Host(root, spoil(target))
            try:
                with Chromium() as browser:
                    browser.navigate(host.url + 'a/b/')
                    try:
                        said = browser.wait_for(f'{STATE}.siteProblem', timeout=30)
                    except TimeoutError:
                        said = ''
                    shown = browser.evaluate(
                        "(() => { const p = document.getElementById('site-problem');"
                        " return p && p.offsetHeight > 0 ? p.textContent : ''; })()")
                    self.check(f'{name}: one line on the page says so', words in said and shown == said,
                               f'said {said!r}, shown {shown!r}')
            finally:
                host.close()


def main(cmake, site, script, version, pictures):
    with tempfile.TemporaryDirectory(prefix='treize-site-') as scratch:
        checks = Checks(cmake, site, script, version, pictures, Path(scratch))
        for check in (checks.archives, checks.under_a_path_and_offline, checks.worker_keeps_only_its_own,
                      checks.bad_hosts):
            try:
                check()
            except Exception:
                traceback.print_exc()
                checks.failures.append(check.__name__)
    if checks.failures:
        print('failed:', ', '.join(checks.failures))
        return 1
    return 0


if __name__ == '__main__':
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    sys.exit(main(*sys.argv[1:]))
