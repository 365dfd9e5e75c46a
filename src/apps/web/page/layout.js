// Where the picture, the bar and the title line go on the page. The picture
// takes the largest 4:3 area of whole device pixels it can. The bar and the
// title line go below and above it where the page has the room, beside it
// where the page is wide enough, and over it (hiding during play) only where
// neither fits: a page of about 4:3.

// The largest 4:3 area of whole device pixels within width x height (device pixels).
export function fit(width, height) {
  let w = width;
  let h = Math.floor(width * 3 / 4);
  if (h > height) {
    h = height;
    w = Math.floor(height * 4 / 3);
  }
  return { w, h };
}

// Where the bar goes in a page of W x H CSS pixels around a picture of
// picW x picH, with a bar barH tall.
export function barPlace(W, H, picW, picH, barH) {
  if (H - picH >= barH) return 'below';
  return Math.min(W - picW, 420) >= 200 ? 'beside' : 'over';
}

function place(element, left, top, width) {
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
  if (width !== undefined) element.style.width = `${width}px`;
}

// Lays out the page in the window as it is now. `canvas` is the run's canvas
// of the moment (each run has a canvas of its own).
export function layOut({ canvas, bar, titleLine, panel }) {
  const ratio = window.devicePixelRatio || 1;
  const W = innerWidth;
  const H = innerHeight;
  const full = fit(Math.floor(W * ratio), Math.floor(H * ratio));
  const picW = full.w / ratio;
  const picH = full.h / ratio;
  const sideWidth = Math.min(W - picW, 420);
  bar.style.width = `${picW}px`;
  titleLine.style.width = `${picW}px`;
  const barH = bar.offsetHeight;
  const titleH = titleLine.offsetHeight;
  const mode = barPlace(W, H, picW, picH, barH);
  // The bar's look in its place changes its height: measured again in it.
  bar.className = mode;
  const placedBarH = bar.offsetHeight;
  let left = Math.floor((Math.floor(W * ratio) - full.w) / 2) / ratio;
  let top = Math.floor((Math.floor(H * ratio) - full.h) / 2) / ratio;
  if (mode === 'below') {
    const withTitle = H - picH >= barH + titleH;
    const group = picH + barH + (withTitle ? titleH : 0);
    top = Math.floor(((H - group) / 2 + (withTitle ? titleH : 0)) * ratio) / ratio;
    place(bar, left, top + picH, picW);
    place(titleLine, left, withTitle ? top - titleH : 0, picW);
    titleLine.classList.toggle('over', !withTitle);
  } else if (mode === 'beside') {
    left = Math.floor((W - picW - sideWidth) / 2 * ratio) / ratio;
    bar.style.width = `${sideWidth}px`;
    titleLine.style.width = `${sideWidth}px`;
    const column = bar.offsetHeight + titleLine.offsetHeight;
    const columnTop = Math.max(0, (H - column) / 2);
    place(titleLine, left + picW, columnTop, sideWidth);
    place(bar, left + picW, columnTop + titleLine.offsetHeight, sideWidth);
    titleLine.classList.remove('over');
  } else {
    place(bar, left, top + picH - placedBarH, picW);
    place(titleLine, left, top, picW);
    titleLine.classList.add('over');
  }
  canvas.style.width = `${picW}px`;
  canvas.style.height = `${picH}px`;
  canvas.style.left = `${left}px`;
  canvas.style.top = `${top}px`;
  panel.style.setProperty('--picture-top', `${top}px`);
  panel.style.setProperty('--picture-height', `${picH}px`);
}
