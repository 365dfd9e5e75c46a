// The reader, the scene timing, a scene's GIF and a clip's video, off the
// page's thread and before (or beside) the run itself (check_worker.js loads
// this module): the same WebAssembly, with its exported treize_check_pictures,
// treize_time_scenes, treize_scene_gif or treize_clip, its main() never run.
//   {task: 'check', pictures}            -> {type: 'checked', pictures: [...]}
//   {task: 'timeline', pictures, seed, pace} -> {type: 'timeline', scenes: [...]}
//   {task: 'gif', pictures, seed, pace, scene}
//                                        -> {type: 'gif-progress', ms} a few times a second,
//                                           then {type: 'gif', bytes, images} or {type: 'gif-failed'}
//   {task: 'clip', pictures, seed, pace, clip: {scene | at, until, scale, fps,
//    container, config (the VideoEncoder's)}}
//                                        -> {type: 'clip-progress', frames} a few times a second,
//                                           then {type: 'clip', bytes, frames} or
//                                           {type: 'clip-failed', status (1: a picture stopped the
//                                           run, 2: no such stretch) or text (the encoder's words)}
// The pictures are mounted read-only as the run mounts them (pictures.js).
import { clipEncoder } from './clip_encoder.js';
import { gifEncoder } from './gif_encoder.js';
import { mountPictures, picturesToMount } from './pictures.js';

// `load(name)` loads a classic script into the worker: the WebAssembly's
// (treize-web.js) and omggif's (omggif.js, which defines GifWriter).
export async function onMessage({ task, pictures, seed, pace, scene, clip }, load) {
  const found = [];
  const gif = gifEncoder(() => self.GifWriter, (ms) => postMessage({ type: 'gif-progress', ms }));
  let video = null;
  if (task === 'clip') {
    try {
      video = await clipEncoder(clip, (frames) => postMessage({ type: 'clip-progress', frames }));
    } catch (error) {
      postMessage({ type: 'clip-failed', text: String(error.message || error) });
      return;
    }
  }
  const mount = await picturesToMount(pictures);
  self.Module = {
    noInitialRun: true,
    preRun: [mountPictures(mount)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    onRuntimeInitialized: async () => {
      if (task === 'clip') {
        const status = await self.Module.ccall(
          'treize_clip', 'number', ['string', 'string', 'number', 'string', 'string', 'number', 'number'],
          [seed || '', pace || 'period', clip.scene || 0, clip.at || '', clip.until || '', clip.scale, clip.fps],
          { async: true });
        if (status !== 0) {
          postMessage({ type: 'clip-failed', status });
          return;
        }
        try {
          const bytes = await video.finish();
          postMessage({ type: 'clip', bytes, frames: video.count }, [bytes.buffer]);
        } catch (error) {
          postMessage({ type: 'clip-failed', text: String(error.message || error) });
        }
      } else if (task === 'gif') {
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
      clipPicture: (width, height, rgba) => video.picture(width, height, rgba),
      clipFrames: (from, to) => video.frames(from, to),
      // What the run's back end would hand on: nothing of it is shown.
      show() {}, time() {}, scene() {}, message() {}, refused() {}, seekRefused() {}, end() {},
      take: () => null,
      sleep: async () => false,
    },
  };
  load('treize-web.js');
}
