// The page around the demo: it starts a run in a worker (worker.js) as soon as
// it has loaded, shows the samples the worker sends on the canvas at the
// browser's refresh, and offers full screen, other pictures and a new run.
'use strict';

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const pixels = new Uint32Array(image.data.buffer);
const notice = document.getElementById('notice');
const again = document.getElementById('again');
const chooser = document.getElementById('files');
const dropZone = document.getElementById('drop');

// The address options, passed on as they are: the run validates them as the
// command line does.
const options = [...new URLSearchParams(location.search)].map(([key, value]) => `${key}=${value}`);

let worker = null;
let pictures = null;  // the user's own pictures (File objects), or null for the free set
let pending = null;   // the newest sample not yet drawn
let drawScheduled = false;

const state = document.documentElement.dataset;

function setState(name) {
  state.run = name;
  document.body.classList.toggle('stopped', name !== 'playing' && name !== 'loading');
}

function showNotice(text) {
  notice.textContent = text;
  notice.hidden = false;
}

// The largest 4:3 area that fits the page, in whole device pixels, centred;
// the rest of the page stays black.
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.floor(innerWidth * ratio);
  const height = Math.floor(innerHeight * ratio);
  let w = width;
  let h = Math.floor(width * 3 / 4);
  if (h > height) {
    h = height;
    w = Math.floor(height * 4 / 3);
  }
  canvas.style.width = `${w / ratio}px`;
  canvas.style.height = `${h / ratio}px`;
  canvas.style.left = `${Math.floor((width - w) / 2) / ratio}px`;
  canvas.style.top = `${Math.floor((height - h) / 2) / ratio}px`;
}

// What the canvas holds, to redraw only the rows and columns that changed.
const drawn = { screen: new Uint8Array(64000), palette: null };

// The bounding box of the pixels of `screen` that differ from what is drawn,
// or null when none does.
function changedArea(screen) {
  let top = -1, bottom = -1, left = 320, right = -1;
  for (let y = 0; y < 200; ++y) {
    const row = y * 320;
    let x = 0;
    while (x < 320 && screen[row + x] === drawn.screen[row + x]) ++x;
    if (x === 320) continue;
    let last = 319;
    while (screen[row + last] === drawn.screen[row + last]) --last;
    if (top < 0) top = y;
    bottom = y;
    left = Math.min(left, x);
    right = Math.max(right, last);
  }
  return top < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

function samePalette(a, b) {
  if (!a || !b) return a === b;
  for (let i = 0; i < 768; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function draw() {
  drawScheduled = false;
  if (!pending) return;
  const { screen, palette } = pending;
  pending = null;
  if (!palette) {
    pixels.fill(0xff000000);  // text mode: an empty, black screen
    context.putImageData(image, 0, 0);
    drawn.palette = null;
    return;
  }
  // A new palette recolours the whole screen, as the DAC does.
  const area = samePalette(palette, drawn.palette) ? changedArea(screen)
    : { x: 0, y: 0, width: 320, height: 200 };
  if (!area) return;
  // The DAC already expanded to 8 bits; canvas pixels are RGBA in memory.
  const colours = new Uint32Array(256);
  for (let i = 0; i < 256; ++i)
    colours[i] = 0xff000000 | (palette[3 * i + 2] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i];
  for (let y = area.y; y < area.y + area.height; ++y)
    for (let k = y * 320 + area.x, end = k + area.width; k < end; ++k) pixels[k] = colours[screen[k]];
  drawn.screen.set(screen);
  drawn.palette = palette;
  context.putImageData(image, 0, 0, area.x, area.y, area.width, area.height);
}

function show(screen, palette) {
  pending = { screen, palette };
  if (!drawScheduled) {
    drawScheduled = true;
    requestAnimationFrame(draw);
  }
}

function onWorkerMessage(event) {
  const m = event.data;
  switch (m.type) {
  case 'frame':
    show(m.screen && new Uint8Array(m.screen), m.palette && new Uint8Array(m.palette));
    break;
  case 'scene':
    state.scene = m.name;
    setState('playing');
    break;
  case 'message':  // the demo's own words about a picture; the run has stopped
    showNotice(m.text);
    break;
  case 'refused':  // a bad address option: nothing plays
    showNotice(m.text);
    setState('refused');
    break;
  case 'end':
    state.status = String(m.status);
    setState(m.status === 0 ? 'ended' : 'stopped');
    again.hidden = m.status !== 0;
    if (m.status === 0) again.focus();
    break;
  case 'failed':
    showNotice(`the demo could not run here: ${m.text}`);
    setState('failed');
    break;
  }
}

function start() {
  if (worker) worker.terminate();
  pending = null;
  notice.hidden = true;
  again.hidden = true;
  delete state.scene;
  delete state.status;
  state.runs = String(Number(state.runs || 0) + 1);
  show(null, null);
  setState('loading');
  const run = new Worker('worker.js');
  // What an ended run had already sent is not this run's.
  run.onmessage = (event) => run === worker && onWorkerMessage(event);
  run.onerror = (event) => run === worker && onWorkerMessage({ data: { type: 'failed', text: event.message } });
  worker = run;
  worker.postMessage({ options, pictures });
}

// The files of a drop: files as they are, and the files directly inside a
// dropped folder.
async function droppedFiles(items) {
  const entries = [...items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
  const files = [];
  for (const entry of entries) {
    if (entry.isFile) {
      files.push(await fileOf(entry));
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const child of batch) if (child.isFile) files.push(await fileOf(child));
      }
    }
  }
  return files;
}

function playWith(files) {
  if (!files.length) return;
  pictures = files;
  start();
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}

let pointerTimer = 0;
addEventListener('pointermove', () => {
  document.body.classList.add('pointer');
  clearTimeout(pointerTimer);
  pointerTimer = setTimeout(() => document.body.classList.remove('pointer'), 2500);
});
addEventListener('resize', layout);
addEventListener('keydown', (event) => {
  if (event.key === 'F11') {
    event.preventDefault();
    toggleFullscreen();
  }
});
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
again.addEventListener('click', start);
chooser.addEventListener('change', () => playWith([...chooser.files]));

let dragDepth = 0;
addEventListener('dragenter', (event) => {
  event.preventDefault();
  if (++dragDepth === 1) dropZone.hidden = false;
});
addEventListener('dragleave', () => {
  if (--dragDepth === 0) dropZone.hidden = true;
});
addEventListener('dragover', (event) => event.preventDefault());
addEventListener('drop', async (event) => {
  event.preventDefault();
  dragDepth = 0;
  dropZone.hidden = true;
  playWith(await droppedFiles(event.dataTransfer.items));
});

layout();
start();
