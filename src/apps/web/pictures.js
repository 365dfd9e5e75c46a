// The ten pictures as the workers mount them in /pictures (read-only): the
// visitor's own files as they are (WORKERFS reads a file in slices when the
// reader asks, never a copy of the whole), or the free set fetched from the
// site. Shared by worker.js and check_worker.js.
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

// What to mount: `pictures` (File objects), or the free set when null.
async function picturesToMount(pictures) {
  return pictures ? { files: uniqueFiles(pictures) } : fetchFreePictures();
}

// Module.preRun's step that mounts `mount` in /pictures.
function mountPictures(mount) {
  return () => {
    const FS = self.Module.FS;
    FS.mkdir('/pictures');
    FS.mount(FS.filesystems.WORKERFS, mount, '/pictures');
  };
}
