// The ten pictures as the workers mount them in /pictures (read-only): the
// visitor's own files as they are (WORKERFS reads a file in slices when the
// reader asks, never a copy of the whole), or the free set fetched from the
// site, whose names the build lists in pictures/index.json.

// The free set from the site; a picture that cannot be fetched is left out, so
// the demo says it cannot open it, as on the desktop.
async function fetchFreePictures() {
  let names = [];
  try {
    names = (await (await fetch('pictures/index.json')).json()).pictures;
  } catch {
    // No list: no picture, and the demo says so.
  }
  const fetched = await Promise.all(names.map(async (name) => {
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
export async function picturesToMount(pictures) {
  return pictures ? { files: uniqueFiles(pictures) } : fetchFreePictures();
}

// Module.preRun's step that mounts `mount` in /pictures.
export function mountPictures(mount) {
  return () => {
    const FS = self.Module.FS;
    FS.mkdir('/pictures');
    FS.mount(FS.filesystems.WORKERFS, mount, '/pictures');
  };
}
