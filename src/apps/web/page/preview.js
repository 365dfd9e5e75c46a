// The frame under the pointer on the timeline, above it while the pointer
// hovers or drags: a second run of the same options, paused, on a canvas of
// its own, sent to each moment by the core's seek (from the checkpoint before
// it), so that the preview is the exact frame there. It is made at the first
// hover of a run, keeps one seek in flight and the newest wish waiting, and
// ends with its run. At the native pace seeks go to a scene's start only:
// there is no preview.
import { commandLine, isNativePace } from './options.js';

export function installPreview(p) {
  const { store, el } = p;
  let worker = null;
  let forRun = 0;
  let sent = 0;       // the number of the last seek sent
  let waiting = null; // the newest moment asked for while one is in flight
  let inFlight = false;

  const end = () => {
    if (worker) worker.terminate();
    worker = null;
    inFlight = false;
    waiting = null;
    store.set({ previewRefresh: null });
  };

  function start() {
    const { runOptions, pictures, runs } = store.get();
    const canvas = document.createElement('canvas');
    canvas.width = 320;
    canvas.height = 200;
    canvas.setAttribute('aria-hidden', 'true');
    el.previewPicture.replaceChildren(canvas);
    const screen = canvas.transferControlToOffscreen();
    worker = new Worker('worker.js');
    forRun = runs;
    worker.onmessage = ({ data }) => {
      if (data.type !== 'time' || data.answers !== sent) return;
      inFlight = false;
      store.set({ previewRefresh: data.refresh });
      if (waiting !== null) {
        const ms = waiting;
        waiting = null;
        go(ms);
      }
    };
    worker.postMessage({ options: commandLine(runOptions), pictures, screen, paused: true }, [screen]);
  }

  function go(ms) {
    if (inFlight) {
      waiting = ms;
      return;
    }
    inFlight = true;
    sent += 1;
    worker.postMessage({ type: 'seek', ms, seek: sent });
  }

  // Shows the frame at `ms`, `fraction` of the way along the timeline.
  p.showPreview = (ms, fraction) => {
    if (isNativePace(p.address) || !['playing', 'paused'].includes(store.get().run)) return;
    if (worker && forRun !== store.get().runs) end();
    if (!worker) start();
    el.preview.style.left = `${100 * fraction}%`;
    el.preview.hidden = false;
    go(ms);
  };

  p.hidePreview = () => { el.preview.hidden = true; };

  store.subscribe((state, before) => {
    if (state.runs !== before.runs && worker) end();
  });
}
