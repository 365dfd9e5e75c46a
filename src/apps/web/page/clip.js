// "Save as video": the marked A–B stretch, or else the scene on screen, as a
// WebM (and an MP4 where the browser encodes H.264), 640 x 480 or 1600 x 1200,
// 60 frames a second, each the refresh shown at its tick. A quick headless run
// of this run's seed, pace and pictures beside it (check_worker.js) hands the
// frames to WebCodecs' encoder in that worker, faster than the stretch plays.
// The button opens the choices; while a clip is made it counts the per cent
// done, and a press stops it.
import {
  clipBudget, clipFileName, clipFormats, clipFps, clipFrames, clipSizes, clipStretch, encoderConfig, longestClipMs,
  momentWord,
} from './clip_plan.js';
import { isNativePace, optionValue } from './options.js';
import { closeOnPressElsewhere } from './menu.js';
import { download } from './saving.js';
import { clock, sceneLabel } from './words.js';

// The first of `container`'s codecs that this browser's encoder takes at
// every size, or null (no VideoEncoder, or none of the codecs).
async function supportedCodec(container) {
  if (typeof VideoEncoder === 'undefined') return null;
  for (const codec of clipFormats[container].codecs) {
    const answers = await Promise.all(clipSizes.map((size) => VideoEncoder.isConfigSupported(
      encoderConfig(container, codec, size)).then((answer) => answer.supported, () => false)));
    if (answers.every(Boolean)) return codec;
  }
  return null;
}

export function installClip(p) {
  const { store, el } = p;
  const nativePace = isNativePace(p.address);
  let maker = null;  // the worker making a clip
  let codecs = null;  // the promise of {webm, mp4}: each container's codec here, or null

  const menu = document.createElement('div');
  menu.id = 'clip-menu';
  menu.setAttribute('role', 'group');
  menu.setAttribute('aria-label', 'save as video');
  menu.hidden = true;
  const what = document.createElement('p');
  const choices = document.createElement('div');
  choices.className = 'choices';
  menu.append(what, choices);
  // Next to its button, so that Tab goes from the button to the choices.
  el.clip.after(menu);

  const closeMenu = () => {
    menu.hidden = true;
    el.clip.setAttribute('aria-expanded', 'false');
  };

  function button(text, label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.addEventListener('click', (event) => {
      closeMenu();
      // Chosen by the keyboard, the focus goes back to the button; by a
      // pointer, to the page (input.js), so that the player's keys stay its own.
      if (event.detail === 0) el.clip.focus();
      action();
    });
    return b;
  }

  // The stretch in words: "A–B 0:30.000–0:32.500 (2.5 s)" or "scene 4, diamond stamps (12.3 s)".
  const stretchWords = (s) => (s.scene
    ? `scene ${s.scene}, ${sceneLabel(s.name)}`
    : `A–B ${clock(s.a, 3)}–${clock(s.b, 3)}`) + ` (${(s.length_ms / 1000).toFixed(1)} s)`;

  // Just above the button: its right edge at the button's, else its left
  // edge at the button's, never past the right side of what holds it (the bar).
  function placeMenu() {
    const place = el.clip.getBoundingClientRect();
    const bar = (menu.offsetParent || el.bar).getBoundingClientRect();
    const width = menu.offsetWidth;
    const left = place.right - width >= bar.left ? place.right - width : Math.min(place.left, bar.right - width);
    menu.style.left = `${Math.max(0, left - bar.left)}px`;
    menu.style.bottom = `${bar.bottom - place.top + 4}px`;
  }

  // `byKeyboard`: the first choice takes the focus.
  async function openMenu(byKeyboard) {
    const { timeline, now } = store.get();
    const stretch = clipStretch(timeline, now.ms, p.markedStretch(), nativePace);
    choices.textContent = '';
    if (!stretch) {
      p.toast('the scenes are still being timed: try again in a moment');
      return;
    }
    codecs = codecs || Promise.all([supportedCodec('webm'), supportedCodec('mp4')])
      .then(([webm, mp4]) => ({ webm, mp4 }));
    const found = await codecs;
    menu.hidden = false;
    el.clip.setAttribute('aria-expanded', 'true');
    placeMenu();
    if (!found.webm && !found.mp4) {
      what.textContent = typeof VideoEncoder === 'undefined'
        ? 'this browser cannot encode video (it has no WebCodecs VideoEncoder): the GIF saves the scene'
        : 'this browser\'s video encoder takes neither VP9, VP8 nor H.264: the GIF saves the scene';
      choices.append(button('GIF', 'save this scene as a GIF', () => el.gif.click()));
    } else {
      what.textContent = `save ${stretchWords(stretch)} as video, ${clipFps} frames a second`
        + (found.mp4 ? '' : ' (this browser encodes no H.264: no MP4)');
      for (const container of ['webm', 'mp4']) {
        if (!found[container]) continue;
        for (const size of clipSizes) {
          const label = `${clipFormats[container].label} ${size.width} × ${size.height}`;
          choices.append(button(label, `save as ${label}`, () => saveClip(stretch, container, found[container], size)));
        }
      }
    }
    if (byKeyboard) choices.firstChild.focus();
  }

  const done = (text) => {
    if (maker) maker.terminate();
    maker = null;
    el.clip.textContent = 'video';
    el.clip.removeAttribute('aria-busy');
    store.set({ clip: null });
    if (text) p.toast(text);
  };

  function saveClip(stretch, container, codec, size) {
    if (!p.hasRun() || maker) return;
    // Refused before it starts when the memory would not hold it.
    const longest = longestClipMs(clipBudget(navigator.deviceMemory), size);
    if (stretch.length_ms > longest) {
      p.toast(`no video: ${stretchWords(stretch)} is too long for this browser's memory at ${size.width} × ${size.height}; `
        + `the longest that fits is ${(longest / 1000).toFixed(1)} s`);
      return;
    }
    const { runOptions, runSeed, pictures } = store.get();
    const format = clipFormats[container];
    const name = clipFileName(stretch, size, container);
    const total = clipFrames(stretch.length_ms);
    const started = performance.now();
    const worker = new Worker('check_worker.js');
    maker = worker;
    store.set({ clip: 'making' });
    el.clip.textContent = `${format.label} 0 %`;
    el.clip.setAttribute('aria-busy', 'true');
    worker.onmessage = ({ data }) => {
      if (worker !== maker) return;
      if (data.type === 'clip-progress') {
        el.clip.textContent = `${format.label} ${Math.min(99, Math.floor((100 * data.frames) / total))} %`;
        return;
      }
      if (data.type !== 'clip') {
        const why = data.status === 1 ? 'a picture stopped the run before the stretch ended'
          : data.status === 2 ? 'the stretch is not within this run' : data.text;
        done(`no video: ${why}`);
        return;
      }
      download(new Blob([data.bytes], { type: format.type }), name);
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      done(`saved ${name} (${data.frames} frames, ${(data.bytes.length / 1e6).toFixed(1)} MB, made in ${seconds} s)`);
      store.set({ clip: 'saved' });
    };
    worker.onerror = (event) => worker === maker && done(`no video: ${event.message}`);
    worker.postMessage({
      task: 'clip', pictures, seed: optionValue(runOptions, 'seed') || runSeed,
      pace: optionValue(runOptions, 'pace') || 'period',
      clip: {
        scene: stretch.scene || 0, at: stretch.scene ? '' : momentWord(stretch.a),
        until: stretch.scene ? '' : momentWord(stretch.b), scale: size.scale, fps: clipFps, container,
        config: encoderConfig(container, codec, size),
      },
    });
  }

  el.clip.setAttribute('aria-expanded', 'false');
  el.clip.addEventListener('click', (event) => {
    if (maker) done('the video was stopped');
    else if (!menu.hidden) closeMenu();
    else openMenu(event.detail === 0);  // a click of no pointer: Enter or Space
  });
  // A press elsewhere, Escape (the focus goes back to the button) or the bar
  // hiding closes the choices; on the picture, it only closes them (it does
  // not pause), as with the "more" menu.
  closeOnPressElsewhere(el, () => !menu.hidden, (target) => menu.contains(target) || target === el.clip, closeMenu);
  addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || menu.hidden) return;
    if (menu.contains(document.activeElement)) el.clip.focus();
    closeMenu();
  });
  store.subscribe((state, before) => {
    if (state.bar === 'hidden' && before.bar !== 'hidden') closeMenu();
  });
}
