// The reader, the scene timing and a scene's GIF, off the page's thread and
// before (or beside) the run itself: the same WebAssembly, with its exported
// treize_check_pictures, treize_time_scenes or treize_scene_gif, its main()
// never run.
//   {task: 'check', pictures}            -> {type: 'checked', pictures: [...]}
//   {task: 'timeline', pictures, seed, pace} -> {type: 'timeline', scenes: [...]}
//   {task: 'gif', pictures, seed, pace, scene}
//                                        -> {type: 'gif-progress', ms} a few times a second,
//                                           then {type: 'gif', bytes, images} or {type: 'gif-failed'}
// The pictures are mounted read-only as the run mounts them (pictures.js).
'use strict';

importScripts('pictures.js');

// A GIF's images as the WebAssembly hands them (web_gif.cpp), written by
// omggif into a buffer that grows as it fills.
function gifEncoder() {
  const colours = (rgb) => Array.from({ length: 256 }, (_, i) => (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]);
  let buffer = null;
  let writer = null;
  let images = 0;
  let told = 0;
  return {
    start(width, height, palette) {
      buffer = new Uint8Array(1 << 20);
      writer = new GifWriter(buffer, width, height, { palette: colours(palette), loop: 0 });
    },
    image(x, y, width, height, pixels, palette, delay, doneMs) {
      // The most an image can take: a 12-bit code a pixel, its block lengths,
      // its palette and headers.
      const room = 2 * width * height + 1024;
      const at = writer.getOutputBufferPosition();
      if (at + room > buffer.length) {
        let size = buffer.length * 2;
        while (at + room > size) size *= 2;
        const bigger = new Uint8Array(size);
        bigger.set(buffer.subarray(0, at));
        buffer = bigger;
        writer.setOutputBuffer(buffer);
      }
      // Disposal 1: each image stays under the next, which covers only what changed.
      writer.addFrame(x, y, width, height, pixels, { palette: palette ? colours(palette) : null, delay, disposal: 1 });
      ++images;
      if (performance.now() - told > 250) {
        told = performance.now();
        postMessage({ type: 'gif-progress', ms: doneMs });
      }
    },
    bytes: () => (writer ? buffer.slice(0, writer.end()) : null),
    get images() { return images; },
  };
}

self.onmessage = async ({ data: { task, pictures, seed, pace, scene } }) => {
  const found = [];
  const gif = gifEncoder();
  const mount = await picturesToMount(pictures);
  self.Module = {
    noInitialRun: true,
    preRun: [mountPictures(mount)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    onRuntimeInitialized: () => {
      if (task === 'gif') {
        importScripts('omggif.js');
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
  importScripts('treize-web.js');
};
