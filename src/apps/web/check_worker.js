// Checks the visitor's own pictures with the reader of the run itself (the
// same WebAssembly, its exported treize_check_pictures), before anything plays.
// The files are mounted read-only as the run mounts them (WORKERFS reads a
// file in slices as the reader asks: never a copy of the whole file).
'use strict';

// The first file of each name only, as a folder holds one entry per name.
function uniqueFiles(files) {
  const seen = new Set();
  return files.filter((file) => !seen.has(file.name) && seen.add(file.name));
}

self.onmessage = ({ data: { pictures } }) => {
  const found = [];
  self.Module = {
    noInitialRun: true,
    preRun: [() => {
      const FS = self.Module.FS;
      FS.mkdir('/pictures');
      FS.mount(FS.filesystems.WORKERFS, { files: uniqueFiles(pictures) }, '/pictures');
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    onRuntimeInitialized: () => {
      self.Module._treize_check_pictures();
      postMessage({ type: 'checked', pictures: found });
    },
    page: {
      checked: (name, status, file, reason, warnings) => found.push({
        name, status, found: file, reason, warnings: warnings.split('\n').filter(Boolean),
      }),
    },
  };
  importScripts('treize-web.js');
};
