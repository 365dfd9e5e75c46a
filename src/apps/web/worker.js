// One run of the demo, off the page's thread: page.js starts a worker per run,
// hands it the canvas (an OffscreenCanvas) and ends the run by terminating the
// worker, as a process would be ended. The pictures are mounted read-only in
// /pictures (pictures.js).
//
// The page's player talks to the run through messages:
//   to the run:   {type: 'pause', paused}, {type: 'step', refreshes},
//                 {type: 'speed', value}, {type: 'seek', ms} or {type: 'seek', scene},
//                 {type: 'grab'}
//   from the run: {type: 'time', ms, refresh, index, name, paused, done} (at once
//                 after a seek, a step or a pause; a few times a second while it
//                 plays; `done`: how many of the commands above the run has taken),
//                 {type: 'scene'}, {type: 'seek-refused', text}, {type: 'frame'} (the
//                 picture on the canvas, for a screenshot), {type: 'message'},
//                 {type: 'refused'}, {type: 'end', status}, {type: 'failed'}
// The commands wait in a queue that the web back end (src/platform/web/
// web_page.cpp) takes between samples; a command cuts its sleeps short.
'use strict';

importScripts('pictures.js');

// The browser's refreshes. The back end's sleeps end at one of them (see
// sleep below), so the sample it then shows is drawn in that refresh's own
// task: waking the run and drawing its picture cost the browser one task a
// refresh, not two. `now` is true from such a sleep's end to the next sleep.
const refreshes = {
  now: false,
  interval: 1000 / 60,  // ms between the last two, as measured
  last: 0,
  // Calls `then` at the next refresh.
  next(then) {
    return self.requestAnimationFrame((at) => {
      if (refreshes.last) refreshes.interval = Math.min(50, Math.max(4, at - refreshes.last));
      refreshes.last = at;
      then();
    });
  },
};

// Draws the samples on the page's canvas: each 6-bit DAC entry already
// expanded to 8 bits; only the rows and columns that changed are redrawn, so
// the browser recomposes no more of the page than it must, and the canvas gets
// them at most once a refresh of the browser: each of its refreshes shows the
// newest sample, as the window's do.
function painter(canvas) {
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const drawn = new Uint8Array(64000);
  const drawnPalette = new Uint8Array(768);
  let graphics = false;
  let dirty = null;  // what changed since the canvas last got the picture: {left, top, right, bottom}
  let flushing = false;

  function flush() {
    flushing = false;
    if (!dirty) return;
    const { left, top, right, bottom } = dirty;
    dirty = null;
    context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
  }

  function changed(area) {
    dirty = dirty ? {
      left: Math.min(dirty.left, area.x), top: Math.min(dirty.top, area.y),
      right: Math.max(dirty.right, area.x + area.width), bottom: Math.max(dirty.bottom, area.y + area.height),
    } : { left: area.x, top: area.y, right: area.x + area.width, bottom: area.y + area.height };
    if (flushing) return;
    flushing = true;
    // At a refresh the canvas gets the picture once the run next sleeps, still
    // in this refresh's task: a newer sample drawn before then (the run is
    // sometimes two samples behind the browser) joins it.
    if (self.requestAnimationFrame && !refreshes.now) self.requestAnimationFrame(flush);
    else queueMicrotask(flush);
  }

  // The bounding box of the pixels that differ from what is drawn, or null.
  // Rows are compared four pixels at a time where the screen's bytes are
  // aligned for it (they are, in the run's memory), then to the pixel.
  const drawnWords = new Uint32Array(drawn.buffer);
  function changedArea(screen) {
    const words = screen.byteOffset % 4 === 0 ? new Uint32Array(screen.buffer, screen.byteOffset, 16000) : null;
    let top = -1, bottom = -1, left = 320, right = -1;
    for (let y = 0; y < 200; ++y) {
      const row = y * 320;
      let x = 0;
      if (words) {
        const first = row / 4;
        let w = first;
        while (w < first + 80 && words[w] === drawnWords[w]) ++w;
        if (w === first + 80) continue;
        x = (w - first) * 4;
      }
      while (x < 320 && screen[row + x] === drawn[row + x]) ++x;
      if (x === 320) continue;
      let last = 319;
      if (words) {
        let w = row / 4 + 79;
        while (words[w] === drawnWords[w]) --w;
        last = (w - row / 4) * 4 + 3;
      }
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

  function draw(screen, palette) {
    if (!palette) {
      pixels.fill(0xff000000);  // text mode: an empty, black screen
      changed({ x: 0, y: 0, width: 320, height: 200 });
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
    changed(area);
  }

  return {
    draw,
    // The last picture drawn in graphics mode, drawn again over a text screen.
    drawLastPicture: () => draw(drawn, drawnPalette),
    // What the canvas shows: a copy of its pixels and palette, or text mode.
    picture: () => ({ graphics, screen: drawn.slice(), palette: drawnPalette.slice() }),
  };
}

// The commands' codes, as the back end's PageCommand numbers them.
const commandCodes = { pause: 1, step: 2, speed: 3, seekMs: 4, seekScene: 5 };
const timeInterval = 250;  // ms between the time's messages during play

// The player's commands, queued for the back end; a sleep of the back end ends
// as soon as one comes.
const commands = [];
let wake = null;

function queue(code, value) {
  commands.push({ code, value: Number(value) || 0 });
  if (wake) wake(true);
}

// A sleep of the back end: a promise of true when a command cuts it short, of
// false when its time comes. That time comes at the first refresh of the
// browser that is less than half a refresh before it, so that the sample then
// shown is the one for that refresh; a long sleep waits on a timer until two
// refreshes before it, so that a still picture costs the browser nothing.
// ms < 0: until a command comes.
function sleep(ms) {
  refreshes.now = false;
  if (commands.length) return Promise.resolve(true);
  return new Promise((resolve) => {
    let timer = 0;
    let frame = 0;
    const end = (woken) => {
      clearTimeout(timer);
      if (frame) self.cancelAnimationFrame(frame);
      wake = null;
      resolve(woken);
    };
    wake = end;
    if (ms < 0) return;
    if (!self.requestAnimationFrame) {
      timer = setTimeout(() => end(false), ms);
      return;
    }
    const due = performance.now() + ms;
    const atRefresh = () => {
      frame = 0;
      if (performance.now() + refreshes.interval / 2 >= due) {
        refreshes.now = true;
        end(false);
      } else {
        frame = refreshes.next(atRefresh);
      }
    };
    const early = ms - 2 * refreshes.interval;
    if (early > 0) timer = setTimeout(() => { timer = 0; frame = refreshes.next(atRefresh); }, early);
    else frame = refreshes.next(atRefresh);
  });
}

// How many commands the back end has taken: a time told after a seek was
// taken is the seek's answer (the page counts what it sent).
let taken = 0;

function take() {
  const command = commands.shift();
  if (command) ++taken;
  return command || null;
}

let shown = { ms: 0, refresh: 0 };
let lastTold = -Infinity;
let screenPainter = null;

function onCommand(message) {
  switch (message.type) {
  case 'pause': queue(commandCodes.pause, message.paused ? 1 : 0); break;
  case 'step': queue(commandCodes.step, message.refreshes); break;
  case 'speed': queue(commandCodes.speed, message.value); break;
  case 'seek':
    if (message.scene !== undefined) queue(commandCodes.seekScene, message.scene);
    else queue(commandCodes.seekMs, message.ms);
    break;
  case 'grab': {
    if (!screenPainter) break;
    const picture = screenPainter.picture();
    postMessage({ type: 'frame', ...picture, ...shown }, [picture.screen.buffer, picture.palette.buffer]);
    break;
  }
  }
}

self.onmessage = async ({ data }) => {
  if (data.type) {
    onCommand(data);
    return;
  }
  const { options, pictures, screen, paused } = data;
  screenPainter = painter(screen);
  screenPainter.draw(null, null);
  const mount = await picturesToMount(pictures);
  self.Module = {
    arguments: options,
    preRun: [mountPictures(mount)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    // What the web back end (src/platform/web/web_page.cpp) hands on and takes.
    page: {
      startPaused: !!paused,
      take,
      sleep,
      show: screenPainter.draw,
      time: (ms, refresh, index, name, isPaused, now) => {
        shown = { ms, refresh };
        const at = performance.now();
        if (!now && at - lastTold < timeInterval) return;
        lastTold = at;
        postMessage({ type: 'time', ms, refresh, index, name, paused: isPaused, done: taken });
      },
      scene: (index, name) => postMessage({ type: 'scene', index, name }),
      message: (text) => postMessage({ type: 'message', text }),
      refused: (text) => postMessage({ type: 'refused', text }),
      seekRefused: (text) => postMessage({ type: 'seek-refused', text }),
      end: (status) => {
        // A whole run ends on the text screen; the page keeps the last picture.
        if (status === 0) screenPainter.drawLastPicture();
        postMessage({ type: 'end', status });
      },
    },
  };
  importScripts('treize-web.js');
};
