// One run of the demo, off the page's thread: page.js starts a worker per run
// and ends it by terminating the worker, as a process would be ended.
//
// The pictures are mounted read-only in /pictures: the user's files as they
// are (read in slices when the demo reads them, never copied whole), or the
// free set fetched from the site.
'use strict';

const freePictures = [
  'texte.pcx', 'intro.pcx', 'soleil.pcx', 'great.pcx', 'brelunde.pcx',
  'tarvo.pcx', 'kib.pcx', 'groupes.pcx', 'nous.pcx', 'text1.pcx',
];

// The free set from the site; a picture that cannot be fetched is left out, so
// the demo says it cannot open it, as on the desktop.
async function fetchFreePictures() {
  const fetched = await Promise.all(freePictures.map(async (name) => {
    try {
      const response = await fetch(`pictures/${name}`);
      return response.ok ? { name, data: await response.blob() } : null;
    } catch {
      return null;
    }
  }));
  return { blobs: fetched.filter(Boolean) };
}

// The first file of each name only: a folder holds one entry per name.
function uniqueFiles(files) {
  const seen = new Set();
  return files.filter((file) => !seen.has(file.name) && seen.add(file.name));
}

function copyOf(view) {
  return view && view.slice().buffer;
}

self.onmessage = async ({ data: { options, pictures } }) => {
  const mount = pictures ? { files: uniqueFiles(pictures) } : await fetchFreePictures();
  self.Module = {
    arguments: options,
    preRun: [() => {
      const FS = self.Module.FS;
      FS.mkdir('/pictures');
      FS.mount(FS.filesystems.WORKERFS, mount, '/pictures');
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    // What the web back end (src/platform/web_page.cpp) hands on.
    page: {
      show(screen, palette) {
        const message = { type: 'frame', screen: copyOf(screen), palette: copyOf(palette) };
        postMessage(message, [message.screen, message.palette].filter(Boolean));
      },
      scene: (index, name) => postMessage({ type: 'scene', index, name }),
      message: (text) => postMessage({ type: 'message', text }),
      refused: (text) => postMessage({ type: 'refused', text }),
      end: (status) => postMessage({ type: 'end', status }),
    },
  };
  importScripts('treize-web.js');
};
