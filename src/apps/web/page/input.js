// The visitor's input: the keys (keys.js), the bar's buttons and menus, clicks
// and taps on the picture, full screen and the help; and the page's own
// comings and goings: a hidden or frozen page pauses.
import { keyAction, speedAfter } from './keys.js';
import { optionValue } from './options.js';
import { lookOf } from './store.js';

export function installInput(p) {
  const { store, el } = p;

  const toggleFullscreen = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  };
  document.addEventListener('fullscreenchange', () => {
    const words = document.fullscreenElement ? 'exit full screen' : 'full screen';
    el.fullscreen.textContent = words;
    el.fullscreen.setAttribute('aria-label', words);
  });

  // Whether the last press was the pointer's, not a key's (a control used by
  // pointer gives the focus back to the page, below).
  let byPointer = false;
  addEventListener('pointerdown', () => { byPointer = true; }, true);
  addEventListener('keydown', () => { byPointer = false; }, true);

  // Where the help was opened from: the focus goes back there when it closes.
  let helpFrom = null;
  function openHelp() {
    if (el.help.open) return;
    helpFrom = { pointer: byPointer, control: document.activeElement };
    // The version, and the run's seed, which makes any of its frames again.
    const seed = optionValue(p.store.get().runOptions, 'seed');
    const words = [globalThis.treizeVersion ? `version ${globalThis.treizeVersion}` : '', seed ? `seed ${seed}` : '']
      .filter(Boolean).join(' · ');
    if (words) {
      el.version.textContent = words;
      el.version.hidden = false;
    }
    el.help.showModal();
    // The focus on its close button, at its foot, has scrolled a help taller
    // than the page to its end: it opens at its heading.
    el.help.scrollTop = 0;
  }

  const actions = {
    togglePause: () => p.togglePause(),
    seekBy: (seconds) => p.seekBy(seconds),
    step: (refreshes) => p.step(refreshes),
    seekStart: () => p.seekTo(0),
    seekEnd: () => p.seekEnd(),
    markLoop: (end) => p.markLoop(end),
    speedBy: (by) => p.setSpeed(speedAfter([...el.speedMenu.options].map((o) => Number(o.value)),
                                           store.get().speed, by), true),
    sceneBy: (by) => p.sceneBy(by),
    scene: (index) => p.seekScene(index),
    fullscreen: toggleFullscreen,
    help: openHelp,
  };

  addEventListener('keydown', (event) => {
    const target = event.target;
    const found = keyAction(event.key, event.ctrlKey || event.metaKey || event.altKey, {
      field: target instanceof HTMLSelectElement || target instanceof HTMLInputElement,
      button: target instanceof HTMLButtonElement,
      help: el.help.open,
      panel: !el.panel.hidden && lookOf(store.get().run).noRun,
    });
    if (!found) return;
    p.showBar();
    // An action that finds nothing to act on (End before the timeline is known) leaves the key to the browser.
    if (found.action && actions[found.action](found.argument) !== false) event.preventDefault();
  });

  el.play.addEventListener('click', p.togglePause);
  el.bigPlay.addEventListener('click', () => p.setPaused(false));
  el.sceneMenu.addEventListener('change', () => p.seekScene(Number(el.sceneMenu.value)));
  el.speedMenu.addEventListener('change', () => p.setSpeed(Number(el.speedMenu.value), true));
  // A control used by pointer gives the focus back to the page: the player's
  // keys are then the player's, whatever was clicked last. The keyboard's
  // focus stays where the keyboard put it.
  const giveBack = (event) => {
    const target = event.target;
    if (!byPointer || !(target instanceof HTMLElement) || target === el.timeline) return;
    if (target.closest('#bar, #panel') && target.matches('button, select, input')) target.blur();
  };
  document.addEventListener('click', giveBack);
  document.addEventListener('change', giveBack);
  el.timeline.addEventListener('focus', () => { if (byPointer) el.timeline.blur(); });
  addEventListener('dblclick', (event) => {
    if (event.target === el.canvas) toggleFullscreen();
  });
  el.helpButton.addEventListener('click', openHelp);
  el.fullscreen.addEventListener('click', toggleFullscreen);
  // The browser puts the focus back on the control that opened the help, or
  // leaves it in the closed help where that control is hidden (in the closed
  // "more" menu). Opened by a pointer, it goes to the page instead, so that
  // Space pauses rather than opening the help again; opened by the keyboard
  // from the menu, to the menu's button.
  el.help.addEventListener('close', () => {
    const { pointer, control } = helpFrom ?? {};
    helpFrom = null;
    if (pointer && document.activeElement instanceof HTMLElement) document.activeElement.blur();
    else if (!pointer && control && el.moreMenu.contains(control)) el.more.focus();
    p.showBar();
  });

  // A tap while the bar is hidden only brings the bar: what lies under the
  // finger (the picture, a hidden button) takes no click from it.
  let tapBringsBar = false;
  addEventListener('pointerdown', (event) => {
    tapBringsBar = event.pointerType !== 'mouse' && store.get().bar !== 'shown';
    if (!tapBringsBar) p.showBar();
  }, true);
  addEventListener('pointerup', () => {
    if (tapBringsBar) p.showBar();
  }, true);
  addEventListener('click', (event) => {
    if (!tapBringsBar) return;
    tapBringsBar = false;
    event.stopPropagation();
    event.preventDefault();
  }, true);
  // The mouse over the picture or the bar shows the bar; out of them, the bar
  // hides after a while, paused as well, and soon once the mouse leaves the page.
  const over = (x, y) => [el.canvas, el.bar].some((e) => {
    const box = e.getBoundingClientRect();
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
  });
  addEventListener('pointermove', (event) => {
    if (event.pointerType !== 'mouse') return;
    const inside = over(event.clientX, event.clientY);
    p.pointerAt('mouse', inside);
    if (inside) p.showBar();
    else p.scheduleBarHide();
  });
  addEventListener('pointerdown', (event) =>
    p.pointerAt(event.pointerType, event.pointerType !== 'mouse' || over(event.clientX, event.clientY)), true);
  document.documentElement.addEventListener('mouseleave', () => {
    p.pointerAt('mouse', false);
    p.hideBarSoon();
  });

  // A hidden page pauses, so that a visitor who comes back has missed nothing;
  // it stays paused on its frame, with the bar, until the visitor plays.
  const onHidden = () => {
    if (store.get().run === 'playing') p.setPaused(true);
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') onHidden();
    else p.showBar();
  });
  document.addEventListener('freeze', onHidden);
  addEventListener('pagehide', onHidden);
}
