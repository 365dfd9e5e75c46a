// The player's bar: the play button, the timeline of the scenes with its marks
// and thumb, the time, the scene and speed menus; shown at any input and hidden
// after a while of play without any. It draws from the store: the run's state
// and the time it last told.
import { lookOf } from './store.js';
import { sceneAt } from './timeline.js';
import { clock, refreshClock, sceneLabel } from './words.js';

const barDelay = 2500;  // ms without input before the bar hides during play

export function installBar(p) {
  const { store, el } = p;
  let barTimer = 0;
  let pointerOnBar = false;
  let drag = null;  // the moment under the pointer while the timeline's thumb is dragged, in ms

  p.isDragging = () => drag !== null;

  p.scheduleBarHide = () => {
    clearTimeout(barTimer);
    barTimer = setTimeout(hideBarIfIdle, barDelay);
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
    const busy = lookOf(store.get().run).barStays || pointerOnBar || el.bar.contains(document.activeElement) ||
                 el.help.open || !el.panel.hidden || drag !== null;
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
      const mark = document.createElement('button');
      mark.type = 'button';
      mark.className = 'mark';
      mark.style.left = `${100 * scene.start_ms / timeline.total_ms}%`;
      mark.dataset.name = `${label} · ${clock(scene.start_ms)}`;
      mark.setAttribute('aria-label', `scene ${scene.index}, ${sceneLabel(scene.name)}, at ${clock(scene.start_ms)}`);
      mark.addEventListener('click', (event) => {
        event.stopPropagation();
        p.seekTo(scene.start_ms);
      });
      mark.addEventListener('pointerdown', (event) => event.stopPropagation());
      el.marks.append(mark);
      el.sceneMenu.append(new Option(label, String(scene.index)));
    }
    el.timeline.setAttribute('aria-valuemax', String(Math.round(timeline.total_ms / 1000)));
    p.fillEndScenes();
    p.drawTime();
  };

  p.drawTime = () => {
    if (store.get().bar !== 'shown' && el.panel.hidden) return;  // nothing to see: no work
    const { timeline, now } = store.get();
    const total = timeline ? timeline.total_ms : 0;
    const shownMs = drag !== null ? drag : now.ms;
    el.time.textContent = drag !== null ? `${clock(shownMs)} / ${clock(total)}` : `${refreshClock(now.refresh)} / ${clock(total)}`;
    const fraction = total ? Math.min(1, shownMs / total) : 0;
    el.played.style.transform = `scaleX(${fraction})`;
    el.thumb.style.left = `${100 * fraction}%`;
    const scene = sceneAt(timeline, shownMs);
    el.timeline.setAttribute('aria-valuenow', String(Math.round(shownMs / 1000)));
    el.timeline.setAttribute('aria-valuetext',
      `${clock(shownMs)} of ${clock(total)}${scene ? `, scene ${scene.index}, ${sceneLabel(scene.name)}` : ''}`);
    if (scene && el.sceneMenu.value !== String(scene.index) && document.activeElement !== el.sceneMenu)
      el.sceneMenu.value = String(scene.index);
  };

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
    if (drag !== null) {
      drag = ms;
      p.seekTo(ms);
    }
  });
  el.timeline.addEventListener('pointerleave', () => { el.hoverTip.hidden = true; });
  const endDrag = () => {
    drag = null;
    p.scheduleBarHide();
  };
  el.timeline.addEventListener('pointerup', endDrag);
  el.timeline.addEventListener('pointercancel', endDrag);
}
