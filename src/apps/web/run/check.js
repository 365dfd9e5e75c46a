// The reader, the scene timing and a scene's GIF, off the page's thread and
// before (or beside) the run itself (check_worker.js loads this module): the
// same WebAssembly, with its exported treize_check_pictures,
// treize_time_scenes or treize_scene_gif, its main() never run.
//   {task: 'check', pictures}            -> {type: 'checked', pictures: [...]}
//   {task: 'timeline', pictures, seed, pace} -> {type: 'timeline', scenes: [...]}
//   {task: 'gif', pictures, seed, pace, scene}
//                                        -> {type: 'gif-progress', ms} a few times a second,
//                                           then {type: 'gif', bytes, images} or {type: 'gif-failed'}
// The pictures are mounted read-only as the run mounts them (pictures.js).
import { gifEncoder } from './gif_encoder.js';
import { mountPictures, picturesToMount } from './pictures.js';

// `load(name)` loads a classic script into the worker: the WebAssembly's
// (treize-web.js) and omggif's (omggif.js, which defines GifWriter).
export async function onMessage({ task, pictures, seed, pace, scene }, load) {
  const found = [];
  const gif = gifEncoder(() => self.GifWriter, (ms) => postMessage({ type: 'gif-progress', ms }));
  const mount = await picturesToMount(pictures);
  self.Module = {
    noInitialRun: true,
    preRun: [mountPictures(mount)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    onRuntimeInitialized: () => {
      if (task === 'gif') {
        load('omggif.js');
        const status = self.Module.ccall('treize_scene_gif', 'number', ['string', 'string', 'number'],
                                         [seed || '', pace || 'period', scene]);
        const bytes = status === 0 ? gif.bytes() : null;
        if (bytes) postMessage({ type: 'gif', bytes, images: gif.images }, [bytes.buffer]);
        else postMessage({ type: 'gif-failed', status });
      } else if (task === 'timeline') {
        self.Module.ccall('treize_time_scenes', null, ['string', 'string'], [seed || '', pace || 'period']);
      } else {
        self.Module._treize_check_pictures();
        postMessage({ type: 'checked', pictures: found });
      }
    },
    page: {
      checked: (name, status, file, reason, warnings) => found.push({
        name, status, found: file, reason, warnings: warnings.split('\n').filter(Boolean),
      }),
      timeline: (scenes) => postMessage({ type: 'timeline', scenes }),
      gifStart: gif.start,
      gifImage: gif.image,
      // What the run's back end would hand on: nothing of it is shown.
      show() {}, time() {}, scene() {}, message() {}, refused() {}, seekRefused() {}, end() {},
      take: () => null,
      sleep: async () => false,
    },
  };
  load('treize-web.js');
}
