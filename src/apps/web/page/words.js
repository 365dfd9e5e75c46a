// What the page says in words: times, scene names, the names of the files it
// saves, and its lines about the visitor's pictures.

// "run_fountain" -> "fountain".
export const sceneLabel = (name) => name.replace(/^(run|show)_/, '').replaceAll('_', ' ');

// `ms` as m:ss (or m:ss.d... with `decimals`), from 0:00; minutes past 59 stay minutes.
export function clock(ms, decimals = 0) {
  const total = Math.max(0, ms) / 1000;
  const minutes = Math.floor(total / 60);
  const seconds = total - minutes * 60;
  const shown = decimals ? seconds.toFixed(decimals) : String(Math.floor(seconds));
  return `${minutes}:${shown.padStart(decimals ? 3 + decimals : 2, '0')}`;
}

// The start of refresh `refresh` in whole milliseconds, rounded up as the
// native programs round it: 14368000000 / 1007 ns a refresh, so
// ms = ceil(k * 14368 / 1007). A refresh lasts 14.3 ms, so that millisecond
// still lies within it.
export const refreshStartMs = (refresh) => Math.floor((refresh * 14368 + 1006) / 1007);

// Refresh `refresh` as the page, the window and the tools name it:
// "1:59.125 · r8349", its start to the millisecond (rounded up, so that the
// time typed back means the same refresh) and its number as a moment names it.
export const refreshClock = (refresh) => `${clock(refreshStartMs(refresh), 3)} · r${refresh}`;

// What a saved frame says of itself, as the native programs' PNGs do: enough
// for `treize-tool shot --seed S --pace P --at rN` to make it again.
export const frameText = (seed, refresh, pace, version) => [
  ['seed', String(seed)], ['refresh', `r${refresh}`], ['moment', clock(refreshStartMs(refresh), 3)], ['pace', pace],
  ...(version ? [['version', version]] : []),
];

// "treize-09-run_five_diamonds-4312.png", "...-1600x1200.png" in blocks; a
// frame outside every scene is "treize-00-run-...".
export function frameFileName(scene, refresh, across, down) {
  const size = across > 1 ? `-${320 * across}x${200 * down}` : '';
  return `treize-${String(scene ? scene.index : 0).padStart(2, '0')}-${scene ? scene.name : 'run'}-${refresh}${size}.png`;
}

export const gifFileName = (index, name) => `treize-${String(index).padStart(2, '0')}-${name}.gif`;

// The check's verdict on one picture, as its row of the list says it.
export function checkVerdict(picture) {
  const found = picture.found && picture.found !== picture.name ? `found as ${picture.found}: ` : '';
  if (picture.status === 'ok') return `${found}ok${picture.warnings.length ? `; warning: ${picture.warnings.join('; ')}` : ''}`;
  if (picture.status === 'missing') return 'missing';
  return `${found}refused: ${picture.reason}`;
}

// The English line for a stop: the picture the check found wrong, named; else
// what the demo's own words (`demoWords`) say.
export function stopReason(checked, demoWords) {
  const bad = checked && checked.find((p) => p.status !== 'ok');
  if (bad) {
    return bad.status === 'missing'
      ? `The demo stopped: ${bad.name} is missing from your pictures.`
      : `The demo stopped on ${bad.found || bad.name}: ${bad.reason}.`;
  }
  if (/ouvert/.test(demoWords)) return 'The demo stopped: a picture is missing or cannot be opened.';
  return 'The demo stopped: a picture is not an 8-bit picture.';
}

const asciiLower = (name) => name.replace(/[A-Z]/g, (c) => c.toLowerCase());

// Whether a file named `name` could be one of `pictureNames`: the demo finds
// its pictures under any ASCII case (TEXTE.PCX), and no other.
export const isPictureName = (pictureNames, name) => pictureNames.includes(asciiLower(name));
