// Where the page keeps the runs' scene timings between visits: the browser's
// storage (localStorage), by the rules of kept_timelines.js. The key is made
// here, from the site's build (site-files.json), the run's seed and pace, and
// the bytes of the pictures it reads. Storage that cannot be read or written
// (private mode, full, turned off), a site without its list of files, or a
// page without SubtleCrypto (served over plain http) keep nothing: the
// timeline is then made by a headless run, as at a first visit.
import { findKept, keepsOptions, optionsKey, picturesDigest, storageName, timelineKey, withRun } from './kept_timelines.js';

// The most bytes of pictures read for their digest: the demo's ten take well
// under a megabyte, and a visitor's larger files are not read whole for this.
const mostPictureBytes = 16 * 1024 * 1024;

// What `make` gives, made at its first call only.
function once(make) {
  let made = null;
  return () => {
    made = made || make();
    return made;
  };
}

// The build's digest of every file of the site, which site-files.json carries.
const siteBuild = once(async () => {
  try {
    const response = await fetch('site-files.json');
    const build = response.ok ? (await response.json()).build : null;
    return typeof build === 'string' && build ? build : null;
  } catch {
    return null;
  }
});

// The free set as the workers fetch it (pictures/index.json names them); a
// picture that cannot be fetched leaves it unknown.
async function freeSet() {
  const names = (await (await fetch('pictures/index.json')).json()).pictures;
  return Promise.all(names.map(async (name) => {
    const response = await fetch(`pictures/${name}`);
    if (!response.ok) throw new Error(`pictures/${name}: ${response.status}`);
    return { name, data: await response.blob() };
  }));
}

async function digestOf(pictures) {
  if (!globalThis.crypto || !crypto.subtle) return null;
  try {
    const set = pictures ? pictures.map((file) => ({ name: file.name, data: file })) : await freeSet();
    if (set.reduce((bytes, picture) => bytes + picture.data.size, 0) > mostPictureBytes) return null;
    return await picturesDigest(set, crypto.subtle);
  } catch {
    return null;  // a file gone since it was chosen, a free picture not served
  }
}

function readStorage() {
  try {
    return localStorage.getItem(storageName);
  } catch {
    return null;
  }
}

function writeStorage(text) {
  try {
    localStorage.setItem(storageName, text);
  } catch {
    // Nothing kept: the next visit makes the timeline again.
  }
}

export function timelineKeeper() {
  const freeDigest = once(() => digestOf(null));
  // The visitor's pictures by their list (File objects), which stays the same
  // from run to run of a visit.
  const ownDigests = new WeakMap();
  const digest = (pictures) => {
    if (!pictures) return freeDigest();
    if (!ownDigests.has(pictures)) ownDigests.set(pictures, digestOf(pictures));
    return ownDigests.get(pictures);
  };
  const keyOf = async (seed, pace, pictures) => {
    const [build, digested] = await Promise.all([siteBuild(), digest(pictures)]);
    return timelineKey({ build, seed, pace, pictures: digested });
  };
  return {
    // The scene timing kept for a run with `seed`, `pace` and `pictures`
    // (null: the free set), or null.
    async find(seed, pace, pictures) {
      const options = optionsKey(seed, pace);
      // Nothing kept of these options (a first visit): no need to fetch and
      // read the pictures to know it, and the timeline is made at once.
      if (!options || !keepsOptions(readStorage(), options)) return null;
      const key = await keyOf(seed, pace, pictures);
      return key && findKept(readStorage(), key);
    },
    // Keeps the scene timing `entries` (as the check worker hands it on) of
    // that run, when it is a whole run's and its key can be made.
    async keep(seed, pace, pictures, entries) {
      if (!optionsKey(seed, pace)) return;
      const key = await keyOf(seed, pace, pictures);
      const text = key && withRun(readStorage(), key, entries);
      if (text) writeStorage(text);
    },
  };
}
