#!/usr/bin/python3
"""The site in headless Chromium: what the page shows is what the demo draws.

    page_test.py SITE_FOLDER FREE_PICTURES_FOLDER NATIVE_TREIZE_TOOL [CASE ...]
    page_test.py --cases

runs the cases named (all of them when none is), or lists them; the build
makes a test of each (web_page_in_chromium.CASE).

- two seconds into a run, the title picture fills the 4:3 area in its exact
  colours (each 6-bit component v shown as (v * 255 + 31) / 63);
- ?from= and ?speed= start a later scene, which the page shows, with black
  bars where the page is wider than 4:3;
- bad address options show one line and play nothing;
- the user's own pictures, dropped as a folder or chosen, found whatever
  their case: a folder of capitals plays, a 4-bit kib.pcx stops the slide
  show with the demo's second message, a missing texte.pcx stops the run with
  the first, a picture of 4 GiB is read in pieces;
- the end of a run keeps its last picture, dimmed, under a panel that plays
  again, and lies over the picture, clear of the bar's controls;
- the player: real keys, clicks and taps (Space pauses, arrows seek to the
  exact frame, ?t=, the timeline, a hidden page, reduced motion, Tab through
  every control, the bar below the picture on a phone); the bar hides during
  play, and a seek asked for before the run's timeline is known waits for it;
  the timeline is kept for the next visit, which needs no headless run;
- a scene's GIF and a clip's WebM or MP4 hold the native frames (ffprobe
  counts them, ffmpeg decodes them).
"""

import json
import math
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

from PIL import Image, ImageChops, ImageSequence, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, Site  # noqa: E402

STATE = 'document.documentElement.dataset'

# Run before the page's own scripts: the timeline's worker (check_worker.js)
# answers only once releaseTimeline() is called.
HOLD_TIMELINE = """
(() => {
  const Real = Worker;
  const held = [];
  let released = false;
  window.releaseTimeline = () => { released = true; for (const deliver of held.splice(0)) deliver(); };
  window.Worker = class extends Real {
    constructor(url, options) {
      super(url, options);
      if (!String(url).includes('check_worker')) return;
      let handler = null;
      Object.defineProperty(this, 'onmessage', { get: () => handler, set: (h) => { handler = h; } });
      this.addEventListener('message', (event) => {
        const deliver = () => handler && handler.call(this, event);
        if (released) deliver(); else held.push(deliver);
      });
    }
  };
})();
"""
# Run before the page's own scripts: window.timelineTasks counts the headless
# timing runs the page asks of a worker.
COUNT_TIMELINE_TASKS = """
(() => {
  const post = Worker.prototype.postMessage;
  window.timelineTasks = 0;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && message.task === 'timeline') window.timelineTasks += 1;
    return post.call(this, message, ...rest);
  };
})();
"""
# The scene times the page shows: the run's length and where each scene's mark lies on the timeline.
SCENE_TIMES = (f"[{STATE}.totalMs, [...document.querySelectorAll('.mark')].map(m => m.style.left),"
               " [...document.getElementById('scene').options].map(o => o.text)]")
KEPT_TIMELINES = "localStorage.getItem('treize.timelines')"
REFRESH_S = 359200 / 25175000  # one refresh of the monitor, in seconds


def picture_names(native_tool, pictures):
    """The ten names the demo reads, in its order, as `treize-tool check` lists them."""
    listed = subprocess.run([native_tool, 'check', str(pictures)], check=True, capture_output=True, text=True).stdout
    return [line.split(':', 1)[0] for line in listed.splitlines()]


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


def video_facts(path):
    """The video's first stream as ffprobe counts it (its frames decoded), and each frame's time in seconds."""
    probe = subprocess.run(['ffprobe', '-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries',
                            'stream=codec_name,width,height,r_frame_rate,nb_read_frames', '-of', 'json', str(path)],
                           check=True, capture_output=True, text=True).stdout
    times = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries', 'frame=pts_time',
                            '-of', 'csv=p=0', str(path)], check=True, capture_output=True, text=True).stdout
    return json.loads(probe)['streams'][0], [float(t) for t in times.split()]


def video_frames(path, width, height):
    """Every frame of the video, decoded by ffmpeg, as RGB images."""
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', str(path), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                         check=True, capture_output=True).stdout
    size = width * height * 3
    return [Image.frombytes('RGB', (width, height), raw[i:i + size]) for i in range(0, len(raw) - size + 1, size)]


def at_video_size(screen, width, height):
    """A 320 x 200 frame as the native video lays it out at width x height: each
    pixel width / 320 columns wide, screen row y from output row y * height / 200."""
    wide = screen.resize((width, 200), Image.NEAREST).tobytes()
    line = width * 3
    rows = [(200 * (r + 1) + height - 1) // height - 1 for r in range(height)]
    return Image.frombytes('RGB', (width, height), b''.join(wide[y * line:(y + 1) * line] for y in rows))


def psnr(a, b):
    squares = sum(ImageStat.Stat(ImageChops.difference(a, b)).sum2)
    return math.inf if squares == 0 else 10 * math.log10(255 ** 2 * a.width * a.height * 3 / squares)


class Checks:
    def __init__(self, site_url, pictures, native_tool):
        self.url = site_url
        self.pictures = Path(pictures)
        self.native_tool = native_tool
        self.native_frames = None  # the folder of native_frame's record, once made
        self.own_native_frames = False  # made here, and removed at the end
        self.failures = 0

    def check(self, name, condition, detail=''):
        print(f"{'ok  ' if condition else 'FAIL'} {name}{'' if condition else ': ' + detail}", flush=True)
        if not condition:
            self.failures += 1

    def open(self, browser, query=''):
        browser.navigate(self.url + query)
        browser.wait_for(f"{STATE}.run && {STATE}.run !== 'loading'", timeout=60)

    def open_paused_with_the_bar(self, browser, width, height, touch):
        """Opens the page at 0:30 on a device of that size (by touch or not),
        waits for the scenes' marks, and pauses, the bar shown."""
        if touch:
            self.touch_device(browser, width, height)
        self.open_playing(browser, '?seed=1&t=30', "document.querySelectorAll('.mark').length === 11")
        browser.press('k')
        browser.wait_for(f"{STATE}.run === 'paused' && {STATE}.bar === 'shown'", timeout=5)

    def open_playing(self, browser, query, ready=f'{STATE}.refresh'):
        """Opens the page and waits for the run to play with `ready` true."""
        self.open(browser, query)
        browser.wait_for(f"{STATE}.run === 'playing' && {ready}", timeout=30)

    @staticmethod
    def picture_box(browser):
        return tuple(round(v) for v in browser.box('#screen'))

    @staticmethod
    def panel(browser):
        return browser.evaluate("document.getElementById('panel').hidden ? null : "
                                "document.getElementById('panel').innerText")

    def title_card(self):
        with Chromium(1600, 1200) as browser:
            self.open(browser)
            browser.wait_for(f"{STATE}.scene === 'show_title_card'")
            # A 4:3 page has no room beside the picture: the bar lies over it
            # until it hides, a few seconds into the play.
            browser.wait_for(f"{STATE}.bar === 'hidden'", timeout=5)
            time.sleep(0.5)  # it fades out
            shot = browser.screenshot()
            bad = compare_area(shot, shown_colours(self.pictures / 'texte.pcx'), (0, 0, 1600, 1200), True)
            self.check('two seconds in, the title picture fills 1600 x 1200, 5 x 6 per pixel, exact colours',
                       not bad, f'{len(bad)} pixels differ: {first_mismatches(bad)}')

    def later_scene(self):
        # 800 x 800: a 4:3 area of 800 x 600, with the room for the title line
        # above it and the bar below it.
        with Chromium(800, 800) as browser:
            self.open(browser, '?from=run_slide_show&speed=2')
            browser.wait_for(f"{STATE}.scene === 'run_slide_show'", timeout=60)
            time.sleep(1.2)  # 2.4 s of the first slide's 6
            # The picture's place measured on both sides of the shot, so that
            # the shot and the measure are of one layout (the bar's text can
            # still grow a line while the page settles).
            def boxes():
                return [tuple(round(v) for v in browser.box(element)) for element in ('#screen', '#bar', '#title')]
            for _ in range(5):
                before = boxes()
                shot = browser.screenshot()
                after = boxes()
                if after == before:
                    break
                time.sleep(0.2)
            box, bar, title = after
            bad = compare_area(shot, shown_colours(self.pictures / 'great.pcx'), box, False)
            self.check('?from=run_slide_show&speed=2 shows the first slide in a 4:3 area of 800 x 600',
                       not bad and box[2:] == (800, 600), f'box {box}, {len(bad)} pixels differ: {first_mismatches(bad)}')
            # Where the page has the room, the bar stands below the picture and
            # the title line above it, off it.
            off = True
            for (left, top, width, height), below in ((bar, True), (title, False)):
                off = off and (top >= box[1] + box[3] if below else top + height <= box[1])
                shot.paste((0, 0, 0), (left, max(0, top), min(shot.width, left + width), min(shot.height, top + height)))
            outside = black_outside(shot, box)
            self.check('the bar stands below the picture, the title above, and the rest of the page is black',
                       off and outside is None, f'bar at {bar}, title at {title}, {outside}')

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
            ('?colour=red', "the page has no option 'colour' (it takes seed, from, t, speed and pace)"),
            ('?t=nope', "?t takes a moment: seconds (83.2), m:ss.s (1:23.2), SCENE+SECONDS (fountain+2.5), SCENE or a refresh (r8349), not 'nope'"),
            ('?t=1:75', "?t takes a moment: seconds (83.2), m:ss.s (1:23.2), SCENE+SECONDS (fountain+2.5), SCENE or a refresh (r8349), not '1:75'"),
            ('?t=-1', "?t '-1' is before the start of the run"),
            ('?seed=1&t=9:00', "?t '9:00' is past the end of the run, which ends at 2:25.522"),
            ('?seed=1&t=r99999', "?t 'r99999' is past the end of the run, which ends at 2:25.522"),
            # Past what 64-bit nanoseconds hold: refused, never wrapped round to 10 s.
            ('?t=18446744083.709551616', "?t '18446744083.709551616' is past the end of the run"),
            ('?t=r646432046292', "?t 'r646432046292' is past the end of the run"),
            ('?t=30&from=2', '?t and ?from both say where to start: give one of them'),
            ('?pace=native&t=30', "?t at the native pace takes a scene's start only (fountain, 11+0), not a time within it"),
            # A number alone is seconds, not a scene: the example says 11+0.
            ('?pace=native&t=11', "?t at the native pace takes a scene's start only (fountain, 11+0), not a time within it"),
        ]
        with Chromium(800, 600) as browser:
            for query, line in cases:
                self.open(browser, query)
                state = browser.evaluate(f'JSON.stringify({STATE})')
                text = browser.evaluate("document.getElementById('panel-text').textContent")
                again = browser.evaluate("document.getElementById('from-start')?.textContent")
                self.check(f'{query} is refused in one line, nothing plays, "play from the start" is offered',
                           text == line and '"scene"' not in state and '"refused"' in state
                           and again == 'play from the start', f'page says {text!r}, state {state}')
            # A value made to look like markup stays text, and wraps inside its box.
            hostile = '<img src=x onerror=alert(1)>' + 'x' * 400
            self.open(browser, f'?from={hostile}')
            text = browser.evaluate("document.getElementById('panel-text').textContent")
            images = browser.evaluate("document.querySelectorAll('img').length")
            panel = browser.box('#panel')
            self.check('a hostile value is shown as text, and wraps inside the page',
                       hostile in text and images == 0 and panel[0] >= 0 and panel[0] + panel[2] <= 800,
                       f'{images} images, panel at {panel}')
            browser.evaluate("document.getElementById('from-start').click()")
            browser.wait_for(f"{STATE}.scene === 'show_title_card' && location.search === ''")
            self.check('"play from the start" plays from the start', True)

    def own_pictures(self):
        """Own pictures are checked by the reader as soon as they come, listed by
        name with what is wrong, and play only when right or when asked to."""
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
            (bad / 'NOUS.PCX').unlink()
            for n in range(3000):  # a folder of thousands of other files
                (good / f'other-{n:04}.txt').touch()
            without_title = [p for p in sorted(good.glob('*.PCX')) if p.name != 'TEXTE.PCX']
            four_bit = 'refused: 4 bits per pixel, 1 plane, window 320 x 200, 320 bytes per line, not an 8-bit picture'
            # name, how, files, the list's verdicts that are not ok, then after
            # "play anyway": status, scene reached, the demo's words, the English line.
            cases = [
                ('a dropped folder with a 4-bit kib.pcx and no nous.pcx', 'drop', [bad],
                 {'kib.pcx': four_bit, 'nous.pcx': 'missing'}, '1', 'run_slide_show',
                 "Erreur: le fichier n'est pas une image 8 bits !",
                 'The demo stopped on kib.pcx: 4 bits per pixel, 1 plane, window 320 x 200, 320 bytes per line, '
                 'not an 8-bit picture.'),
                ('chosen files without texte.pcx', 'choose', without_title, {'texte.pcx': 'missing'}, '1', 'none',
                 "Le fichier n'a pas pu être ouvert !", 'The demo stopped: texte.pcx is missing from your pictures.'),
            ]
            ten = picture_names(self.native_tool, self.pictures)
            listed = ("[...document.querySelectorAll('#check-list li')].map(li => "
                      "[li.querySelector('.name').textContent, li.querySelector('.verdict').textContent])")
            with Chromium(800, 600) as browser:
                self.open(browser, '?from=run_slide_show&speed=50')
                runs = browser.evaluate(f'{STATE}.runs')
                browser.drop([good])
                browser.wait_for(f"{STATE}.runs !== '{runs}' && {STATE}.status === '0'", timeout=60)
                self.check('a dropped folder of 3010 files with the ten in capitals (TEXTE.PCX ...) is checked, '
                           'plays, and plays to the end',
                           browser.evaluate(f'{STATE}.scene') == 'run_fountain')
                for name, how, paths, wrong, status, scene, words, english in cases:
                    self.open(browser, '?from=run_slide_show&speed=50')
                    runs = browser.evaluate(f'{STATE}.runs')
                    if how == 'drop':
                        browser.drop(paths)
                    else:
                        browser.choose_files('#files', paths)
                    browser.wait_for(f"{STATE}.run === 'check'", timeout=30)
                    rows = browser.evaluate(listed)
                    not_ok = {n: v for n, v in rows if v != 'ok' and not v.endswith(': ok')}
                    names = [n for n, _ in rows]
                    self.check(f'{name}: the ten names are listed, with what is wrong, before anything plays',
                               names == ten and not_ok == wrong and browser.evaluate(f'{STATE}.runs') == runs,
                               f'listed {rows}, runs {browser.evaluate(f"{STATE}.runs")} (was {runs})')
                    browser.evaluate("document.getElementById('play-anyway').click()")
                    browser.wait_for(f"{STATE}.runs !== '{runs}' && {STATE}.status === '{status}'", timeout=60)
                    demo = browser.evaluate("document.getElementById('panel-demo').textContent")
                    line = browser.evaluate("document.getElementById('panel-text').textContent")
                    reached = browser.evaluate(f'{STATE}.scene || "none"')
                    self.check(f'{name}: played anyway, the demo stops with its words and a line naming the file',
                               (demo, line, reached) == (words, english, scene),
                               f'the demo says {demo!r}, the page {line!r}, in scene {reached}')
                runs = browser.evaluate(f'{STATE}.runs')
                browser.evaluate("document.getElementById('panel-builtin').click()")
                browser.wait_for(f"{STATE}.runs !== '{runs}' && {STATE}.scene === 'run_slide_show'", timeout=60)
                self.check('"built-in pictures" plays the built-in set again',
                           browser.evaluate("document.getElementById('builtin').hidden"))
        finally:
            shutil.rmtree(folder)

    def own_pictures_from_the_menu(self):
        """"Your pictures…" in the "more" menu, by a click or a tap, opens the
        browser's file chooser; the pictures chosen there play."""
        for device, width, height, touch in (('desktop', 1280, 800, False), ('phone upright', 390, 844, True)):
            with Chromium(width, height) as browser:
                if touch:
                    self.touch_device(browser, width, height)
                browser.send('Page.setInterceptFileChooserDialog', enabled=True)
                self.open_playing(browser, '?seed=1&t=30')
                while not browser.events.empty():
                    browser.events.get()
                self.press_control(browser, '#own', touch)
                opened = False
                deadline = time.monotonic() + 10
                while not opened and time.monotonic() < deadline:
                    try:
                        opened = browser.events.get(timeout=0.5).get('method') == 'Page.fileChooserOpened'
                    except queue.Empty:
                        pass
                runs = browser.evaluate(f'{STATE}.runs')
                browser.choose_files('#files', sorted(Path(self.pictures).resolve().glob('*.pcx')))
                browser.wait_for(f"{STATE}.runs !== '{runs}' && {STATE}.run === 'playing' "
                                 "&& !document.getElementById('builtin').hidden", timeout=30)
                self.check(f'{device}: "your pictures…" in the menu opens the file chooser, and its pictures play',
                           opened)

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
                notice = browser.evaluate("document.getElementById('panel').hidden")
                self.check('a 4 GiB picture is read in pieces and the run goes on past the title',
                           'run_sun_intro' in state and notice, f'state {state}')
        finally:
            shutil.rmtree(folder)

    def the_end(self):
        with Chromium(800, 600) as browser:
            self.open(browser, '?from=fountain&speed=100')
            browser.wait_for(f"{STATE}.run === 'ended'", timeout=120)
            text = self.panel(browser) or ''
            focused = browser.evaluate('document.activeElement.id')
            shot = browser.screenshot()
            x, y, w, h = self.picture_box(browser)
            panel = [round(v) for v in browser.box('#panel')]
            # The picture around the panel: the fountain's last picture, dimmed.
            title = browser.box('#title')
            strip = shot.crop((x, round(title[1] + title[3]), x + w, panel[1]))
            lit = max(max(c) for c in strip.getdata())
            self.check('the end keeps the last picture, dimmed, under a panel: play again, a scene, your pictures',
                       text.startswith('the end') and 'play again' in text and 'your pictures' in text
                       and browser.evaluate("!!document.getElementById('end-scene')") and focused == 'again'
                       and 0 < lit <= 110, f'panel {text!r}, focus on {focused!r}, brightest {lit}')
            # A scene chosen at the end: the same run goes back to it (no new run), plays, and ends again.
            runs = browser.evaluate(f'{STATE}.runs')
            # Every value the run's state took: at speed 100 the fountain may play and end
            # within one batch of mutations, so each record's old value is kept too.
            browser.evaluate("window.seen = []; new MutationObserver((records) => {"
                             " for (const r of records) if (r.attributeName === 'data-run') window.seen.push(r.oldValue);"
                             " window.seen.push(document.documentElement.dataset.run + ' ' + document.documentElement.dataset.scene);"
                             "}).observe(document.documentElement, {attributes: true, attributeOldValue: true})")
            # The menu lists the scenes once the run's timing is known, which may come
            # after a run this fast has ended.
            browser.wait_for("document.getElementById('end-scene').options.length === 12", timeout=30)
            browser.evaluate("document.getElementById('end-scene').focus()")
            browser.press('End')  # the last choice: "11 fountain"
            browser.wait_for("window.seen.includes('playing') || window.seen.includes('playing run_fountain')",
                             timeout=20)
            browser.wait_for(f"{STATE}.run === 'ended'", timeout=30)
            self.check('a scene chosen at the end goes back into the same run, which plays it and ends again',
                       browser.evaluate(f'{STATE}.runs') == runs and self.panel(browser).startswith('the end'),
                       browser.evaluate('JSON.stringify(window.seen.slice(-8))'))
            browser.evaluate("document.getElementById('again').focus()")
            browser.press('Enter')
            browser.wait_for(f"{STATE}.scene === 'run_fountain' && {STATE}.run === 'playing'", timeout=60)
            self.check('play again plays the run again', True)

    def end_panel_clear_of_the_bar(self):
        """The end's panel lies within the page and over none of the bar's
        controls, which stay in use at the end (seek back, a scene): on a phone
        held upright the bar is below the picture, and the panel over the
        picture only."""
        # [device, width, height, touch]
        devices = [('phone upright', 390, 844, True), ('phone on its side', 844, 390, True),
                   ('tablet', 1024, 768, True), ('desktop', 1280, 800, False)]
        for device, width, height, touch in devices:
            with Chromium(width, height) as browser:
                if touch:
                    self.touch_device(browser, width, height)
                self.open(browser, '?from=fountain&speed=100')
                browser.wait_for(f"{STATE}.run === 'ended' && !document.getElementById('panel').hidden", timeout=120)
                self.settled(browser)
                left, top, w, h = browser.box('#panel')
                covered = browser.evaluate(
                    "[...document.querySelectorAll('#row > button, #row > select, #row > #time, #more')]"
                    ".filter((e) => e.getClientRects().length).filter((e) => {"
                    " const r = e.getBoundingClientRect(), p = document.getElementById('panel').getBoundingClientRect();"
                    " return r.left < p.right && p.left < r.right && r.top < p.bottom && p.top < r.bottom; })"
                    ".map((e) => e.id)")
                inside = left >= 0 and top >= 0 and left + w <= width and top + h <= height
                self.check(f'{device}: the end\'s panel lies within the page, over none of the bar\'s controls',
                           inside and not covered,
                           f'panel {left:.0f}, {top:.0f}, {w:.0f} x {h:.0f}; over {covered}')

    def native_frame(self, refresh):
        """The exact frame of `refresh` (seed 1) as the monitor shows it: the newest
        picture at or before it in a native PNG-folder record of the whole run
        (each file is named by the refresh its picture appeared at): the one
        TREIZE_NATIVE_FRAMES names, as the suite records it once for every case,
        else one made here, once."""
        if self.native_frames is None and os.environ.get('TREIZE_NATIVE_FRAMES'):
            self.native_frames = Path(os.environ['TREIZE_NATIVE_FRAMES'])
            self.own_native_frames = False
        if self.native_frames is None:
            self.own_native_frames = True
            self.native_frames = Path(tempfile.mkdtemp(prefix='treize-native-frames-'))
            subprocess.run([self.native_tool, 'record', '--seed', '1', '--pictures', str(self.pictures),
                            f'{self.native_frames}/'], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        appeared = sorted(int(p.stem) for p in self.native_frames.glob('*.png'))
        newest = max(n for n in appeared if n <= refresh)
        return list(Image.open(self.native_frames / f'{newest:06}.png').convert('RGB').getdata())

    @staticmethod
    def bar_gone(browser):
        """Moves the mouse off the page, as a visitor who watches, and waits
        for the bar over the picture to hide, paused as well as playing. The
        mouse crosses the page's corner on its way out, wherever it was."""
        browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=0, y=0)
        browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=-10, y=-10)
        browser.wait_for(f"{STATE}.bar === 'hidden'", timeout=8)
        time.sleep(0.4)  # it fades out

    def shows_frame(self, browser, what):
        """Checks that the picture on the page is the exact frame of the refresh the page says it shows."""
        self.bar_gone(browser)
        refresh = int(browser.wait_for(f'{STATE}.refresh'))
        shot = browser.screenshot()
        bad = compare_area(shot, self.native_frame(refresh), self.picture_box(browser), False)
        self.check(f'{what}: the page shows the exact frame of refresh {refresh}', not bad,
                   f'{len(bad)} pixels differ from the native frame: {first_mismatches(bad)}')
        return shot

    @staticmethod
    def settled(browser):
        """Waits until the seeks the page asked for are answered and the frame is drawn."""
        browser.wait_for(f"{STATE}.seeking === '0'", timeout=10)
        browser.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
        time.sleep(0.2)

    @staticmethod
    def press_control(browser, selector, touch=False):
        """Clicks (or taps) a control of the bar where a visitor finds it: one
        that the row has no room for, or that is seldom used, in the "more"
        menu, by opening the menu first."""
        def press(target):
            x, y, w, h = browser.box(target)
            if touch:
                browser.tap(x + w / 2, y + h / 2)
            else:
                browser.click(x + w / 2, y + h / 2)
        if browser.evaluate(f"!!document.querySelector('#more-menu {selector}')"):
            if browser.evaluate("document.getElementById('more-menu').hidden"):
                press('#more')
            browser.wait_for(f"document.querySelector('{selector}').getClientRects().length", timeout=5)
        press(selector)

    def screenshot_buttons(self, browser, refresh):
        """"PNG" and "PNG 4:3" save the exact frame on screen: indexed 320 x 200,
        and 1600 x 1200 in blocks of 5 x 6, named by scene and refresh."""
        downloads = Path(tempfile.mkdtemp(prefix='treize-downloads-'))
        try:
            browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=str(downloads))
            for button in ('#shot-small', '#shot-large'):
                self.press_control(browser, button)
            deadline = time.monotonic() + 10
            while len(list(downloads.glob('*.png'))) < 2 and time.monotonic() < deadline:
                time.sleep(0.1)
            names = sorted(p.name for p in downloads.glob('*.png'))
            stem = f'treize-09-run_five_diamonds-{refresh}'
            self.check('"PNG" and "PNG 4:3" save the frame, named by its scene and refresh',
                       names == [f'{stem}-1600x1200.png', f'{stem}.png'], f'saved {names}')
            if len(names) != 2:
                return
            small = Image.open(downloads / f'{stem}.png')
            large = Image.open(downloads / f'{stem}-1600x1200.png')
            self.check('"PNG" is the exact frame, indexed, 320 x 200',
                       small.mode == 'P' and small.size == (320, 200)
                       and list(small.convert('RGB').getdata()) == self.native_frame(refresh),
                       f'{small.mode} {small.size}')
            self.check('"PNG 4:3" is that frame in blocks of 5 x 6, 1600 x 1200',
                       large.size == (1600, 1200) and large.convert('RGB').tobytes()
                       == small.convert('RGB').resize((1600, 1200), Image.NEAREST).tobytes(), f'{large.size}')
            # Each says what `shot` of its refresh says of itself (the native version adds its commit).
            native = downloads / 'native.png'
            subprocess.run([self.native_tool, 'shot', '--seed', '1', '--pictures', str(self.pictures),
                            '--at', f'r{refresh}', str(native)], check=True, capture_output=True)
            wanted = dict(Image.open(native).text)
            version = wanted.pop('version').split()[0]
            texts = [dict(picture.text) for picture in (small, large)]
            self.check('both name the seed, refresh, moment, pace and version as shot does',
                       all({**text, 'version': None} == {**wanted, 'version': None} and text.get('version') == version
                           for text in texts), f'{texts}, shot says {Image.open(native).text}')
        finally:
            shutil.rmtree(downloads)
            # The line that names the saved file lies over the picture for a while.
            browser.evaluate("document.getElementById('toast').hidden = true")

    @staticmethod
    def gif_frames(path):
        """Each image of a GIF as a viewer shows it (after the ones before), with its time in ms."""
        with Image.open(path) as gif:
            return gif.size, [(frame.convert('RGB').tobytes(), frame.info.get('duration'))
                              for frame in ImageSequence.Iterator(gif)]

    # The per cent on the "more" button, and its name, while a GIF is made from the menu.
    FOLDED_GIF = ("(() => { const more = document.getElementById('more'), gif = document.getElementById('gif');"
                  " const badge = getComputedStyle(more, '::after');"
                  " return [document.getElementById('more-menu').contains(gif), more.dataset.progress || '',"
                  " badge.content, more.getAttribute('aria-label'), getComputedStyle(gif, '::after').content]; })()")

    def scene_gif(self):
        """"GIF" saves the scene on screen as the images that treize-tool record
        writes for it, made faster than the scene plays; a second press stops it.
        Where the row has no room for it (1280 x 800), its per cent shows on
        the "more" button while the menu is closed, and its stop in the menu."""
        downloads = Path(tempfile.mkdtemp(prefix='treize-downloads-'))
        try:
            with Chromium(1280, 800) as browser:
                browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=str(downloads))
                # The fountain, whose GIF takes a few seconds to make.
                self.open_playing(browser, '?seed=5&t=fountain+1')
                browser.press(' ')
                browser.wait_for(f"{STATE}.run === 'paused'")
                self.press_control(browser, '#gif')
                browser.wait_for(f"{STATE}.gif === 'making'")
                at_first = browser.evaluate(self.FOLDED_GIF)
                try:
                    browser.wait_for(f"/^GIF [1-9]\\d? %$/.test({self.FOLDED_GIF}[1])", timeout=20)
                except TimeoutError:
                    pass
                folded, progress, badge, name, stop = browser.evaluate(self.FOLDED_GIF)
                menu_closed = browser.evaluate("document.getElementById('more-menu').hidden")
                self.check('1280 x 800: GIF made from the "more" menu counts its per cent on the closed menu\'s '
                           'button, and the menu\'s GIF says it stops it',
                           at_first[1] == 'GIF 0 %' and folded and menu_closed
                           and re.fullmatch(r'GIF [1-9]\d? %', progress) and badge == f'"{progress}"'
                           and progress in name and 'stops' in name and 'stop' in stop,
                           f'{at_first}, then {[folded, progress, badge, name, stop]}, menu closed {menu_closed}')
                self.press_control(browser, '#gif')
                browser.wait_for(f"!{STATE}.gif && document.getElementById('gif').textContent === 'GIF'")
                self.check('a GIF stopped from the menu leaves nothing on the "more" button',
                           browser.evaluate(self.FOLDED_GIF)[1:4] == ['', 'none', 'more'],
                           str(browser.evaluate(self.FOLDED_GIF)))

                # The diamonds stamped at random places: the seed shows in every image.
                self.open_playing(browser, '?seed=5&t=run_diamond_stamps+0.2')
                browser.press(' ')
                browser.wait_for(f"{STATE}.run === 'paused'")
                self.press_control(browser, '#gif')
                started = time.monotonic()
                browser.wait_for(f"{STATE}.gif === 'making'")
                self.press_control(browser, '#gif')
                stopped = browser.wait_for(f"!{STATE}.gif && document.getElementById('gif').textContent === 'GIF'")
                self.press_control(browser, '#gif')
                browser.wait_for(f"{STATE}.gif === 'saved'", timeout=60)
                took = time.monotonic() - started
                deadline = time.monotonic() + 10
                while not list(downloads.glob('*.gif')) and time.monotonic() < deadline:
                    time.sleep(0.1)
                names = sorted(p.name for p in downloads.glob('*.gif'))
                self.check('a second press stops the GIF, a third makes it; it is named by its scene',
                           stopped and names == ['treize-04-run_diamond_stamps.gif'], f'saved {names}')
                if not names:
                    return
                native = downloads / 'native.gif'
                subprocess.run([self.native_tool, 'record', '--seed', '5', '--pictures', str(self.pictures),
                                '--from', '4', '--to', '4', str(native)], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                size, frames = self.gif_frames(downloads / names[0])
                native_size, native_frames = self.gif_frames(native)
                length = sum(duration for _, duration in native_frames) / 1000
                self.check(f'the page\'s GIF of the scene is the native one, image for image and time for time '
                           f'({len(native_frames)} images, {length:.2f} s, made in {took:.1f} s)',
                           size == native_size == (320, 240) and frames == native_frames,
                           f'{size} and {native_size}, {len(frames)} and {len(native_frames)} images, first '
                           f'difference at {next((i for i, (a, b) in enumerate(zip(frames, native_frames)) if a != b), None)}')
        finally:
            shutil.rmtree(downloads)

    def open_clip_menu(self, browser):
        """Presses "video" and waits for its choices: {label: button's centre}."""
        x, y, w, h = browser.box('#clip')
        browser.click(x + w / 2, y + h / 2)
        browser.wait_for("!document.getElementById('clip-menu').hidden")
        return {label: (x + w / 2, y + h / 2) for label, x, y, w, h in browser.evaluate(
            "[...document.querySelectorAll('#clip-menu button')].map(b => { const r = b.getBoundingClientRect();"
            " return [b.textContent, r.x, r.y, r.width, r.height]; })")}

    def menus_on_top(self):
        """Every choice of the video's menu and every item of the "more" menu,
        open, is the topmost thing all over (no control of the bar lies over
        any part of it) and within the page, on each kind of device."""
        # [device, width, height, touch]
        devices = [('phone upright', 390, 844, True), ('phone on its side', 844, 390, True),
                   ('tablet', 1024, 768, True), ('desktop', 1280, 800, False)]
        hidden_under = """((selector) => [...document.querySelectorAll(selector)].map((e) => {
            const r = e.getBoundingClientRect();
            const out = r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight;
            // A grid of points over it, 5 across and 3 down.
            const points = [0.1, 0.3, 0.5, 0.7, 0.9].flatMap((fx) => [0.25, 0.5, 0.75].map((fy) =>
              [r.left + fx * r.width, r.top + fy * r.height]));
            const over = points.map(([x, y]) => document.elementFromPoint(x, y)).find((t) => t !== e && !e.contains(t));
            return over === undefined ? (out ? `${e.textContent} out of the page` : null)
              : `${e.textContent} under ${over ? over.id || over.textContent : 'nothing'}`;
          }).filter(Boolean))"""
        for device, width, height, touch in devices:
            with Chromium(width, height) as browser:
                self.open_paused_with_the_bar(browser, width, height, touch)
                self.press_control(browser, '#clip', touch)
                browser.wait_for("!document.getElementById('clip-menu').hidden", timeout=10)
                wrong = browser.evaluate(f"{hidden_under}('#clip-menu button')")
                browser.press('Escape')
                self.press_control(browser, '#more', touch)
                browser.wait_for("!document.getElementById('more-menu').hidden", timeout=5)
                # A menu taller than the room above its button scrolls: each item as the menu shows it.
                wrong += browser.evaluate(f"""(() => {{ const found = [];
                    for (const item of document.querySelectorAll('#more-menu > :not([hidden])')) {{
                      item.scrollIntoView({{block: 'nearest'}});
                      found.push(...{hidden_under}('#' + item.id));
                    }}
                    return found; }})()""")
                self.check(f'{device}: each choice of the video\'s and the "more" menu is on top, within the page',
                           not wrong, '; '.join(wrong))

    def saved_clip(self, browser, downloads, choice):
        """Chooses `choice` in the video's menu and waits for the file it saves."""
        browser.click(*self.open_clip_menu(browser)[choice])
        browser.wait_for(f"{STATE}.clip === 'saved'", timeout=120)
        said = browser.evaluate("document.getElementById('toast').textContent")
        deadline = time.monotonic() + 10
        while not [p for p in downloads.iterdir() if p.suffix in ('.webm', '.mp4')] and time.monotonic() < deadline:
            time.sleep(0.1)
        return said, sorted(p for p in downloads.iterdir() if p.suffix in ('.webm', '.mp4'))

    def clip_video(self):
        """"video" saves the marked stretch, or else the scene on screen, as a
        WebM or an MP4 of 60 frames a second, each frame the native one at its
        tick; a second press stops it; a clip too long for the memory, and a
        browser without a video encoder, are told in one line."""
        downloads = Path(tempfile.mkdtemp(prefix='treize-downloads-'))
        try:
            with Chromium(1000, 750) as browser:
                browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=str(downloads))
                # query, the scene key pressed once paused (the timeline may come after the 1.5 s scene has
                # played), choice, the file, the native stretch, the size, the codec, the worst PSNR allowed
                # (VP9 and H.264 share out colour between pixel pairs: a 2-column pixel keeps less of it).
                cases = [
                    ('?seed=5&t=run_diamond_stamps+0.2', ('4', 'run_diamond_stamps'), 'WebM 640 × 480',
                     'treize-04-run_diamond_stamps-640x480.webm', ['--from', '4', '--to', '4'], (640, 480), 'vp9', 25),
                    ('?seed=5&a=8&b=9.5', None, 'MP4 1600 × 1200', 'treize-8.000s-9.500s-1600x1200.mp4',
                     ['--at', '8.000', '--until', '9.500'], (1600, 1200), 'h264', 32),
                ]
                for query, scene_key, choice, name, stretch, (width, height), codec, bound in cases:
                    for old in downloads.iterdir():
                        old.unlink()
                    self.open_playing(browser, query, "document.querySelectorAll('.mark').length === 11")
                    browser.press('k')
                    browser.wait_for(f"{STATE}.run === 'paused'")
                    if scene_key:
                        key, scene = scene_key
                        browser.press(key)
                        browser.wait_for(f"{STATE}.scene === '{scene}'", timeout=10)
                        self.settled(browser)
                    said, saved = self.saved_clip(browser, downloads, choice)
                    self.check(f'{query}: "{choice}" saves {name}', [p.name for p in saved] == [name],
                               f'saved {[p.name for p in saved]}, the page says {said!r}')
                    if not saved:
                        continue
                    native = downloads / 'native.mkv'
                    subprocess.run([self.native_tool, 'record', '--seed', '5', '--pictures', str(self.pictures),
                                    *stretch, '--fps', '60', str(native)], check=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    facts, times = video_facts(saved[0])
                    expected = video_frames(native, 320, 200)
                    count = len(expected)
                    self.check(f'{name}: {codec}, {width} x {height}, {count} frames as the native record, '
                               f'60 a second, evenly',
                               (facts['codec_name'], facts['width'], facts['height'], facts['r_frame_rate'],
                                int(facts['nb_read_frames'])) == (codec, width, height, '60/1', count)
                               and all(abs(t - i / 60) <= 0.001 for i, t in enumerate(times)),
                               f'{facts}, times {times[:4]}...')
                    frames = video_frames(saved[0], width, height)
                    wanted = [at_video_size(frame, width, height) for frame in expected]
                    scores = [psnr(a, b) for a, b in zip(frames, wanted)]
                    # Each frame is nearer its own native frame than the one before it, where the two differ:
                    # a frame a tick early or late would be nearer its neighbour.
                    late = [i for i in range(1, min(len(frames), count))
                            if wanted[i].tobytes() != wanted[i - 1].tobytes() and psnr(frames[i], wanted[i - 1]) >= scores[i]]
                    self.check(f'{name}: each frame is the native one at its tick (PSNR at least {min(scores):.1f} dB, '
                               f'made as {said!r})',
                               len(frames) == count and min(scores) >= bound and not late,
                               f'{len(frames)} frames, worst PSNR {min(scores):.1f} at {scores.index(min(scores))}, '
                               f'nearer the frame before at {late[:5]}')
                # A second press stops it: the run goes on as it was, and nothing is saved.
                for old in downloads.iterdir():
                    old.unlink()
                self.open_playing(browser, '?seed=5&t=run_sun_intro+1', "document.querySelectorAll('.mark').length === 11")
                browser.click(*self.open_clip_menu(browser)['WebM 1600 × 1200'])
                browser.wait_for(f"{STATE}.clip === 'making'")
                x, y, w, h = browser.box('#clip')
                browser.click(x + w / 2, y + h / 2)
                browser.wait_for(f"!{STATE}.clip && document.getElementById('clip').textContent === 'video'")
                time.sleep(0.5)
                self.check('a second press stops the video and saves nothing',
                           not list(downloads.iterdir()) and browser.evaluate(f'{STATE}.run') == 'playing'
                           and browser.evaluate("document.getElementById('toast').textContent") == 'the video was stopped',
                           f'saved {list(downloads.iterdir())}')
                # By the keyboard: Enter opens the choices with the focus on the first, Escape closes them
                # and gives the focus back to the button.
                browser.evaluate("document.getElementById('clip').focus()")
                browser.press('Enter')
                first = browser.wait_for("!document.getElementById('clip-menu').hidden && document.activeElement.textContent")
                browser.press('Escape')
                back = browser.wait_for("document.getElementById('clip-menu').hidden && document.activeElement.id")
                self.check('Enter on "video" puts the focus on its first choice, Escape brings it back to the button',
                           (first, back) == ('WebM 640 × 480', 'clip'), f'focus on {first!r}, then {back!r}')
                # A browser with 256 MB: the 15.3 s scene at 1600 x 1200 is refused before anything runs.
                browser.send('Page.addScriptToEvaluateOnNewDocument',
                             source="Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 0.25 });")
                self.open_playing(browser, '?seed=5&t=run_sun_intro+1', "document.querySelectorAll('.mark').length === 11")
                browser.click(*self.open_clip_menu(browser)['WebM 1600 × 1200'])
                said = browser.wait_for("document.getElementById('toast').textContent")
                self.check('a clip too long for the memory is refused before it starts, with the longest that fits',
                           said == "no video: scene 2, sun intro (15.3 s) is too long for this browser's memory at "
                                   "1600 × 1200; the longest that fits is 6.7 s" and not browser.evaluate(f'{STATE}.clip'),
                           f'the page says {said!r}')
            # A browser without WebCodecs' encoder says so and offers the GIF.
            with Chromium(1000, 750) as browser:
                browser.send('Page.addScriptToEvaluateOnNewDocument', source='delete globalThis.VideoEncoder;')
                self.open_playing(browser, '?seed=5&t=run_diamond_stamps+0.2', "document.querySelectorAll('.mark').length === 11")
                choices = self.open_clip_menu(browser)
                line = browser.evaluate("document.querySelector('#clip-menu p').textContent")
                browser.click(*choices['GIF'])
                making = browser.wait_for(f"{STATE}.gif === 'making' || {STATE}.gif === 'saved'")
                self.check('without VideoEncoder the menu says so in one line and its GIF button makes the GIF',
                           list(choices) == ['GIF'] and line == 'this browser cannot encode video (it has no WebCodecs '
                           'VideoEncoder): the GIF saves the scene' and making, f'{list(choices)}, {line!r}')
        finally:
            shutil.rmtree(downloads)

    def keys_and_seek(self):
        """Real keys and clicks: Space pauses, the arrows and the timeline seek to
        the exact frame, and ?t= starts at one."""
        # 1000 x 600: the picture 800 x 600, the bar beside it, off the picture.
        with Chromium(1000, 600) as browser:
            self.open_playing(browser, '?seed=1&t=1:01')
            browser.press(' ')
            browser.wait_for(f"{STATE}.run === 'paused'")
            self.settled(browser)
            self.bar_gone(browser)
            box = self.picture_box(browser)
            first = browser.screenshot().crop(box)
            time.sleep(1)
            second = browser.screenshot().crop(box)
            self.check('Space pauses: two screenshots of the picture a second apart are the same',
                       first.tobytes() == second.tobytes())
            before = int(browser.evaluate(f'{STATE}.refresh'))
            browser.press('ArrowRight')
            self.settled(browser)
            after = int(browser.evaluate(f'{STATE}.refresh'))
            self.check('→ goes five seconds on and stays paused', abs((after - before) * REFRESH_S - 5) < 0.05
                       and browser.evaluate(f'{STATE}.run') == 'paused', f'refresh {before} to {after}')
            self.shows_frame(browser, '→ while paused')
            browser.press('.')
            self.settled(browser)
            stepped = int(browser.evaluate(f'{STATE}.refresh'))
            self.check('. steps one refresh', stepped == after + 1, f'{after} to {stepped}')
            self.shows_frame(browser, '. while paused')
            self.screenshot_buttons(browser, stepped)
            # A click on the timeline, at 80 % of its length.
            x, y, w, h = browser.box('#timeline')
            total = browser.evaluate('document.getElementById("timeline").getAttribute("aria-valuemax")')
            browser.click(x + 0.8 * w, y + h / 2)
            self.settled(browser)
            at = int(browser.evaluate(f'{STATE}.refresh')) * REFRESH_S
            self.check('a click on the timeline seeks there', abs(at - 0.8 * float(total)) < 2,
                       f'at {at:.1f} s of {total}')
            self.shows_frame(browser, 'a click on the timeline')
            browser.press('K')
            browser.wait_for(f"{STATE}.run === 'playing'")
            self.check('K plays again', True)
            browser.press('7')
            self.settled(browser)
            self.check('7 goes to scene 7', browser.evaluate(f'{STATE}.scene') == 'run_heart_and_arrow_stamps')
        with Chromium(1000, 600) as browser:
            self.open(browser, '?seed=1&t=fountain+3.5')
            browser.wait_for(f"{STATE}.scene === 'run_fountain' && {STATE}.refresh", timeout=30)
            browser.press('k')
            browser.wait_for(f"{STATE}.run === 'paused'")
            self.settled(browser)
            self.shows_frame(browser, '?t=fountain+3.5, paused')
        # The speed menu: 4x plays four seconds of the demo a second.
        with Chromium(1000, 600) as browser:
            self.open_playing(browser, '?seed=1&t=30')
            browser.evaluate("document.getElementById('speed').focus()")
            browser.press('End')  # the last choice: 4x
            time.sleep(0.5)
            first, start = int(browser.evaluate(f'{STATE}.refresh')), time.monotonic()
            time.sleep(4)  # the page hears the time four times a second: long enough for that not to count
            last, end = int(browser.evaluate(f'{STATE}.refresh')), time.monotonic()
            rate = (last - first) * REFRESH_S / (end - start)
            self.check('4x in the speed menu plays four seconds of the demo a second',
                       3.4 < rate < 4.6 and browser.evaluate("document.getElementById('speed').value") == '4',
                       f'{rate:.2f} s a second')
        # At the native pace virtual time follows the host's clock: scene keys
        # go to a scene's start, time keys say in a line that they cannot.
        with Chromium(1000, 600) as browser:
            self.open_playing(browser, '?seed=1&pace=native', "document.querySelectorAll('.mark').length === 11")
            browser.press('5')
            self.settled(browser)
            scene = browser.evaluate(f'{STATE}.scene')
            browser.press('ArrowRight')
            time.sleep(0.2)
            line = browser.evaluate("document.getElementById('toast').hidden ? '' : document.getElementById('toast').textContent")
            self.check('at the native pace 5 goes to scene 5, and → says why it cannot',
                       scene == 'run_wandering_diamond' and 'native pace' in line
                       and browser.evaluate(f'{STATE}.scene') == 'run_wandering_diamond', f'scene {scene}, toast {line!r}')

    def early_seek(self):
        """In a scene that moves at every refresh the bar hides without input;
        a seek asked for while the run's timeline is still being made waits for
        it, then lands. The timeline is kept for the next visit, which knows it
        at once without a headless run; a damaged entry is passed over and
        made again, and other pictures are another run."""
        with Chromium(1000, 600) as browser:
            # The timeline's worker is held back until the test lets it answer.
            browser.send('Page.addScriptToEvaluateOnNewDocument', source=HOLD_TIMELINE)
            browser.send('Page.addScriptToEvaluateOnNewDocument', source=COUNT_TIMELINE_TASKS)
            self.open_playing(browser, '?seed=1&t=1:01')
            try:
                browser.wait_for(f"{STATE}.bar === 'hidden'", timeout=6)
                hidden = True
            except TimeoutError:
                hidden = False
            self.check('the bar hides during play without input, in a scene that moves at every refresh', hidden,
                       browser.evaluate(f'JSON.stringify({STATE})'))
            browser.press(' ')
            browser.wait_for(f"{STATE}.run === 'paused'")
            self.settled(browser)
            before = int(browser.evaluate(f'{STATE}.refresh'))
            browser.press('ArrowRight')
            time.sleep(0.5)
            waited = browser.evaluate(f'{STATE}.seeking') == '1' and int(browser.evaluate(f'{STATE}.refresh')) == before
            browser.evaluate('releaseTimeline()')
            self.settled(browser)
            after = int(browser.evaluate(f'{STATE}.refresh'))
            self.check('→ before the timeline is known waits for it, then goes five seconds on',
                       waited and abs((after - before) * REFRESH_S - 5) < 0.05, f'refresh {before} to {after}')
            self.shows_frame(browser, '→ before the timeline')
            self.kept_timeline(browser, '?seed=1&t=1:01')

    def kept_timeline(self, browser, query):
        """The timeline of `query`'s run, made once (by a worker HOLD_TIMELINE
        holds), is there at once at the next visit in the same profile."""
        def comes(expression, timeout):
            try:
                return bool(browser.wait_for(expression, timeout=timeout))
            except TimeoutError:
                return False

        first = browser.evaluate(SCENE_TIMES)
        kept = comes(KEPT_TIMELINES, 5) and browser.evaluate(KEPT_TIMELINES)
        self.check('the first visit asks one headless run for the timeline and keeps it',
                   browser.evaluate('window.timelineTasks') == 1 and kept and len(first[1]) == 11,
                   f"{browser.evaluate('window.timelineTasks')} runs asked; kept {kept!r}; shown {first}")
        self.open_playing(browser, query)
        comes(f'{STATE}.totalMs', 10)
        again = browser.evaluate(SCENE_TIMES)
        self.check('the next visit has the same scene times at once, its worker never asked (nor released)',
                   browser.evaluate('window.timelineTasks') == 0 and again == first,
                   f"{browser.evaluate('window.timelineTasks')} runs asked; {again} after {first}")

        damaged = json.loads(kept)
        scenes = damaged['runs'][0]['scenes']
        scenes[5]['begin_ns'], scenes[5]['end_ns'] = scenes[5]['end_ns'], scenes[5]['begin_ns']
        browser.evaluate(f"localStorage.setItem('treize.timelines', {json.dumps(json.dumps(damaged))})")
        self.open_playing(browser, query)
        asked = comes('window.timelineTasks === 1', 10)
        time.sleep(0.3)
        waits = not browser.evaluate(f'{STATE}.totalMs')
        browser.evaluate('releaseTimeline()')
        comes(f'{STATE}.totalMs', 20)
        rewritten = comes(f'{KEPT_TIMELINES} === {json.dumps(kept)}', 5)
        self.check('a kept entry with a scene ending before it begins is passed over: the timeline is made '
                   'again, the same, and kept in its place',
                   asked and waits and browser.evaluate(SCENE_TIMES) == first and rewritten,
                   f'asked {asked}, waited {waits}; kept {browser.evaluate(KEPT_TIMELINES)!r}')

        folder = Path(tempfile.mkdtemp(prefix='treize-kept-timeline-'))
        try:
            for picture in sorted(self.pictures.glob('*.pcx')):
                shutil.copy(picture, folder / picture.name)
            # One colour of the title's palette a step bluer: the same run, other bytes.
            title = bytearray((folder / 'texte.pcx').read_bytes())
            title[-1] ^= 1
            (folder / 'texte.pcx').write_bytes(title)
            runs = browser.evaluate(f'{STATE}.runs')
            browser.choose_files('#files', sorted(folder.iterdir()))
            asked = comes(f"{STATE}.runs !== '{runs}' && window.timelineTasks === 2", 30)
            browser.evaluate('releaseTimeline()')
            comes(f"JSON.parse({KEPT_TIMELINES}).runs.length === 2", 20)
            kept_runs = json.loads(browser.evaluate(KEPT_TIMELINES))['runs']
            self.check('other pictures, one byte apart, are another run: made by a headless run and kept '
                       'beside the first',
                       asked and kept_runs[1:] == json.loads(kept)['runs']
                       and kept_runs[0]['key'] != kept_runs[1]['key'],
                       f'asked {asked}; kept {[run["key"] for run in kept_runs]}')
        finally:
            shutil.rmtree(folder)

        # As a browser with its storage turned off: every use of it throws.
        browser.send('Page.addScriptToEvaluateOnNewDocument', source=(
            "Object.defineProperty(window, 'localStorage', "
            "{ get() { throw new DOMException('storage is off', 'SecurityError'); } });"))
        self.open_playing(browser, query)
        asked = comes('window.timelineTasks === 1', 10)
        browser.evaluate('releaseTimeline()')
        self.check('with the storage turned off the timeline is made by a headless run and shown as before',
                   asked and comes(f'{STATE}.totalMs', 20) and browser.evaluate(SCENE_TIMES) == first,
                   f'asked {asked}; shown {browser.evaluate(SCENE_TIMES)}')

    def lifecycle(self):
        """A hidden page pauses; with reduced motion the page starts paused on the
        title; a late ?t= reaches the end panel."""
        with Chromium(1000, 600) as browser:
            self.open_playing(browser, '?seed=1&t=30')
            me = next(t for t in browser.call('Target.getTargets')['targetInfos'] if t['type'] == 'page')['targetId']
            # Another tab in front hides the page; then the page comes back to the front.
            other = browser.call('Target.createTarget', url='about:blank')['targetId']
            browser.wait_for(f"{STATE}.run === 'paused'", timeout=10)
            time.sleep(0.5)
            browser.call('Target.activateTarget', targetId=me)
            browser.wait_for("document.visibilityState === 'visible'", timeout=10)
            self.settled(browser)
            first = browser.evaluate(f'{STATE}.refresh')
            back_with_bar = browser.evaluate(f'{STATE}.bar') == 'shown'
            box = self.picture_box(browser)
            picture = self.shows_frame(browser, 'a page hidden behind another tab and back').crop(box)
            time.sleep(1)
            self.check('a hidden page pauses, and stays paused, its bar shown when it comes back',
                       browser.evaluate(f'{STATE}.refresh') == first and back_with_bar
                       and browser.evaluate(f'{STATE}.run') == 'paused'
                       and browser.screenshot().crop(box).tobytes() == picture.tobytes())
            # A page the browser freezes (to save power) pauses as well.
            browser.call('Target.closeTarget', targetId=other)
            browser.press('k')
            browser.wait_for(f"{STATE}.run === 'playing'")
            browser.send('Page.setWebLifecycleState', state='frozen')
            time.sleep(0.5)
            browser.send('Page.setWebLifecycleState', state='active')
            browser.wait_for(f"{STATE}.run === 'paused'", timeout=10)
            self.check('a frozen page pauses', True)
        with Chromium(1000, 600) as browser:
            browser.send('Emulation.setEmulatedMedia', features=[{'name': 'prefers-reduced-motion', 'value': 'reduce'}])
            self.open(browser, '?seed=1')
            browser.wait_for(f"{STATE}.run === 'paused' && {STATE}.refresh", timeout=30)
            self.settled(browser)
            self.bar_gone(browser)
            shot = browser.screenshot()
            big = browser.box('#big-play')
            box = self.picture_box(browser)
            bad = compare_area(shot, shown_colours(self.pictures / 'texte.pcx'), box, False)
            # The play button stands over the middle of the picture: what it covers is not compared.
            covered = (big[0] - box[0], big[1] - box[1], big[0] + big[2] - box[0], big[1] + big[3] - box[1])
            bad = [(x, y, w, s) for x, y, w, s in bad
                   if not (covered[0] <= (x + 0.5) * box[2] / 320 < covered[2]
                           and covered[1] <= (y + 0.5) * box[3] / 200 < covered[3])]
            self.check('with reduced motion the page starts paused on the title, with a play button',
                       not bad and big is not None and big[2] > 0, f'{len(bad)} pixels differ, play button {big}')
            browser.click(big[0] + big[2] / 2, big[1] + big[3] / 2)
            browser.wait_for(f"{STATE}.run === 'playing'")
            self.check('its play button plays', browser.evaluate("document.getElementById('big-play').hidden"))
        with Chromium(800, 600) as browser:
            self.open(browser, '?seed=1&t=fountain+24&speed=4')
            browser.wait_for(f"{STATE}.run === 'ended'", timeout=30)
            self.check('a late ?t= reaches the end panel', (self.panel(browser) or '').startswith('the end'))

    def moments_and_links(self):
        """?t= lands each moment on the refresh shot takes for it (scene starts,
        a millisecond into a scene, times, rN), showing its exact frame; the link
        to this moment reopens that very frame. Reduced motion starts each page
        paused where its seek lands."""
        moments = ['fountain', 'sun_intro', 'title_card', 'fountain+0.001', '1:01.005', 'r8349', 'r4000', '83.2',
                   'heart_stamps+1', '10+0:30']
        shot_dir = Path(tempfile.mkdtemp(prefix='treize-moment-shots-'))
        try:
            args = [self.native_tool, 'shot', '--seed', '1', '--pictures', str(self.pictures)]
            for moment in moments:
                args += ['--at', moment]
            said = subprocess.run(args + [str(shot_dir / 'm.png')], check=True, capture_output=True, text=True).stderr
        finally:
            shutil.rmtree(shot_dir)
        expected = [int(line.split('\u00b7 r')[1].split(',')[0]) for line in said.splitlines() if '\u00b7 r' in line]
        self.check('shot names a refresh for every moment', len(expected) == len(moments), said)
        with Chromium(1000, 600) as browser:
            browser.send('Emulation.setEmulatedMedia', features=[{'name': 'prefers-reduced-motion', 'value': 'reduce'}])
            def paused_refresh(what):
                """The refresh the page pauses on, its frame checked exact."""
                browser.wait_for(f"{STATE}.run === 'paused' && {STATE}.refresh", timeout=30)
                self.settled(browser)
                refresh = int(browser.evaluate(f'{STATE}.refresh'))
                self.hide_play_button(browser)
                self.shows_frame(browser, what)
                return refresh

            for moment, refresh in zip(moments, expected):
                self.open(browser, f'?seed=1&t={moment}')
                landed = paused_refresh(f'?t={moment}')
                self.check(f'?t={moment} lands on refresh {refresh}, as shot does', landed == refresh, f'landed on {landed}')
                browser.evaluate("document.getElementById('link').click()")
                browser.wait_for("!document.getElementById('toast').hidden", timeout=5)
                toast = browser.evaluate("document.getElementById('toast').textContent")
                address = toast.split(': ', 1)[1]
                self.check(f'the link at {moment} names refresh {landed}', f't=r{landed}' in address, address)
                browser.navigate(address)
                again = paused_refresh(f'the link at {moment}')
                self.check(f'the link at {moment} reopens refresh {landed}', again == landed, f'reopened {again}')

    @staticmethod
    def hide_play_button(browser):
        """Takes away the play button that a page started paused shows over the picture."""
        browser.evaluate("document.getElementById('big-play').hidden = true")
        browser.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')

    def page_basics(self):
        """A title line, a favicon that loads, a description; "loading…" when the
        code is slow to come."""
        with Chromium(800, 600) as browser:
            self.open(browser)
            basics = browser.evaluate("""(async () => [
                document.getElementById('title').innerText,
                (await fetch(document.querySelector('link[rel=icon]').href)).ok,
                document.querySelector('meta[name=description]').content.length])()""")
            self.check('a title line, a favicon that loads and a description',
                       basics[0].startswith('treize') and basics[1] and basics[2] > 50, f'{basics}')
            browser.press('?')
            browser.wait_for("document.getElementById('help').open")
            about = browser.evaluate("document.getElementById('help').innerText")
            version = browser.evaluate("fetch('site-files.json').then(r => r.json()).then(j => j.version)")
            self.check('"?" opens the keys and the about panel, which names the version of the site',
                       f'version {version}' in about and '320 × 200' in about and 'Space' in about, about)
            browser.press('Escape')
            browser.wait_for("!document.getElementById('help').open")
            browser.send('Network.enable')
            browser.send('Network.setCacheDisabled', cacheDisabled=True)
            # The site's service worker would answer from its cache, unslowed.
            browser.send('Network.setBypassServiceWorker', bypass=True)
            browser.send('Network.emulateNetworkConditions', offline=False, latency=700, downloadThroughput=-1,
                         uploadThroughput=-1)
            browser.navigate(self.url)
            browser.wait_for("document.getElementById('loading') && !document.getElementById('loading').hidden",
                             timeout=10)
            browser.wait_for(f"{STATE}.scene", timeout=30)
            self.check('"loading…" shows while the code is slow to come, and goes when the demo plays',
                       browser.evaluate("document.getElementById('loading').hidden"))

    def every_control_by_tab(self):
        """The keyboard alone reaches every control of the bar, each with a
        visible focus and a name that a screen reader says: Tab those of the
        row, and, in the "more" menu that Enter opens, the arrows its items;
        Esc closes the menu, back on its button."""
        with Chromium(1280, 800) as browser:
            self.open(browser, '?speed=0.25')
            browser.wait_for('document.querySelectorAll(".mark").length === 11', timeout=20)
            wanted = browser.evaluate("[...document.querySelectorAll('#bar button:not([hidden]), #bar select, "
                                      "#bar input, #bar [tabindex]:not([hidden])')].map(e => e.id || e.dataset.name)")
            in_menu = browser.evaluate("[...document.querySelectorAll('#more-menu > :not([hidden])')].map(e => e.id)")
            reached, nameless, unmarked = [], [], []

            def look_at_focus():
                element = browser.send('Runtime.evaluate', expression='document.activeElement')['result']
                who = browser.evaluate('document.activeElement.id || document.activeElement.dataset.name || '
                                       'document.activeElement.tagName')
                reached.append(who)
                if who == 'BODY':  # past the last control, before Tab comes round to the first again
                    return who
                tree = browser.send('Accessibility.getPartialAXTree', objectId=element['objectId'],
                                    fetchRelatives=False)
                name = next((n.get('name', {}).get('value') for n in tree['nodes'] if not n.get('ignored')), '')
                if not name:
                    nameless.append(who)
                outline = browser.evaluate("(() => { const e = document.activeElement;"
                                           " const s = getComputedStyle(e.closest('label') || e);"
                                           " return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2; })()")
                if not outline:
                    unmarked.append(who)
                return who

            for _ in range(len(wanted) - len(in_menu) + 3):
                browser.press('Tab')
                look_at_focus()
            # Round again to the menu's button, then into the menu.
            for _ in range(len(wanted)):
                if browser.evaluate('document.activeElement.id') == 'more':
                    break
                browser.press('Tab')
            browser.press('Enter')
            through_menu = [look_at_focus()]
            for _ in in_menu:
                browser.press('ArrowDown')
                through_menu.append(look_at_focus())
            browser.press('Escape')
            closed = (browser.evaluate("document.getElementById('more-menu').hidden")
                      and browser.evaluate('document.activeElement.id') == 'more')
            self.check('Enter opens the "more" menu on its first item, ↓ goes through its items and round, '
                       'Esc closes it back on its button',
                       through_menu == in_menu + in_menu[:1] and closed, f'went {through_menu} for {in_menu}')
            missed = [w for w in wanted if w not in reached]
            self.check('Tab reaches every control of the row, the arrows every item of its menu',
                       not missed and len(wanted) >= 12,
                       f'missed {missed} of {wanted}; reached {reached}')
            self.check('each has a name and a visible focus', not nameless and not unmarked,
                       f'no name: {nameless}; no visible focus: {unmarked}')

    def phone_portrait(self):
        """On a phone held upright the bar sits below the picture, never over it;
        a hidden bar takes no taps: the first tap brings it back."""
        with Chromium(390, 844) as browser:
            browser.send('Emulation.setDeviceMetricsOverride', width=390, height=844, deviceScaleFactor=1,
                         mobile=True)
            browser.send('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=1)
            self.open(browser, '?from=run_slide_show')
            picture = self.picture_box(browser)
            controls = tuple(round(v) for v in browser.box('#bar'))
            words = browser.evaluate("getComputedStyle(document.getElementById('time')).fontSize")
            self.check('the bar is below the picture, within the page, and its text is readable',
                       controls[1] >= picture[1] + picture[3] and controls[1] + controls[3] <= 844
                       and picture[2] == 390 and float(words.rstrip('px')) >= 13,
                       f'picture {picture}, bar {controls}, text {words}')
            browser.wait_for(f"{STATE}.bar === 'hidden'", timeout=6)
            x, y, w, h = browser.box('#play')
            browser.tap(x + w / 2, y + h / 2)
            time.sleep(0.3)
            self.check('a tap where the hidden play button is brings the bar back and does not pause',
                       browser.evaluate(f'{STATE}.bar') == 'shown' and browser.evaluate(f'{STATE}.run') == 'playing',
                       browser.evaluate(f'JSON.stringify({STATE})'))


    # The boxes of the bar's row and of what it holds, by id, rounded.
    ROW_BOXES = ("Object.fromEntries([document.getElementById('row'), ...document.querySelectorAll('#row > *')]"
                 ".filter(e => e.getClientRects().length && !e.classList.contains('spacer'))"
                 ".map(e => { const r = e.getBoundingClientRect();"
                 " return [e.id, [r.left, r.top, r.width, r.height].map(Math.round)]; }))")
    # Whether the scene menu is as wide as the browser makes one that holds its longest name.
    SCENE_NAMES_WHOLE = ("(() => { const menu = document.getElementById('scene');"
                         " const whole = menu.cloneNode(true); whole.removeAttribute('id'); whole.style.width = 'auto';"
                         " whole.style.flex = 'none'; menu.after(whole);"
                         " const room = whole.offsetWidth; whole.remove();"
                         " return [menu.options.length, menu.offsetWidth, room]; })()")

    def bar_layouts(self):
        """The bar as desktop players lay it out: one row under the timeline on a
        desktop's picture, its scene menu holding every name whole, its shape the
        same before and after the run's timing is known; on a phone, upright and
        on its side, every control and every item of the "more" menu 44 px
        across, within the page."""
        # [what, width, height, touch]
        devices = [('1280 x 800', 1280, 800, False), ('1280 x 960', 1280, 960, False),
                   ('1600 x 1200', 1600, 1200, False), ('a phone upright', 390, 844, True),
                   ('a phone on its side', 844, 390, True)]
        for device, width, height, touch in devices:
            with Chromium(width, height) as browser:
                if touch:
                    self.touch_device(browser, width, height)
                browser.send('Page.addScriptToEvaluateOnNewDocument', source=HOLD_TIMELINE)
                self.open_playing(browser, '?seed=1&t=1:01')
                early = browser.evaluate(self.ROW_BOXES)
                browser.evaluate('releaseTimeline()')
                browser.wait_for("document.querySelectorAll('.mark').length === 11", timeout=20)
                browser.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
                boxes = browser.evaluate(self.ROW_BOXES)
                row = boxes.pop('row')
                names, menu_width, whole_width = browser.evaluate(self.SCENE_NAMES_WHOLE)
                self.check(f'{device}: the scene menu holds its longest name whole, and the row keeps its shape '
                           'as the run\'s timing arrives',
                           names == 11 and menu_width >= whole_width and early == {'row': row, **boxes},
                           f'menu {menu_width} px for {whole_width}; row {early} then {boxes}')
                # Within the row, give or take the rounding of the boxes.
                inside = all(row[0] - 1 <= x and x + w <= row[0] + row[2] + 1 for x, _, w, _ in boxes.values())
                if not touch:
                    lines = {y + h // 2 for _, y, _, h in boxes.values()}
                    self.check(f'{device}: the row is one line under the timeline, within the bar',
                               inside and max(lines) - min(lines) <= 2, str(boxes))
                    continue
                browser.tap(width / 2, 5)
                browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
                self.press_control(browser, '#more', touch=True)
                browser.wait_for("!document.getElementById('more-menu').hidden", timeout=5)
                targets = browser.evaluate(
                    "[...document.querySelectorAll('#bar button, #bar select, #bar a')]"
                    ".filter(e => e.getClientRects().length).map(e => { const r = e.getBoundingClientRect();"
                    " return [e.id, r.left, r.top, r.right, r.bottom]; })")
                small = [f'{name} {right - left:.0f} x {bottom - top:.0f}' for name, left, top, right, bottom in targets
                         if right - left < 44 or bottom - top < 44]
                out = [name for name, left, top, right, bottom in targets
                       if name and not document_contains(left, top, right, bottom, width, height)]
                self.check(f'{device}: every control and item of the "more" menu is 44 px across or more, '
                           'within the page', inside and not small and not out and len(targets) >= 14,
                           f'small: {small}; out of the page: {out}; {len(targets)} targets; row {row}, {boxes}')

    def controls_kept_below(self):
        """"Controls below the picture" chosen, the picture gives up the room the
        whole bar needs: every control lies below the picture and within the
        page, on a phone on its side and a tablet (whose bar, narrowed to a
        smaller picture, would take more lines) and on a desktop."""
        # [device, width, height, touch]
        devices = [('phone on its side', 844, 390, True), ('tablet', 1024, 768, True),
                   ('desktop', 1280, 800, False)]
        for device, width, height, touch in devices:
            with Chromium(width, height) as browser:
                self.open_paused_with_the_bar(browser, width, height, touch)
                self.press_control(browser, '#more', touch)
                browser.wait_for("!document.getElementById('more-menu').hidden", timeout=5)
                # On a short page the menu scrolls: the item as the visitor scrolls to it.
                browser.evaluate("document.getElementById('below').scrollIntoView({block: 'nearest'})")
                self.press_control(browser, '#below', touch)
                browser.wait_for("document.getElementById('below').getAttribute('aria-checked') === 'true'", timeout=5)
                self.settled(browser)
                picture_foot = browser.evaluate("document.getElementById('screen').getBoundingClientRect().bottom")
                # Half a pixel for the bar's height in fractions of a pixel.
                wrong = browser.evaluate(f"""[...document.querySelectorAll('#timeline, #row > *')]
                    .filter((e) => e.getClientRects().length && !e.classList.contains('spacer')).map((e) => {{
                      const r = e.getBoundingClientRect();
                      return r.top >= {picture_foot} - 0.5 && r.bottom <= innerHeight + 0.5 && r.left >= 0
                        && r.right <= innerWidth ? null : `${{e.id}} at ${{r.left | 0}}, ${{r.top | 0}} to ${{r.right | 0}}, ${{r.bottom | 0}}`;
                    }}).filter(Boolean)""")
                self.check(f'{device}: with the controls kept below, each lies below the picture, within the page',
                           not wrong, f'picture to {picture_foot:.0f}; {wrong}')

    @staticmethod
    def touch_device(browser, width, height):
        browser.send('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=1,
                     mobile=True)
        browser.send('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=1)

    def timeline_by_touch(self):
        """Taps and drags on the timeline, by finger on a phone and a tablet and by
        mouse on a desktop: each tap lands within a pixel's worth of time of where
        it fell (the marks of the scenes take none), each drag scrubs."""
        # [device, width, height, touch]
        devices = [('phone', 390, 844, True), ('tablet', 1024, 768, True), ('desktop', 1280, 800, False)]
        for device, width, height, touch in devices:
            with Chromium(width, height) as browser:
                if touch:
                    self.touch_device(browser, width, height)
                self.open_playing(browser, '?seed=1&t=30', "document.querySelectorAll('.mark').length === 11")
                browser.press('k')
                browser.wait_for(f"{STATE}.run === 'paused'")
                x, y, w, h = browser.box('#timeline')
                height_px = h
                run_ms = float(browser.evaluate(f'{STATE}.totalMs'))
                missed = []
                for fraction in (0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9):
                    at = x + fraction * w
                    # By a finger, a hidden bar takes the first tap only to come back.
                    if browser.evaluate(f'{STATE}.bar') != 'shown':
                        if touch:
                            browser.tap(width / 2, 5)
                        else:
                            browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=width / 2, y=y)
                        browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
                    if touch:
                        browser.tap(at, y + h / 2)
                    else:
                        browser.click(at, y + h / 2)
                    self.settled(browser)
                    landed_ms = int(browser.evaluate(f'{STATE}.refresh')) * REFRESH_S * 1000
                    wanted_ms = fraction * run_ms
                    # The landing is the refresh on screen at the moment under the tap.
                    if not abs(landed_ms - wanted_ms) <= run_ms / w + REFRESH_S * 1000 + 1:
                        missed.append(f'{fraction:.0%}: {landed_ms:.0f} ms for {wanted_ms:.0f}')
                self.check(f'{device}: taps at 10 % to 90 % of the timeline ({w:.0f} x {height_px:.0f} px) land '
                           'where they fell', not missed and (not touch or height_px >= 44), '; '.join(missed))
                # A drag from 20 % to 80 % in twelve moves: the picture follows it.
                if browser.evaluate(f'{STATE}.bar') != 'shown':
                    if touch:
                        browser.tap(width / 2, 5)
                    else:
                        browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=width / 2, y=y)
                    browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
                seen = set()
                points = [x + (0.2 + 0.6 * i / 12) * w for i in range(13)]
                if touch:
                    browser.send('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': points[0], 'y': y + h / 2}])
                else:
                    browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=points[0], y=y + h / 2)
                    browser.send('Input.dispatchMouseEvent', type='mousePressed', x=points[0], y=y + h / 2,
                                 button='left', buttons=1, clickCount=1)
                for point in points[1:]:
                    if touch:
                        browser.send('Input.dispatchTouchEvent', type='touchMove', touchPoints=[{'x': point, 'y': y + h / 2}])
                    else:
                        browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=point, y=y + h / 2,
                                     button='left', buttons=1)
                    time.sleep(0.15)
                    seen.add(browser.evaluate(f'{STATE}.refresh'))
                if touch:
                    browser.send('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
                else:
                    browser.send('Input.dispatchMouseEvent', type='mouseReleased', x=points[-1], y=y + h / 2,
                                 button='left', buttons=0, clickCount=1)
                self.settled(browser)
                landed = int(browser.evaluate(f'{STATE}.refresh')) * REFRESH_S * 1000 / run_ms
                self.check(f'{device}: a drag from 20 % to 80 % scrubs and ends at 80 %',
                           len(seen) >= 6 and abs(landed - 0.8) < 0.01, f'{len(seen)} frames on the way, at {landed:.3f}')
                if device == 'phone':
                    self.shows_frame(browser, 'phone: after the drag')

    def keys_after_controls(self):
        """Each control clicked, then Space, K, ← and →: one play or pause, or
        one seek, and nothing else (no second PNG, no GIF cancelled, no scene
        changed by a menu)."""
        downloads = Path(tempfile.mkdtemp(prefix='treize-downloads-'))
        try:
            with Chromium(1280, 800) as browser:
                browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=str(downloads))
                self.open_playing(browser, '?seed=1&t=30', "document.querySelectorAll('.mark').length === 11")
                wrong = []
                for control in ('#play', '#shot-small', '#link', '#below', '#below', '#more', '#timeline', '#scene',
                                '#speed', '#gif'):
                    browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=640, y=400)
                    browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
                    if control == '#timeline':
                        bx, by, bw, bh = browser.box(control)
                        browser.click(bx + 0.3 * bw, by + bh / 2)
                    else:
                        self.press_control(browser, control)
                    if control in ('#scene', '#speed'):
                        # The menu's list is the browser's: a choice is made there, then the menu tells its change.
                        browser.evaluate(f"(() => {{ const m = document.querySelector('{control}');"
                                         " m.selectedIndex = (m.selectedIndex + 1) % m.options.length;"
                                         " m.dispatchEvent(new Event('change', {bubbles: true})); })()")
                    self.settled(browser)
                    pngs = len(list(downloads.glob('*.png')))
                    gif = browser.evaluate(f'{STATE}.gif')
                    scene_menu = browser.evaluate("document.getElementById('scene').value")
                    for key in (' ', 'K', 'ArrowLeft', 'ArrowRight'):
                        run = browser.evaluate(f'{STATE}.run')
                        before = int(browser.evaluate(f'{STATE}.refresh'))
                        browser.press(key)
                        if key in (' ', 'K'):
                            browser.wait_for(f"{STATE}.run !== '{run}'", timeout=5)
                            browser.wait_for(f"{STATE}.seeking === '0'", timeout=10)
                            time.sleep(0.2)
                            if browser.evaluate(f'{STATE}.run') not in ('playing', 'paused'):
                                wrong.append(f'{control} {key!r}: {browser.evaluate(f"{STATE}.run")}')
                        else:
                            if browser.evaluate(f'{STATE}.run') == 'playing':
                                browser.press('k')
                            browser.wait_for(f"{STATE}.run === 'paused'", timeout=5)
                            self.settled(browser)
                            moved = (int(browser.evaluate(f'{STATE}.refresh')) - before) * REFRESH_S
                            if not (2 < abs(moved) < 8):
                                wrong.append(f'{control} {key!r}: moved {moved:.2f} s')
                    if len(list(downloads.glob('*.png'))) != pngs:
                        wrong.append(f'{control}: the keys saved a PNG')
                    if gif == 'making' and browser.evaluate(f'{STATE}.gif') not in ('making', 'saved'):
                        wrong.append(f'{control}: the keys stopped the GIF')
                    if control == '#scene' and browser.evaluate("document.activeElement.id") == 'scene':
                        wrong.append(f'{control}: the menu kept the focus')
                    menu_open = not browser.evaluate("document.getElementById('more-menu').hidden")
                    if control in ('#link', '#below') and menu_open:
                        wrong.append(f'{control}: the "more" menu stayed open after its use')
                self.check('each control clicked, then Space, K, ← and → play, pause or seek once, and do nothing else',
                           not wrong, '; '.join(wrong))
                # A menu open, a click on the picture only closes it.
                for name, button, menu in (('"more"', '#more', 'more-menu'), ('video\'s', '#clip', 'clip-menu')):
                    browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=640, y=400)
                    browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
                    self.press_control(browser, button)
                    browser.wait_for(f"!document.getElementById('{menu}').hidden", timeout=10)
                    run = browser.evaluate(f'{STATE}.run')
                    browser.click(640, 300)
                    time.sleep(0.3)
                    self.check(f'the {name} menu open, a click on the picture closes it, and neither pauses nor plays',
                               browser.evaluate(f"document.getElementById('{menu}').hidden")
                               and browser.evaluate(f'{STATE}.run') == run,
                               f'{run} then {browser.evaluate(f"{STATE}.run")}')
        finally:
            shutil.rmtree(downloads)

    def help_gives_focus_back(self):
        """The help closed, the focus is where the visitor can go on: opened by a
        click, on the page (Space then pauses, not opens the help again); opened
        by the keyboard from the "more" menu, on the menu's button."""
        # (page size, how the help is opened, how it is closed, where the focus is after);
        # at 1600 x 1000 the ? button is in the bar's row, at 1280 x 800 in the menu.
        cases = ((1600, 1000, 'click ?', 'Escape', 'BODY'), (1600, 1000, 'click ?', 'click close', 'BODY'),
                 (1280, 800, 'click ?', 'Escape', 'BODY'), (1280, 800, 'keys in the menu', 'Escape', 'more'))
        for width, height, opened, closed, focus in cases:
            with Chromium(width, height) as browser:
                self.open_playing(browser, '?seed=1&t=30', "document.querySelectorAll('.mark').length === 11")
                folded = browser.evaluate("!!document.querySelector('#more-menu #help-button')")
                if opened == 'click ?':
                    browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=640, y=400)
                    browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
                    self.press_control(browser, '#help-button')
                else:
                    browser.evaluate("document.getElementById('more').focus()")
                    browser.press('Enter')
                    while browser.evaluate("document.activeElement.id") != 'help-button':
                        browser.press('ArrowDown')
                    browser.press('Enter')
                browser.wait_for("document.getElementById('help').open", timeout=5)
                if closed == 'Escape':
                    browser.press('Escape')
                else:
                    x, y, w, h = browser.box('#help-close')
                    browser.click(x + w / 2, y + h / 2)
                browser.wait_for("!document.getElementById('help').open", timeout=5)
                self.settled(browser)  # the help's close event comes a task later
                at = browser.evaluate("document.activeElement.id || document.activeElement.tagName")
                run = browser.evaluate(f'{STATE}.run')
                browser.press(' ')
                time.sleep(0.3)
                after = browser.evaluate(f'{STATE}.run')
                space = focus == 'BODY' and after != run and not browser.evaluate("document.getElementById('help').open")
                self.check(f'{width} x {height}, the help opened by {opened} (folded: {folded}) and closed by {closed}: '
                           f'the focus on {focus}' + (', and Space then pauses' if focus == 'BODY' else ''),
                           at == focus and (space or focus != 'BODY'), f'the focus on {at}; Space: {run} then {after}')

    def help_opens_at_its_top(self):
        """On a page too short for the whole help, it opens at its heading, the
        rest a scroll away (not at its foot, where its close button is)."""
        for device, width, height in (('phone upright', 390, 844), ('phone on its side', 844, 390)):
            with Chromium(width, height) as browser:
                self.touch_device(browser, width, height)
                self.open_playing(browser, '?seed=1&t=30')
                browser.press('?')
                browser.wait_for("document.getElementById('help').open", timeout=5)
                self.settled(browser)
                heading, help_box, taller = browser.evaluate(
                    "(() => { const h = document.getElementById('help'); return ["
                    " document.getElementById('help-heading').getBoundingClientRect().top,"
                    " h.getBoundingClientRect().top, h.scrollHeight > h.clientHeight]; })()")
                self.check(f'{device}: the help, taller than the page, opens at its heading',
                           taller and heading >= help_box, f'heading at {heading:.0f}, the help at {help_box:.0f}')

    def clock_on_still_pictures(self):
        """The title card stands still for its first seconds: the clock and the
        thumb move on all the same, a second at a time; paused, the clock names
        the refresh on show."""
        with Chromium(1280, 800) as browser:
            # From the run's first picture on: a loaded machine can take seconds to start it.
            self.open_playing(browser, '?seed=1', f'Number({STATE}.refresh) > 0')
            seen, thumbs, samples = [], set(), 0
            deadline = time.monotonic() + 6
            while time.monotonic() < deadline:
                samples += 1
                # The mouse over the picture keeps the bar in sight.
                browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=600 + len(seen) % 2, y=400)
                clock = browser.evaluate("document.getElementById('time').textContent.split(' / ')[0]")
                if not seen or seen[-1] != clock:
                    seen.append(clock)
                thumbs.add(browser.evaluate("document.getElementById('thumb').style.transform"))
                # The thumb moves by whole pixels, one every 0.14 s here: a sample every 0.2 s finds it moved.
                time.sleep(0.2)
            # A loaded machine samples less often: the thumb must move between most samples, whatever their number.
            self.check('the clock changes every second on the still title card, and the thumb moves with it',
                       len(seen) >= 5 and len(thumbs) >= max(5, samples * 2 // 3),
                       f'clock {seen}, {len(thumbs)} places of the thumb in {samples} samples')
            browser.press('k')
            browser.wait_for(f"{STATE}.run === 'paused'")
            self.settled(browser)
            refresh = browser.evaluate(f'{STATE}.refresh')
            clock = browser.evaluate("document.getElementById('time').textContent")
            self.check('paused, the clock names the refresh on show', f' · r{refresh} / 2:' in clock, clock)

    def paused_bar_hides(self):
        """Paused with the mouse gone from the picture, the bar hides after a few
        seconds and the picture is the exact frame; the mouse back brings it.
        Gone from the page, the mouse takes the bar with it within a second."""
        with Chromium(1024, 768) as browser:
            self.open_playing(browser, '?seed=1&t=1:01')
            browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=500, y=400)
            browser.press('k')
            browser.wait_for(f"{STATE}.run === 'paused'")
            time.sleep(3.5)
            stays = browser.evaluate(f'{STATE}.bar') == 'shown'
            left_at = time.monotonic()
            browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=-10, y=-10)
            browser.wait_for(f"{STATE}.bar === 'hidden'", timeout=8)
            after = time.monotonic() - left_at
            self.check('the mouse gone from the page hides the bar soon, not after the 2.5 s of play',
                       after < 2.0, f'{after:.2f} s')
            self.bar_gone(browser)
            self.shows_frame(browser, 'paused with the mouse out')
            browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=500, y=400)
            time.sleep(0.2)
            self.check('paused, the bar stays while the mouse is over the picture, hides once it left, '
                       'comes back with it', stays and browser.evaluate(f'{STATE}.bar') == 'shown')

    @staticmethod
    def axe_violations(browser):
        """What axe-core (pinned in src/apps/web/package-lock.json) finds wrong
        with the page as it stands: each rule broken, with the first elements."""
        browser.send('Runtime.evaluate', expression=Path(os.environ['TREIZE_AXE']).read_text())
        return browser.evaluate(
            "axe.run(document, {resultTypes: ['violations']}).then(r => r.violations.map(v =>"
            " `${v.id} (${v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(', ')})`))")

    def accessibility(self):
        """axe finds no fault in any state of the page: playing with the bar, on a
        phone, paused, the help, the video's choices, the "more" menu open, the
        end's panel, the list of a visitor's pictures, a refused address."""
        faults = []
        folder = Path(tempfile.mkdtemp(prefix='treize-own-pictures-'))
        try:
            for picture in sorted(self.pictures.glob('*.pcx'))[1:]:
                shutil.copy(picture, folder / picture.name)
            # [state, width, height, touch, address, make the state, ready]
            states = [
                ('playing', 1280, 800, False, '?seed=1&t=30', None, f"{STATE}.run === 'playing'"),
                ('on a phone', 390, 844, True, '?seed=1&t=30', None, f"{STATE}.run === 'playing'"),
                ('paused', 1024, 768, True, '?seed=1&t=30', lambda b: b.press('k'), f"{STATE}.run === 'paused'"),
                ('the help', 1280, 800, False, '?seed=1', lambda b: b.press('?'), "document.getElementById('help').open"),
                ('the video\'s choices', 1024, 768, True, '?seed=1&t=30',
                 lambda b: b.evaluate("document.getElementById('clip').click()"),
                 "!document.getElementById('clip-menu').hidden"),
                ('the "more" menu', 1280, 800, False, '?seed=1', lambda b: self.press_control(b, '#more'),
                 "!document.getElementById('more-menu').hidden"),
                ('the end', 800, 600, False, '?from=fountain&speed=100', None, f"{STATE}.run === 'ended'"),
                ('the pictures\' list', 800, 600, False, '?seed=1', lambda b: b.drop([folder]), f"{STATE}.run === 'check'"),
                ('a refused address', 800, 600, False, '?seed=abc', None, f"{STATE}.run === 'refused'"),
            ]
            for state, width, height, touch, address, make, ready in states:
                with Chromium(width, height) as browser:
                    if touch:
                        self.touch_device(browser, width, height)
                    self.open(browser, address)
                    browser.wait_for("document.querySelectorAll('.mark').length || "
                                     f"{STATE}.run === 'refused'", timeout=60)
                    if make:
                        make(browser)
                    browser.wait_for(ready, timeout=120)
                    time.sleep(0.3)
                    found = self.axe_violations(browser)
                    if found:
                        faults.append(f'{state}: {"; ".join(found)}')
        finally:
            shutil.rmtree(folder)
        self.check('axe-core finds no accessibility fault playing, on a phone, paused, in the help, in the video\'s '
                   'choices, in the "more" menu, at the end, '
                   'in the pictures\' list and on a refused address', not faults, ' | '.join(faults))

    def loop_link(self):
        """A link with a stretch (?a=&b=) starts at its start and plays it again
        and again; a stretch with its ends reversed or past the end is refused
        in one line."""
        with Chromium(1000, 600) as browser:
            self.open_playing(browser, '?seed=1&a=30&b=31.5')
            first, last = int(30 / REFRESH_S) + 1, int(31.5 / REFRESH_S) + 1
            seen = []
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                refresh = int(browser.evaluate(f'{STATE}.refresh'))
                if not seen or seen[-1] != refresh:
                    seen.append(refresh)
                time.sleep(0.05)
            rounds = sum(1 for before, after in zip(seen, seen[1:]) if after < before)
            self.check('?a=30&b=31.5 plays from 30 s to 31.5 s, again and again, and nothing else',
                       rounds >= 2 and min(seen) >= first - 1 and max(seen) <= last + 1,
                       f'refreshes {min(seen)} to {max(seen)} for {first} to {last}, {rounds} times round')
            browser.press('k')
            browser.wait_for(f"{STATE}.run === 'paused'")
            self.settled(browser)
            self.shows_frame(browser, 'paused in the loop')
            # [address, the line]
            cases = [('?seed=1&a=32&b=30', "?b '30' is not after ?a '32'"),
                     ('?seed=1&a=30&b=900', "?b '900' is past the end of the run, which ends at 2:25.5"),
                     ('?seed=1&a=x&b=3', "?a takes seconds (83.2), not 'x'")]
            for address, line in cases:
                self.open(browser, address)
                browser.wait_for(f"{STATE}.run === 'refused'", timeout=30)
                self.check(f'{address} is refused in one line, with "play from the start"',
                           line in (self.panel(browser) or '') and 'play from the start' in self.panel(browser),
                           self.panel(browser))

    def embedded_and_media(self):
        """?embed=1 is the picture, play, the timeline, the time, full screen and
        a link back; while it plays the tab's title and the Media Session name
        the scene, and the system's controls are the player's."""
        with Chromium(640, 480) as browser:
            self.open_playing(browser, '?seed=1&t=1:01&embed=1', "document.querySelectorAll('.mark').length === 11")
            shown = browser.evaluate("[...document.querySelectorAll('#bar button, #bar select, #bar a, #bar [role=slider]')]"
                                     ".filter(e => e.getClientRects().length).map(e => e.id)")
            back = browser.evaluate("document.getElementById('back').href")
            self.check('?embed=1 shows the picture, play, the timeline, the time, full screen and a link back',
                       sorted(shown) == ['back', 'fullscreen', 'play', 'timeline']
                       and browser.evaluate("document.getElementById('time').getClientRects().length") == 1
                       and 'embed' not in back and 'seed=1' in back
                       and not browser.evaluate("document.getElementById('title').getClientRects().length"),
                       f'controls {shown}, back to {back}')
            session = browser.evaluate("navigator.mediaSession.metadata && [navigator.mediaSession.metadata.title,"
                                       " navigator.mediaSession.metadata.artwork.length, navigator.mediaSession.playbackState]")
            title = browser.evaluate('document.title')
            self.check('the Media Session names the scene, with artwork, playing; so does the tab',
                       session == ['treize: 8 paced wandering diamond', 2, 'playing']
                       and title.startswith('8 paced wandering diamond · 1:0'), f'{session}, tab {title!r}')
            self.check('playing, the embedded page has no accessibility fault', not self.axe_violations(browser),
                       str(self.axe_violations(browser)))

    def sharing_basics(self):
        """A link to the page shows a preview (title, description, the title card)
        and the theme colour; the speed chosen is kept for the next visit; "play
        from the start" keeps the seed and the speed."""
        with Chromium(1000, 600) as browser:
            self.open_playing(browser, '?seed=1')
            tags = browser.evaluate("""(async () => {
                const meta = (name) => document.querySelector(`meta[property="${name}"], meta[name="${name}"]`)?.content;
                const image = await fetch(meta('og:image'));
                return [meta('og:title'), meta('og:description'), image.ok && image.headers.get('content-type'),
                        meta('twitter:card'), meta('theme-color')]; })()""")
            self.check('link-preview tags: a title, a description, the title card that loads, and a theme colour',
                       tags[0].startswith('treize') and len(tags[1]) > 50 and tags[2] == 'image/png'
                       and tags[3] == 'summary_large_image' and tags[4] == '#000000', str(tags))
            browser.evaluate("(() => { const m = document.getElementById('speed'); m.value = '2';"
                             " m.dispatchEvent(new Event('change', {bubbles: true})); })()")
            self.open_playing(browser, '?seed=1&t=30')
            kept = browser.evaluate("document.getElementById('speed').value")
            self.check('the speed chosen is the next visit\'s speed', kept == '2', f'speed {kept}')
            # A stream carries a picture once it is drawn: a moving one, here.
            browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=500, y=300)
            browser.wait_for(f"{STATE}.bar === 'shown'", timeout=5)
            self.press_control(browser, '#pip')
            pip = browser.wait_for("document.pictureInPictureElement && document.pictureInPictureElement.tagName"
                                   " + ' ' + document.pictureInPictureElement.srcObject.getVideoTracks().length", timeout=5)
            self.check('"picture in picture" puts the picture, streamed, in a window of its own', pip == 'VIDEO 1', pip)
            self.open(browser, '?seed=5&t=9:00&speed=0.5')
            browser.wait_for(f"{STATE}.run === 'refused'", timeout=30)
            browser.evaluate("document.getElementById('from-start').click()")
            browser.wait_for("location.search === '?seed=5&speed=0.5'", timeout=10)
            self.check('"play from the start" keeps the seed and the speed', True)

    def frame_preview(self):
        """Hovering the timeline shows the exact frame of the moment under the
        pointer above it, and follows a drag."""
        with Chromium(1280, 800) as browser:
            self.open_playing(browser, '?seed=1&t=30', "document.querySelectorAll('.mark').length === 11")
            browser.press('k')
            browser.wait_for(f"{STATE}.run === 'paused'")
            x, y, w, h = browser.box('#timeline')
            seen = set()
            for fraction in (0.5, 0.52, 0.54, 0.56, 0.58, 0.6):
                browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=x + fraction * w, y=y + h / 2)
                time.sleep(0.3)
                seen.add(browser.evaluate(f'{STATE}.preview'))
            wanted = 0.6 * float(browser.evaluate(f'{STATE}.totalMs')) / 1000
            refresh = int(browser.wait_for(f"{STATE}.preview && Math.abs({STATE}.preview * {REFRESH_S} - {wanted}) < 0.2 "
                                           f"&& {STATE}.preview", timeout=10))
            time.sleep(0.3)
            shot = browser.screenshot()
            box = tuple(round(v) for v in browser.box('#preview canvas'))
            bad = compare_area(shot, self.native_frame(refresh), box, False)
            self.check(f'the preview at 60 % of the timeline is the exact frame of refresh {refresh}, {box[2]} x {box[3]}',
                       not bad and box[2:] == (320, 240), f'{len(bad)} pixels differ: {first_mismatches(bad)}')
            self.check('the preview follows the pointer along the timeline', len(seen - {None}) >= 4, str(seen))

    def end_key(self):
        """End goes to the run's last frame and stays paused there, for every seed."""
        for seed in (1, 7):
            with Chromium(1000, 600) as browser:
                self.open_playing(browser, f'?seed={seed}&t=2:00', "document.querySelectorAll('.mark').length === 11")
                browser.press('End')
                self.settled(browser)
                time.sleep(1)
                total_s = float(browser.evaluate(f'{STATE}.totalMs')) / 1000
                at = int(browser.evaluate(f'{STATE}.refresh')) * REFRESH_S
                self.check(f'?seed={seed}: End goes to the last frame, paused',
                           browser.evaluate(f'{STATE}.run') == 'paused' and total_s - 2 * REFRESH_S <= at <= total_s,
                           f'at {at:.3f} s of {total_s:.3f}, {browser.evaluate(f"{STATE}.run")}')
                if seed == 1:  # the native frames are seed 1's
                    self.shows_frame(browser, '?seed=1: End')

    def moments_across_entry_points(self):
        """?t=, a key seek and a click on the timeline land on the refresh that shot
        takes for the same moment, and show shot's picture of it: scene keys
        (a scene alone is its first refresh), N, \u2192 (five seconds on from the
        refresh shown), . (the next refresh) and clicks on the timeline, whose
        moment is worked out from the click as the page does; with two seeds."""
        # The moment of a click on the timeline, in ms, from the same event the page reads.
        click_moment = """
          document.getElementById('timeline').addEventListener('pointerdown', (event) => {
            const box = event.currentTarget.getBoundingClientRect();
            const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
            window.clickedMs = fraction * Number(document.documentElement.dataset.totalMs);
          }, true);"""

        def seconds(ns):
            return f'{ns // 10**9}.{ns % 10**9:09d}'

        def refresh_ns(refresh):
            return refresh * 14368000000 // 1007

        # 800 x 800: the bar below the picture, off it, and the title above.
        with Chromium(800, 800) as browser:
            # Reduced motion: the page starts paused where ?t= lands.
            browser.send('Emulation.setEmulatedMedia', features=[{'name': 'prefers-reduced-motion', 'value': 'reduce'}])
            for seed in (1, 4242):
                landings = []  # (what was done, the moment it means, the refresh shown, the screenshot)

                def land(what, moment):
                    self.settled(browser)
                    browser.send('Input.dispatchMouseEvent', type='mouseMoved', x=-10, y=-10)
                    browser.wait_for("document.getElementById('preview').hidden", timeout=5)
                    landings.append((what, moment, int(browser.evaluate(f'{STATE}.refresh')), browser.screenshot()))

                # A millisecond into the fountain, the slide show's last refresh is still on screen.
                self.open(browser, f'?seed={seed}&t=11+0.001')
                browser.wait_for(f"{STATE}.run === 'paused' && {STATE}.refresh && "
                                 "document.querySelectorAll('.mark').length === 11", timeout=30)
                self.hide_play_button(browser)
                land('?t=11+0.001', '11+0.001')
                browser.evaluate(click_moment)

                for key, moment in (('3', '3+0'), ('N', '4+0'), ('0', '10+0')):
                    browser.press(key)
                    land(f'key {key}', moment)
                # The time keys count from the refresh shown, as the run tells its start in ms.
                shown = landings[-1][2]
                browser.press('ArrowRight')
                land('key \u2192', seconds(round((refresh_ns(shown) / 1e6 + 5000) * 1e6)))
                stepped_from = landings[-1][2]
                browser.press('.')
                land('key .', f'r{stepped_from + 1}')
                x, y, w, h = browser.box('#timeline')
                for fraction in (0.3, 0.85):
                    browser.click(x + fraction * w, y + h / 2)
                    clicked = browser.evaluate('window.clickedMs')
                    land(f'a click at {fraction:.0%} of the timeline', seconds(round(clicked * 1e6)))

                box = self.picture_box(browser)
                shots = Path(tempfile.mkdtemp(prefix='treize-entry-shots-'))
                try:
                    args = [self.native_tool, 'shot', '--seed', str(seed), '--pictures', str(self.pictures)]
                    for _, moment, _, _ in landings:
                        args += ['--at', moment]
                    said = subprocess.run(args + [str(shots / 'm.png')], check=True, capture_output=True,
                                          text=True).stderr
                    taken = [int(line.split('\u00b7 r')[1].split(',')[0]) for line in said.splitlines()
                             if '\u00b7 r' in line]
                    for number, (what, moment, refresh, screenshot) in enumerate(landings, 1):
                        expected = taken[number - 1] if number <= len(taken) else None
                        picture = list(Image.open(shots / f'm-{number:02}.png').convert('RGB').getdata())
                        bad = compare_area(screenshot, picture, box, False)
                        self.check(f'?seed={seed}, {what}: the page shows refresh {refresh}, shot\'s frame of {moment}',
                                   refresh == expected and not bad,
                                   f'shot takes refresh {expected}; {len(bad)} pixels differ: {first_mismatches(bad)}')
                finally:
                    shutil.rmtree(shots)


def document_contains(left, top, right, bottom, width, height):
    """Whether a box lies within a page of width x height; a box in a menu
    that scrolls counts by the part the menu shows."""
    return left >= 0 and right <= width and bottom > 0 and top < height


def cases_of(checks):
    return (checks.title_card, checks.later_scene, checks.bad_options, checks.own_pictures,
            checks.own_pictures_from_the_menu,
            checks.huge_picture, checks.the_end, checks.end_panel_clear_of_the_bar,
            checks.keys_and_seek, checks.early_seek, checks.lifecycle,
            checks.moments_and_links,
            checks.page_basics, checks.every_control_by_tab, checks.bar_layouts, checks.controls_kept_below,
            checks.phone_portrait,
            checks.scene_gif, checks.clip_video, checks.menus_on_top,
            checks.timeline_by_touch, checks.keys_after_controls, checks.help_gives_focus_back, checks.help_opens_at_its_top,
            checks.clock_on_still_pictures,
            checks.paused_bar_hides, checks.accessibility, checks.loop_link,
            checks.embedded_and_media, checks.sharing_basics, checks.frame_preview,
            checks.end_key, checks.moments_across_entry_points)


def main():
    if sys.argv[1:] == ['--cases']:
        # For the build, which makes a test of each.
        print(' '.join(case.__name__ for case in cases_of(Checks('', '.', ''))))
        return 0
    site_folder, pictures, native_tool, only = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    checks = Checks('', pictures, native_tool)
    unknown = sorted(set(only) - {case.__name__ for case in cases_of(checks)})
    if unknown:
        print(f"page_test.py: no case {', '.join(unknown)}", file=sys.stderr)
        return 2
    site = Site(site_folder)
    checks.url = site.url
    try:
        for case in cases_of(checks):
            if only and case.__name__ not in only:
                continue
            try:
                case()
            except Exception:  # a case that cannot finish is a failure; the others still run
                checks.check(case.__name__, False, traceback.format_exc())
    finally:
        site.close()
        if checks.native_frames and checks.own_native_frames:
            shutil.rmtree(checks.native_frames)
    return 1 if checks.failures else 0


if __name__ == '__main__':
    sys.exit(main())
