// Draws the run's samples on the page's canvas (an OffscreenCanvas in the run's
// worker): each 6-bit DAC entry already expanded to 8 bits; only the rows and
// columns that changed are redrawn, so the browser recomposes no more of the
// page than it must, and the canvas gets them at most once a refresh of the
// browser: each of its refreshes shows the newest sample, as the window's do.
// `refreshes` are the browser's (commands.js).
export function painter(canvas, refreshes) {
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
    if (globalThis.requestAnimationFrame && !refreshes.now) globalThis.requestAnimationFrame(flush);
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
