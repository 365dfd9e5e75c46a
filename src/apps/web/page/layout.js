// Where the picture, the bar and the title line go on the page. The picture
// takes the largest 4:3 area of whole device pixels it can. The bar lies over
// the picture's foot, as web video players lay theirs out, its timeline the
// picture's full width, and hides during play; it goes below the picture where
// the page has the room for it there (a phone held upright), or where the
// visitor chose to keep the controls below (the picture then gives up the room).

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

// Where the bar goes in a page H CSS pixels tall around a picture picH tall,
// with a bar barH tall; `keepBelow`: the visitor's choice of the controls below.
export function barPlace(H, picH, barH, keepBelow) {
  return keepBelow || H - picH >= barH ? 'below' : 'over';
}

function place(element, left, top, width) {
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
  if (width !== undefined) element.style.width = `${width}px`;
}

// Lays out the page in the window as it is now. `canvas` is the run's canvas
// of the moment (each run has a canvas of its own).
// `fitRow`: lays the bar's row out for the bar's width, once it is set.
export function layOut({ canvas, bar, titleLine, panel }, keepBelow = false, fitRow = () => {}) {
  const ratio = window.devicePixelRatio || 1;
  const W = innerWidth;
  const H = innerHeight;
  let full = fit(Math.floor(W * ratio), Math.floor(H * ratio));
  bar.style.width = `${full.w / ratio}px`;
  fitRow();
  const mode = barPlace(H, full.h / ratio, bar.offsetHeight, keepBelow);
  // The bar's look in its place changes its height: measured again in it.
  bar.classList.toggle('over', mode === 'over');
  bar.classList.toggle('below', mode === 'below');
  const barH = bar.offsetHeight;
  // The picture gives up the room the bar needs below it, and the bar takes
  // the picture's width again, unless that folds it into more lines, which
  // would push it past the foot of the page: it then keeps its width.
  let barW = full.w / ratio;
  if (mode === 'below' && H - full.h / ratio < barH) {
    full = fit(Math.floor(W * ratio), Math.max(0, Math.floor((H - barH) * ratio)));
    bar.style.width = `${full.w / ratio}px`;
    fitRow();
    if (bar.offsetHeight > barH) {
      bar.style.width = `${barW}px`;
      fitRow();
    } else {
      barW = full.w / ratio;
    }
  }
  const picW = full.w / ratio;
  const picH = full.h / ratio;
  titleLine.style.width = `${picW}px`;
  const titleH = titleLine.offsetHeight;
  const left = Math.floor((Math.floor(W * ratio) - full.w) / 2) / ratio;
  let top = Math.floor((Math.floor(H * ratio) - full.h) / 2) / ratio;
  if (mode === 'below') {
    const withTitle = H - picH >= barH + titleH;
    const group = picH + barH + (withTitle ? titleH : 0);
    top = Math.floor(((H - group) / 2 + (withTitle ? titleH : 0)) * ratio) / ratio;
    place(bar, Math.floor((Math.floor(W * ratio) - barW * ratio) / 2) / ratio, top + picH, barW);
    place(titleLine, left, withTitle ? top - titleH : top, picW);
    titleLine.classList.toggle('over', !withTitle);
  } else {
    place(bar, left, top + picH - barH, picW);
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
