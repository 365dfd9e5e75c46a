// The runs' scene timings kept across visits, so that a visit with a run seen
// before knows its timeline at once rather than after a whole headless run:
// each under a key of all that the times depend on (the site's build, the
// seed, the pace and the pictures' bytes), the last few runs, the latest
// first, as one text for the browser's storage. Nothing read back is
// trusted: a text that is not what keptText writes, or a run whose times no
// run could have made, is passed over as if it had never been kept.
//
//   {"layout":1,"runs":[{"key":"seed 1; pace period; site ...; pictures sha256 ...",
//     "scenes":[{"index":1,"name":"show_title_card","begin_ns":...,"end_ns":...},...]},...]}

// The name of the text in the browser's storage.
export const storageName = 'treize.timelines';
// The most runs the text keeps.
export const mostKept = 16;

const layout = 1;
// Far above what mostKept runs take; a longer text is not ours.
const longestText = 64 * 1024;
// Far above the demo's scenes; a run of more is not one of ours.
const mostScenes = 100;

// Whether the scene times of runs at `pace` are the same from run to run: at
// the native pace they follow the host's clock.
const timesRepeat = (pace) => pace === 'period';

// The part of a key that a run's options make, `seed` its seed as given:
// known before anything is fetched or read. Null when nothing of the run can
// be kept.
export const optionsKey = (seed, pace) => (timesRepeat(pace) && seed ? `seed ${seed}; pace period` : null);

// All that the scene times of a run depend on, as one line: its options
// (optionsKey), `build` the site's build (a digest of its files) and
// `pictures` a digest of the pictures it reads (picturesDigest). Null when
// the times do not repeat or a part is unknown.
export function timelineKey({ build, seed, pace, pictures }) {
  const options = optionsKey(seed, pace);
  if (!options || !build || !pictures) return null;
  return `${options}; site ${build}; pictures sha256 ${pictures}`;
}

// The scene timing of a run that reached its end, as the check worker hands
// it on ({index, name, begin_ns, end_ns} a scene, and more the timeline does
// not need), cut to those four; null when no run could have made it: the
// scenes numbered from 1 without a gap, each named, each beginning no earlier
// than the one before it ended and ending after it began, in whole
// nanoseconds.
export function wholeTiming(entries) {
  if (!Array.isArray(entries) || entries.length === 0 || entries.length > mostScenes) return null;
  const scenes = [];
  let lastEnd = 0;
  for (const [at, entry] of entries.entries()) {
    if (!entry || typeof entry !== 'object') return null;
    const { index, name, begin_ns: begin, end_ns: end } = entry;
    if (index !== at + 1 || typeof name !== 'string' || !name || name.length > 100) return null;
    if (!Number.isSafeInteger(begin) || !Number.isSafeInteger(end) || begin < lastEnd || end <= begin) return null;
    lastEnd = end;
    scenes.push({ index, name, begin_ns: begin, end_ns: end });
  }
  return scenes;
}

// The text of `runs` ([{key, scenes}], the latest first), at most mostKept of them.
const keptText = (runs) => JSON.stringify({ layout, runs: runs.slice(0, mostKept) });

// The runs a kept text holds, the latest first: none when it is not a text of
// this layout (or no text: null), and a run left out when its key or its
// times are not as a run makes them.
export function readKept(text) {
  if (typeof text !== 'string' || text.length > longestText) return [];
  let kept;
  try {
    kept = JSON.parse(text);
  } catch {
    return [];
  }
  if (!kept || kept.layout !== layout || !Array.isArray(kept.runs)) return [];
  const runs = [];
  for (const run of kept.runs.slice(0, mostKept)) {
    const scenes = run && typeof run.key === 'string' && run.key ? wholeTiming(run.scenes) : null;
    if (scenes) runs.push({ key: run.key, scenes });
  }
  return runs;
}

// The scenes kept under `key` in `text`, or null.
export function findKept(text, key) {
  const found = readKept(text).find((run) => run.key === key);
  return found ? found.scenes : null;
}

// Whether `text` keeps a run of the options `options` (optionsKey) names,
// whatever its site and pictures.
export const keepsOptions = (text, options) => readKept(text).some((run) => run.key.startsWith(`${options}; `));

// `text` with the run of `key` and `entries` first (in place of one of the
// same key), what was kept before after it, the oldest beyond mostKept
// dropped, and what could not be read left out; null when `entries` are not
// a whole run's timing, which is never kept.
export function withRun(text, key, entries) {
  const scenes = wholeTiming(entries);
  if (!key || !scenes) return null;
  return keptText([{ key, scenes }, ...readKept(text).filter((run) => run.key !== key)]);
}

// A SHA-256 of the pictures a run reads (each {name, data}, data a Blob), in
// their order, as hex: each name, its length in bytes and its bytes, so that a
// picture renamed or changed by one byte makes another digest. `subtle` is
// the browser's SubtleCrypto.
export async function picturesDigest(pictures, subtle) {
  const parts = pictures.flatMap(({ name, data }) => [`${name}\0${data.size}\0`, data]);
  const sum = await subtle.digest('SHA-256', await new Blob(parts).arrayBuffer());
  return [...new Uint8Array(sum)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}
