// The embedded player (?embed=1, for an <iframe> on another site): the
// picture, play, the timeline, the time, full screen and a link back to the
// page; and "copy embed code", the <iframe> of this run for another site.
import { optionValue, withoutOptions } from './options.js';

// Whether the address asks for the embedded player.
export const isEmbedded = (options) => optionValue(options, 'embed') === '1';

// The address of the embedded player of a run with these options (and the
// page's seed, when it chose one), or of the full page (`embedded` false).
export function playerAddress(href, options, seed, embedded) {
  const kept = withoutOptions(options, 'embed', 't', 'from');
  if (seed && optionValue(kept, 'seed') === undefined) kept.push(['seed', seed]);
  if (embedded) kept.push(['embed', '1']);
  const url = new URL(href);
  url.search = kept.map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(value)}`).join('&');
  return url.href;
}

// The markup of the <iframe>, its address escaped for an attribute.
export function embedCode(address) {
  const attribute = address.replaceAll('&', '&amp;').replaceAll('"', '&quot;').replaceAll('<', '&lt;');
  return `<iframe src="${attribute}" width="640" height="480" title="treize, a 1990s VGA demo" ` +
    'allow="fullscreen; picture-in-picture" allowfullscreen style="border: 0"></iframe>';
}

export function installEmbed(p) {
  const { store, el } = p;
  const embedded = isEmbedded(p.address);
  document.body.classList.toggle('embed', embedded);
  el.back.hidden = !embedded;
  if (embedded) {
    el.back.href = playerAddress(location.href, p.address, null, false);
    el.back.target = '_blank';
    el.back.rel = 'noopener';
  }
  el.embedCode.addEventListener('click', async () => {
    const code = embedCode(playerAddress(location.href, p.address, store.get().runSeed, true));
    try {
      await navigator.clipboard.writeText(code);
      p.toast('the embed code is copied');
    } catch {
      p.toast(code);
    }
  });
}
