// The player's bar: the play button, the timeline of the scenes with its marks
// and thumb, the time, the scene and speed menus; shown at any input and hidden
// after a while without any, during play or once the pointer has left the
// picture. It draws from the store: the run's state and the time it last told,
// carried on between the run's messages while it plays, so that the clock and
// the thumb move on still pictures too.
import { lookOf } from './store.js';
import { sceneAt } from './timeline.js';
import { clock, refreshClock, sceneLabel } from './words.js';

const barDelay = 2500;  // ms without input before the bar hides during play
// ms before it hides once the mouse has left the page, as players hide their
// controls when the pointer leaves them: only a brush past the edge keeps it.
const barDelayOnceLeft = 500;

export function installBar(p) {
  const { store, el } = p;
  let barTimer = 0;
  let pointerOnBar = false;
  let drag = null;  // the moment under the pointer while the timeline's thumb is dragged, in ms
  let pointerOut = true;  // no mouse over the picture or the bar
  let heardAt = performance.now();  // when the store's moment was last told
  let ticking = 0;

  p.isDragging = () => drag !== null;

  p.scheduleBarHide = () => {
    clearTimeout(barTimer);
    barTimer = setTimeout(hideBarIfIdle, barDelay);
  };
  p.hideBarSoon = () => {
    clearTimeout(barTimer);
    barTimer = setTimeout(hideBarIfIdle, barDelayOnceLeft);
  };

  let lastPointer = 'mouse';
  p.pointerAt = (type, inside) => {
    lastPointer = type;
    pointerOut = !inside;
  };

  p.showBar = () => {
    if (store.get().bar !== 'shown') {
      store.set({ bar: 'shown' });
      document.body.classList.add('bar-shown');
      p.drawTime();
    }
    p.scheduleBarHide();
  };

  function hideBarIfIdle() {
    // Paused, the bar stays while a mouse is over the picture; a finger has no
    // way to show it is there, so paused by touch it stays.
    const { run } = store.get();
    const pausedHere = run === 'paused' && (!pointerOut || lastPointer !== 'mouse');
    const busy = lookOf(run).barStays || pausedHere || pointerOnBar || p.menuOpen() ||
                 el.bar.querySelector(':focus-visible') || el.help.open || !el.panel.hidden || drag !== null;
    if (busy) return;
    store.set({ bar: 'hidden' });
    document.body.classList.remove('bar-shown');
  }

  // A new run state: the play button's look, and the bar stays while nothing plays.
  p.setRun = (run) => {
    store.set({ run });
    if (run !== 'playing') p.showBar();
    else p.scheduleBarHide();
  };

  function drawLook(state) {
    const look = lookOf(state.run);
    document.body.classList.toggle('no-run', look.noRun);
    document.body.classList.toggle('ended', look.dimmed);
    el.play.textContent = look.paused ? '▶' : '❚❚';
    el.play.setAttribute('aria-label', look.paused ? 'play' : 'pause');
    el.play.title = look.paused ? 'play (Space or K)' : 'pause (Space or K)';
    el.bigPlay.hidden = !(state.run === 'paused' && p.reducedMotion && !state.played);
  }
  drawLook(store.get());
  store.subscribe((state, before) => {
    if (state.run !== before.run || state.played !== before.played) drawLook(state);
  });

  p.buildTimeline = () => {
    const { timeline } = store.get();
    el.marks.textContent = '';
    el.sceneMenu.textContent = '';
    for (const scene of timeline.scenes) {
      const label = `${scene.index} ${sceneLabel(scene.name)}`;
      // Drawn only: the whole track takes the taps, the scene menu and P / N go to a scene.
      const mark = document.createElement('div');
      mark.className = 'mark';
      mark.style.left = `${100 * scene.start_ms / timeline.total_ms}%`;
      el.marks.append(mark);
      el.sceneMenu.append(new Option(label, String(scene.index)));
    }
    el.timeline.setAttribute('aria-valuemax', String(Math.round(timeline.total_ms / 1000)));
    p.fillEndScenes();
    p.drawTime();
  };

  // The moment on show: the one dragged to, or the one the run last told,
  // carried on at the speed while it plays (never past the run's end).
  p.shownMs = () => {
    const { timeline, now, run, speed } = store.get();
    if (drag !== null) return drag;
    if (run !== 'playing' || now.paused) return now.ms;
    const on = now.ms + (performance.now() - heardAt) * speed;
    return timeline ? Math.min(on, timeline.total_ms) : now.ms;
  };

  let written = {};
  const write = (key, value, apply) => {
    if (written[key] !== value) apply(value);
    written[key] = value;
  };

  // The timeline's width in device pixels: the thumb moves by whole ones.
  const trackPixels = () => Math.max(1, Math.round(el.timeline.clientWidth * (devicePixelRatio || 1)));
  const playingOn = () => drag === null && store.get().run === 'playing' && !store.get().now.paused;

  p.drawTime = () => {
    if (store.get().bar !== 'shown' && el.panel.hidden) return;  // nothing to see: no work
    const { timeline } = store.get();
    const total = timeline ? timeline.total_ms : 0;
    const { now } = store.get();
    const shownMs = p.shownMs();
    const pixels = trackPixels();  // read before anything is written: no layout is forced
    // Playing, the clock counts seconds, as players' do; still, it names the
    // refresh on show, to the millisecond.
    const refresh = Math.max(now.refresh, Math.floor((shownMs * 1007) / 14368));
    const shownClock = drag !== null || playingOn() ? clock(shownMs) : refreshClock(refresh);
    write('time', `${shownClock} / ${clock(total)}`, (text) => { el.time.textContent = text; });
    const fraction = total ? Math.round(pixels * Math.min(1, shownMs / total)) / pixels : 0;
    write('fraction', fraction, () => {
      el.played.style.transform = `scaleX(${fraction})`;
      el.thumb.style.transform = `translateX(${100 * fraction}%)`;
    });
    const scene = sceneAt(timeline, shownMs);
    write('now', String(Math.round(shownMs / 1000)), (v) => el.timeline.setAttribute('aria-valuenow', v));
    write('text', `${clock(shownMs)} of ${clock(total)}${scene ? `, scene ${scene.index}, ${sceneLabel(scene.name)}` : ''}`,
          (v) => el.timeline.setAttribute('aria-valuetext', v));
    if (scene && el.sceneMenu.value !== String(scene.index) && document.activeElement !== el.sceneMenu)
      el.sceneMenu.value = String(scene.index);
  };

  // The time until what the bar shows next changes while it plays, in ms of
  // the page: the clock's next second, or the thumb's next device pixel.
  const nextChange = () => {
    const { timeline, speed } = store.get();
    const shownMs = p.shownMs();
    let demoMs = 1000 - (shownMs % 1000);
    if (timeline) {
      const pixels = trackPixels();
      const nextPixelAt = ((Math.round(pixels * shownMs / timeline.total_ms) + 0.5) / pixels) * timeline.total_ms;
      demoMs = Math.min(demoMs, nextPixelAt - shownMs);
    }
    return Math.max(0, demoMs / speed);
  };

  // While it plays with the bar in sight, the clock and the thumb move at the
  // browser's frame after each of their changes, and at no other; hidden,
  // paused or ended, nothing is drawn.
  const tick = () => {
    ticking = 0;
    const state = store.get();
    if (state.run !== 'playing' || (state.bar !== 'shown' && el.panel.hidden)) return;
    p.drawTime();
    ticking = setTimeout(() => { ticking = requestAnimationFrame(tick); }, nextChange());
  };
  store.subscribe((state, before) => {
    if (state.now !== before.now) heardAt = performance.now();
    if (!ticking && state.run === 'playing' && state.bar === 'shown') ticking = requestAnimationFrame(tick);
  });

  // The speed menu shows `value`, with a choice of its own when the address asked for another.
  p.showSpeed = (value) => {
    let option = [...el.speedMenu.options].find((o) => Number(o.value) === value);
    if (!option) {
      option = new Option(`${value}×`, String(value));
      el.speedMenu.append(option);
    }
    el.speedMenu.value = option.value;
  };

  el.bar.addEventListener('pointerenter', () => { pointerOnBar = true; });
  el.bar.addEventListener('pointerleave', () => { pointerOnBar = false; p.scheduleBarHide(); });
  el.bar.addEventListener('focusin', p.showBar);
  el.bar.addEventListener('focusout', p.scheduleBarHide);

  // The timeline as an ARIA slider: its own keys, beside the player's.
  const sliderKeys = { ArrowUp: 5, ArrowDown: -5, PageUp: 10, PageDown: -10 };
  el.timeline.addEventListener('keydown', (event) => {
    const by = sliderKeys[event.key];
    if (by === undefined || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    event.stopPropagation();
    p.showBar();
    p.seekBy(by);
  });

  const msAtPointer = (event) => {
    const box = el.timeline.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    const { timeline } = store.get();
    return fraction * (timeline ? timeline.total_ms : 0);
  };
  el.timeline.addEventListener('pointerdown', (event) => {
    if (!store.get().timeline || event.button !== 0) return;
    el.timeline.setPointerCapture(event.pointerId);
    drag = msAtPointer(event);
    p.seekTo(drag);
  });
  el.timeline.addEventListener('pointermove', (event) => {
    const { timeline } = store.get();
    if (!timeline) return;
    const ms = msAtPointer(event);
    const scene = sceneAt(timeline, ms);
    el.hoverTip.textContent = `${scene ? `${scene.index} ${sceneLabel(scene.name)} · ` : ''}${clock(ms)}`;
    el.hoverTip.style.left = `${100 * ms / timeline.total_ms}%`;
    el.hoverTip.hidden = false;
    p.showPreview(ms, ms / timeline.total_ms);
    if (drag !== null) {
      drag = ms;
      p.seekTo(ms);
    }
  });
  el.timeline.addEventListener('pointerleave', () => {
    el.hoverTip.hidden = true;
    p.hidePreview();
  });
  const endDrag = () => {
    drag = null;
    p.scheduleBarHide();
  };
  el.timeline.addEventListener('pointerup', endDrag);
  el.timeline.addEventListener('pointercancel', endDrag);
}
