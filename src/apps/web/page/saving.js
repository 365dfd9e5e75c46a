// What the page saves or hands on: the frame on screen as a PNG (320 x 200, or
// 1600 x 1200 in blocks of 5 x 6), the scene on screen as an animated GIF, and
// the address of the moment.
import { momentAddress, optionValue } from './options.js';
import { framePng } from './png.js';
import { sceneAt, sceneNumbered } from './timeline.js';
import { frameFileName, frameText, gifFileName } from './words.js';

// Hands `blob` to the browser as a download named `name`.
export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

export function installSaving(p) {
  const { store, el } = p;
  let gifMaker = null;  // the worker making a scene's GIF

  async function saveFrame(across, down) {
    if (!p.hasRun()) return;
    const frame = await p.grab();
    const screen = frame.graphics ? frame.screen : new Uint8Array(64000);
    const palette = frame.graphics ? frame.palette : new Uint8Array(768);
    const { runOptions, runSeed } = store.get();
    const text = frameText(optionValue(runOptions, 'seed') || runSeed, frame.refresh,
                           optionValue(runOptions, 'pace') || 'period', globalThis.treizeVersion);
    const blob = await framePng(screen, palette, across, down, text);
    const name = frameFileName(sceneAt(store.get().timeline, frame.ms), frame.refresh, across, down);
    download(blob, name);
    p.toast(`saved ${name}`);
  }

  // The scene on screen as an animated GIF, 320 x 240, the images that
  // `treize-tool record --from N --to N` writes: a quick headless run of this
  // run's seed, pace and pictures beside it (check_worker.js). A second press
  // stops it.
  function saveSceneGif() {
    const done = (text) => {
      if (gifMaker) gifMaker.terminate();
      gifMaker = null;
      el.gif.textContent = 'GIF';
      el.gif.removeAttribute('aria-busy');
      store.set({ gif: null });
      if (text) p.toast(text);
    };
    if (gifMaker) {
      done('the GIF was stopped');
      return;
    }
    if (!p.hasRun()) return;
    const { now, timeline, runOptions, runSeed, pictures } = store.get();
    const index = Math.max(1, now.index || (sceneAt(timeline, now.ms) || { index: 1 }).index);
    const scene = sceneNumbered(timeline, index);
    const name = gifFileName(index, scene ? scene.name : now.name || 'scene');
    const maker = new Worker('check_worker.js');
    gifMaker = maker;
    store.set({ gif: 'making', gifPercent: 0 });
    el.gif.textContent = 'GIF 0 %';
    el.gif.setAttribute('aria-busy', 'true');
    maker.onmessage = ({ data }) => {
      if (maker !== gifMaker) return;
      if (data.type === 'gif-progress') {
        // The scene's length by the timeline, which may have come since the GIF began.
        const length = (scene || sceneNumbered(store.get().timeline, index) || { length_ms: Infinity }).length_ms;
        const percent = Math.min(99, Math.floor(100 * data.ms / length));
        if (percent === store.get().gifPercent) return;
        el.gif.textContent = `GIF ${percent} %`;
        store.set({ gifPercent: percent });
        return;
      }
      if (data.type !== 'gif') {
        done(`no GIF: ${data.type === 'gif-failed' ? 'a picture stopped the run before the scene ended' : data.text}`);
        return;
      }
      download(new Blob([data.bytes], { type: 'image/gif' }), name);
      done(`saved ${name} (${data.images} images, ${(data.bytes.length / 1e6).toFixed(1)} MB)`);
      store.set({ gif: 'saved' });
    };
    maker.onerror = (event) => maker === gifMaker && done(`no GIF: ${event.message}`);
    maker.postMessage({
      task: 'gif', pictures, seed: optionValue(runOptions, 'seed') || runSeed,
      pace: optionValue(runOptions, 'pace') || 'period', scene: index,
    });
  }

  async function copyLink() {
    const { runOptions, runSeed, now, pictures } = store.get();
    const address = momentAddress(location.href, runOptions, runSeed, now.refresh);
    // A link cannot carry the visitor's pictures: it says so.
    const whose = pictures ? ' (it plays the built-in pictures, not yours)' : '';
    try {
      await navigator.clipboard.writeText(address);
      p.toast(`link copied: ${address}${whose}`);
    } catch {
      p.toast(`link to this moment: ${address}${whose}`);
    }
  }

  el.shotSmall.addEventListener('click', () => saveFrame(1, 1));
  el.shotLarge.addEventListener('click', () => saveFrame(5, 6));
  el.gif.addEventListener('click', saveSceneGif);
  el.link.addEventListener('click', copyLink);
}
