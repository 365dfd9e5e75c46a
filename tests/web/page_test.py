#!/usr/bin/python3
"""The site in headless Chromium: what the page shows is what the demo draws.

    page_test.py SITE_FOLDER FREE_PICTURES_FOLDER

- two seconds into a run, the title picture fills the 4:3 area in its exact
  colours (each 6-bit component v shown as (v * 255 + 31) / 63);
- ?from= and ?speed= start a later scene, which the page shows, with black
  bars where the page is wider than 4:3;
- bad address options show one line and play nothing;
- the user's own pictures, dropped as a folder or chosen, found whatever
  their case: a folder of capitals plays, a 4-bit kib.pcx stops the slide
  show with the demo's second message, a missing texte.pcx stops the run with
  the first, a picture of 4 GiB is read in pieces;
- the end of a run shows the play-again control, and it plays again.
"""

import os
import shutil
import sys
import tempfile
import time
import traceback
from pathlib import Path

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, Site  # noqa: E402

STATE = 'document.documentElement.dataset'


def shown_colours(pcx_path):
    """The picture as the monitor shows it: 320 x 200 RGB through the 6-bit DAC."""
    data = Path(pcx_path).read_bytes()
    dac = [b >> 2 for b in data[-768:]]
    colours = [(v * 255 + 31) // 63 for v in dac]
    indices = Image.open(pcx_path).getdata()
    return [tuple(colours[3 * i:3 * i + 3]) for i in indices]


def compare_area(shot, expected, box, exact_blocks):
    """Mismatched VGA pixels of `expected` in the area `box` (x, y, w, h) of `shot`.

    With exact_blocks, every device pixel of each 5 x 6 block is checked;
    otherwise the device pixel at each VGA pixel's centre."""
    x0, y0, w, h = box
    rgb = shot.load()
    bad = []
    for y in range(200):
        for x in range(320):
            want = expected[y * 320 + x]
            if exact_blocks:
                points = [(x0 + 5 * x + i, y0 + 6 * y + j) for j in range(6) for i in range(5)]
            else:
                points = [(x0 + int((x + 0.5) * w / 320), y0 + int((y + 0.5) * h / 200))]
            if any(rgb[p] != want for p in points):
                bad.append((x, y, want, rgb[points[0]]))
    return bad


def black_outside(shot, box):
    x0, y0, w, h = box
    rgb = shot.load()
    for y in range(0, shot.height, 7):
        for x in range(0, shot.width, 7):
            inside = x0 <= x < x0 + w and y0 <= y < y0 + h
            if not inside and rgb[x, y] != (0, 0, 0):
                return f'({x}, {y}) is {rgb[x, y]}, not black'
    return None


def first_mismatches(bad):
    return ', '.join(f'({x}, {y}) wants {w} shows {s}' for x, y, w, s in bad[:3])


class Checks:
    def __init__(self, site_url, pictures):
        self.url = site_url
        self.pictures = Path(pictures)
        self.failures = 0

    def check(self, name, condition, detail=''):
        print(f"{'ok  ' if condition else 'FAIL'} {name}{'' if condition else ': ' + detail}", flush=True)
        if not condition:
            self.failures += 1

    def open(self, browser, query=''):
        browser.navigate(self.url + query)
        browser.wait_for(f"{STATE}.run && {STATE}.run !== 'loading'", timeout=60)

    def title_card(self):
        with Chromium(1600, 1200) as browser:
            self.open(browser)
            browser.wait_for(f"{STATE}.scene === 'show_title_card'")
            time.sleep(2)
            shot = browser.screenshot()
            bad = compare_area(shot, shown_colours(self.pictures / 'texte.pcx'), (0, 0, 1600, 1200), True)
            self.check('two seconds in, the title picture fills 1600 x 1200, 5 x 6 per pixel, exact colours',
                       not bad, f'{len(bad)} pixels differ: {first_mismatches(bad)}')

    def later_scene(self):
        # 1000 x 600: a 4:3 area of 800 x 600 between bars of 100.
        with Chromium(1000, 600) as browser:
            self.open(browser, '?from=run_slide_show&speed=2')
            browser.wait_for(f"{STATE}.scene === 'run_slide_show'", timeout=60)
            time.sleep(1.2)  # 2.4 s of the first slide's 6
            shot = browser.screenshot()
            box = (100, 0, 800, 600)
            bad = compare_area(shot, shown_colours(self.pictures / 'great.pcx'), box, False)
            self.check('?from=run_slide_show&speed=2 shows the first slide in the 4:3 area', not bad,
                       f'{len(bad)} pixels differ: {first_mismatches(bad)}')
            outside = black_outside(shot, box)
            self.check('the bars beside it are black', outside is None, outside or '')

    def bad_options(self):
        scenes = ('show_title_card, run_sun_intro, run_drifting_diamond, run_diamond_stamps, '
                  'run_wandering_diamond, run_heart_stamps, run_heart_and_arrow_stamps, '
                  'run_paced_wandering_diamond, run_five_diamonds, run_slide_show or run_fountain')
        cases = [
            ('?seed=abc', "?seed takes a whole number that fits in 64 bits, not 'abc'"),
            ('?from=nope', f"?from 'nope' is no scene; give 1-11 or a part of a name: {scenes}"),
            ('?from=12', "?from '12' is no scene: they are numbered 1 to 11"),
            ('?speed=0', "?speed takes a number from 0.01 to 1000, not '0'"),
            ('?speed=1e-9', "?speed takes a number from 0.01 to 1000, not '1e-9'"),
            ('?pace=fast', "?pace takes period or native, not 'fast'"),
            ('?seed=1&seed=2', '?seed is given more than once'),
            ('?colour=red', "the page has no option 'colour' (it takes seed, from, speed and pace)"),
        ]
        with Chromium(800, 600) as browser:
            for query, line in cases:
                self.open(browser, query)
                state = browser.evaluate(f'JSON.stringify({STATE})')
                text = browser.evaluate("document.getElementById('notice').textContent")
                self.check(f'{query} is refused in one line and nothing plays',
                           text == line and '"scene"' not in state and '"refused"' in state,
                           f'page says {text!r}, state {state}')

    def own_pictures(self):
        folder = Path(tempfile.mkdtemp(prefix='treize-own-pictures-'))
        try:
            good = folder / 'good'
            bad = folder / 'bad'
            for target in (good, bad):
                target.mkdir()
                for picture in sorted(self.pictures.glob('*.pcx')):
                    shutil.copy(picture, target / picture.name.upper())
            kib = bytearray((bad / 'KIB.PCX').read_bytes())
            kib[3] = 4
            (bad / 'KIB.PCX').unlink()
            (bad / 'kib.pcx').write_bytes(kib)
            without_title = [p for p in sorted(good.iterdir()) if p.name != 'TEXTE.PCX']
            # The title card runs unseen before the slide show: a run that
            # reaches it has read TEXTE.PCX.
            cases = [
                ('a dropped folder of capitals (TEXTE.PCX ...) plays to the end', 'drop', [good],
                 '0', 'run_fountain', None),
                ('a dropped folder with a 4-bit kib.pcx stops the slide show with the second message', 'drop',
                 [bad], '1', 'run_slide_show', "Erreur: le fichier n'est pas une image 8 bits !"),
                ('chosen files without texte.pcx stop the run at the title with the first message', 'choose',
                 without_title, '1', 'none', "Le fichier n'a pas pu être ouvert !"),
            ]
            with Chromium(800, 600) as browser:
                for name, how, paths, status, scene, message in cases:
                    self.open(browser, '?from=run_slide_show&speed=50')
                    runs = browser.evaluate(f'{STATE}.runs')
                    if how == 'drop':
                        browser.drop(paths)
                    else:
                        browser.choose_files('#files', paths)
                    # The run of the page's own pictures is not the one to look at.
                    browser.wait_for(f"{STATE}.runs !== '{runs}' && {STATE}.status === '{status}'", timeout=60)
                    state = browser.evaluate(f'JSON.stringify({STATE})')
                    shown = not browser.evaluate("document.getElementById('notice').hidden")
                    text = browser.evaluate("document.getElementById('notice').textContent") if shown else None
                    reached = browser.evaluate(f'{STATE}.scene || "none"')
                    self.check(name, text == message and reached == scene,
                               f'page says {text!r} in scene {reached}, state {state}')
        finally:
            shutil.rmtree(folder)

    def huge_picture(self):
        """A 4 GiB TEXTE.PCX (sparse, 8-bit, all pixels 0) is read in pieces, as
        the reader asks, never copied whole: the title shows and the run goes on."""
        folder = Path(tempfile.mkdtemp(prefix='treize-huge-picture-'))
        try:
            for picture in sorted(self.pictures.glob('*.pcx')):
                if picture.name != 'texte.pcx':
                    shutil.copy(picture, folder / picture.name)
            with open(folder / 'TEXTE.PCX', 'wb') as huge:
                huge.write(bytes([10, 5, 1, 8]))
                huge.truncate(4 << 30)
            with Chromium(800, 600) as browser:
                self.open(browser, '?speed=20')
                runs = browser.evaluate(f'{STATE}.runs')
                browser.choose_files('#files', sorted(folder.iterdir()))
                browser.wait_for(f"{STATE}.runs !== '{runs}' && ({STATE}.scene === 'run_sun_intro' || {STATE}.status)",
                                 timeout=60)
                state = browser.evaluate(f'JSON.stringify({STATE})')
                notice = browser.evaluate("document.getElementById('notice').hidden")
                self.check('a 4 GiB picture is read in pieces and the run goes on past the title',
                           'run_sun_intro' in state and notice, f'state {state}')
        finally:
            shutil.rmtree(folder)

    def the_end(self):
        with Chromium(800, 600) as browser:
            self.open(browser, '?from=fountain&speed=100')
            browser.wait_for(f"{STATE}.run === 'ended'", timeout=120)
            visible = browser.evaluate("!document.getElementById('again').hidden")
            label = browser.evaluate("document.getElementById('again').textContent")
            shot = browser.screenshot().crop((0, 0, 600, 450))
            self.check('the end shows a black screen and "the end — play again"',
                       visible and label == 'the end — play again' and shot.getextrema() == ((0, 0),) * 3,
                       f'visible {visible}, label {label!r}, screen {shot.getextrema()}')
            browser.evaluate("document.getElementById('again').click()")
            browser.wait_for(f"{STATE}.scene === 'run_fountain' && {STATE}.run === 'playing'", timeout=60)
            self.check('play again plays the run again', True)


def main():
    site_folder, pictures = sys.argv[1], sys.argv[2]
    site = Site(site_folder)
    checks = Checks(site.url, pictures)
    try:
        for case in (checks.title_card, checks.later_scene, checks.bad_options, checks.own_pictures,
                     checks.huge_picture, checks.the_end):
            try:
                case()
            except Exception:  # a case that cannot finish is a failure; the others still run
                checks.check(case.__name__, False, traceback.format_exc())
    finally:
        site.close()
    return 1 if checks.failures else 0


if __name__ == '__main__':
    sys.exit(main())
