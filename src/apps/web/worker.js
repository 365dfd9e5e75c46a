// One run of the demo, off the page's thread: page.js starts a worker per run,
// hands it the canvas (an OffscreenCanvas) and ends the run by terminating the
// worker, as a process would be ended.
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

// Draws the samples on the page's canvas: each 6-bit DAC entry already
// expanded to 8 bits; only the rows and columns that changed are redrawn, so
// the browser recomposes no more of the page than it must.
function painter(canvas) {
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const drawn = new Uint8Array(64000);
  const drawnPalette = new Uint8Array(768);
  let graphics = false;

  // The bounding box of the pixels that differ from what is drawn, or null.
  function changedArea(screen) {
    let top = -1, bottom = -1, left = 320, right = -1;
    for (let y = 0; y < 200; ++y) {
      const row = y * 320;
      let x = 0;
      while (x < 320 && screen[row + x] === drawn[row + x]) ++x;
      if (x === 320) continue;
      let last = 319;
      while (screen[row + last] === drawn[row + last]) --last;
      if (top < 0) top = y;
      bottom = y;
      left = Math.min(left, x);
      right = Math.max(right, last);
    }
    return top < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
  }

  function samePalette(palette) {
    for (let i = 0; i < 768; ++i) if (palette[i] !== drawnPalette[i]) return false;
    return true;
  }

  return (screen, palette) => {
    if (!palette) {
      pixels.fill(0xff000000);  // text mode: an empty, black screen
      context.putImageData(image, 0, 0);
      graphics = false;
      return;
    }
    // A new palette recolours the whole screen, as the DAC does.
    const area = graphics && samePalette(palette) ? changedArea(screen) : { x: 0, y: 0, width: 320, height: 200 };
    if (!area) return;
    // Canvas pixels are RGBA in memory.
    const colours = new Uint32Array(256);
    for (let i = 0; i < 256; ++i)
      colours[i] = 0xff000000 | (palette[3 * i + 2] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i];
    for (let y = area.y; y < area.y + area.height; ++y)
      for (let k = y * 320 + area.x, end = k + area.width; k < end; ++k) pixels[k] = colours[screen[k]];
    drawn.set(screen);
    drawnPalette.set(palette);
    graphics = true;
    context.putImageData(image, 0, 0, area.x, area.y, area.width, area.height);
  };
}

self.onmessage = async ({ data: { options, pictures, screen } }) => {
  const draw = painter(screen);
  draw(null, null);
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
      show: draw,
      scene: (index, name) => postMessage({ type: 'scene', index, name }),
      message: (text) => postMessage({ type: 'message', text }),
      refused: (text) => postMessage({ type: 'refused', text }),
      end: (status) => postMessage({ type: 'end', status }),
    },
  };
  importScripts('treize-web.js');
};
