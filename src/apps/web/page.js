// The page around the demo: it starts a run in a worker (worker.js) as soon as
// it has loaded, gives it the canvas to draw on, sizes the canvas to the page,
// and offers full screen, other pictures and a new run.
'use strict';

let canvas = document.getElementById('screen');
const notice = document.getElementById('notice');
const again = document.getElementById('again');
const chooser = document.getElementById('files');
const dropZone = document.getElementById('drop');

// The address options, passed on as they are: the run validates them as the
// command line does.
const options = [...new URLSearchParams(location.search)].map(([key, value]) => `${key}=${value}`);

let worker = null;
let pictures = null;  // the user's own pictures (File objects), or null for the free set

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

function onWorkerMessage(event) {
  const m = event.data;
  switch (m.type) {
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

// Each run draws on a canvas of its own, handed to its worker, which draws on
// it directly: the samples never pass through this thread.
function freshCanvas() {
  const fresh = canvas.cloneNode(false);
  canvas.replaceWith(fresh);
  canvas = fresh;
  layout();
  return canvas.transferControlToOffscreen();
}

function start() {
  if (worker) worker.terminate();
  notice.hidden = true;
  again.hidden = true;
  delete state.scene;
  delete state.status;
  state.runs = String(Number(state.runs || 0) + 1);
  setState('loading');
  if (!canvas.transferControlToOffscreen) {
    showNotice('the demo could not run here: this browser cannot draw from a worker (no OffscreenCanvas)');
    setState('failed');
    return;
  }
  const screen = freshCanvas();
  const run = new Worker('worker.js');
  // What an ended run had already sent is not this run's.
  run.onmessage = (event) => run === worker && onWorkerMessage(event);
  run.onerror = (event) => run === worker && onWorkerMessage({ data: { type: 'failed', text: event.message } });
  worker = run;
  worker.postMessage({ options, pictures, screen }, [screen]);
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
