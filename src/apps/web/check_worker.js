// The reader and the scene timing of the run, off the page's thread and
// before (or beside) the run itself: the same WebAssembly, with its exported
// treize_check_pictures or treize_time_scenes, its main() never run.
//   {task: 'check', pictures}            -> {type: 'checked', pictures: [...]}
//   {task: 'timeline', pictures, seed, pace} -> {type: 'timeline', scenes: [...]}
// The pictures are mounted read-only as the run mounts them (pictures.js).
'use strict';

importScripts('pictures.js');

self.onmessage = async ({ data: { task, pictures, seed, pace } }) => {
  const found = [];
  const mount = await picturesToMount(pictures);
  self.Module = {
    noInitialRun: true,
    preRun: [mountPictures(mount)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    onRuntimeInitialized: () => {
      if (task === 'timeline') {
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
      // What the run's back end would hand on: nothing of it is shown.
      show() {}, time() {}, scene() {}, message() {}, refused() {}, seekRefused() {}, end() {},
      take: () => null,
      sleep: async () => false,
    },
  };
  importScripts('treize-web.js');
};
