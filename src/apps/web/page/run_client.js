// The run client: one worker a run (worker.js), which draws on the page's
// canvas itself; this side starts and ends runs, sends the player's commands
// (one seek in flight, by seek.js), hears what the run tells, and has the run's
// timeline worked out beside it (check_worker.js), or takes it from an earlier
// visit's (timeline_keeper.js). What it learns goes to the store; the panels
// and the bar show it.
import { addressStretch } from './loop.js';
import { commandLine, isNativePace, optionValue, runOptions, withoutOptions } from './options.js';
import { ask, awaitTimeline, idle, refused, timelineSettled, told } from './seek.js';
import { runAfterScene, runAfterTime, stillMoment } from './store.js';
import { sceneAt, sceneNumbered, timelineFrom, withinRun } from './timeline.js';
import { timelineKeeper } from './timeline_keeper.js';

const loadingDelay = 300;  // ms before "loading…" shows

export function installRunClient(p) {
  const { store, el } = p;
  const nativePace = isNativePace(p.address);
  let worker = null;
  let timelineMaker = null;       // the worker timing the scenes of this run
  let timelineAsked = null;       // the latest run's ask for its timeline
  const timelines = new Map();    // the timelines already made, by seed and pace, for the built-in pictures
  const keeper = timelineKeeper();
  let grabWaiters = [];
  let loadingTimer = 0;

  const send = (message) => worker && worker.postMessage(message);
  p.sendCommand = send;
  const setNow = (changes) => store.set({ now: { ...store.get().now, ...changes } });

  function setLoading(on) {
    clearTimeout(loadingTimer);
    if (on) loadingTimer = setTimeout(() => { el.loading.hidden = false; }, loadingDelay);
    else if (!el.loading.hidden) el.loading.hidden = true;
  }

  p.hasRun = () => worker !== null;
  p.endRun = () => {
    if (worker) worker.terminate();
    worker = null;
  };

  // Sends `message`, a seek or a step, once the one in flight is answered; the
  // thumb goes at once to `ms`, where given.
  function askSeek(message, ms) {
    const next = ask(store.get().seek, message);
    store.set({ seek: next.state });
    showSeek(ms);
    if (next.send) send(next.send);
  }

  function showSeek(ms) {
    if (ms !== undefined) setNow({ ms });
    p.drawTime();
    p.showBar();
  }

  function waitForTimeline(wish) {
    store.set({ seek: awaitTimeline(store.get().seek, wish) });
    if (wish.ms !== undefined) {
      setNow({ ms: wish.ms });
      p.drawTime();
    }
    p.showBar();
  }

  function useTimeline(timeline) {
    store.set({ timeline });
    p.buildTimeline();
    const wrong = p.loopForRun();
    if (wrong) {
      p.endRun();
      p.showRefusal(wrong);
      return;
    }
    const { state, wish } = timelineSettled(store.get().seek);
    store.set({ seek: state });
    if (!wish) return;
    if (wish.ms !== undefined) p.seekTo(wish.ms);
    else p.seekScene(wish.scene);
  }

  // The timeline could not be made: a seek waiting for it is dropped.
  const noTimeline = () => store.set({ seek: timelineSettled(store.get().seek).state });

  // Sends the run to `ms` of its virtual time (or, at the native pace, to the
  // start of the scene there). A run that a picture stopped cannot go on: a new
  // run starts at that moment. An ended run goes back into itself.
  p.seekTo = (ms) => {
    if (!worker) return;
    const { timeline, run } = store.get();
    if (!timeline) {
      waitForTimeline({ ms: Math.max(0, ms) });
      return;
    }
    const target = withinRun(timeline, ms);
    if (run === 'stopped') p.startRun([['t', (target / 1000).toFixed(3)]]);
    else if (nativePace) p.seekScene(sceneAt(timeline, target).index);
    else askSeek({ type: 'seek', ms: target }, target);
  };

  p.seekScene = (index) => {
    if (!worker) return;
    const { timeline, run } = store.get();
    if (!timeline) {
      waitForTimeline({ scene: index });
      return;
    }
    const scene = sceneNumbered(timeline, index);
    if (!scene) return;
    if (run === 'stopped') p.startRun([['t', scene.name]]);
    else askSeek({ type: 'seek', scene: index }, scene.start_ms);
  };

  p.seekBy = (seconds) => {
    // The time keys would only ever go back to the start of the scene in hand.
    if (nativePace) p.toast('at the native pace the demo goes to a scene\'s start only: P, N, the digits, the scene menu or the timeline');
    else p.seekTo(store.get().now.ms + seconds * 1000);
  };

  // The scene before or after the one the run is in, by the timeline, within the demo's scenes.
  p.sceneBy = (by) => {
    const { timeline, now } = store.get();
    const scene = sceneAt(timeline, now.ms);
    p.seekScene(Math.max(1, Math.min(timeline ? timeline.count : Infinity, (scene ? scene.index : 1) + by)));
  };

  // The run's last frame, paused there (playing on, it would end the run):
  // the refresh on screen just before the last scene's end, whatever the
  // seed (the one after it is the text screen); false before the timeline is
  // known.
  p.seekEnd = () => {
    const { timeline } = store.get();
    if (!timeline) return false;
    p.setPaused(true);
    p.seekTo(timeline.total_ms - 0.001);
    return true;
  };

  p.setPaused = (paused) => {
    const { run } = store.get();
    if (run !== 'playing' && run !== 'paused') return;
    if (!paused) store.set({ played: true });
    setNow({ paused });
    p.setRun(paused ? 'paused' : 'playing');
    send({ type: 'pause', paused });
  };

  p.togglePause = () => {
    const { run } = store.get();
    if (run === 'ended' || run === 'stopped') p.startRun([]);
    else p.setPaused(run === 'playing');
  };

  p.step = (refreshes) => {
    if (store.get().run === 'playing') p.setPaused(true);
    if (store.get().run === 'paused') askSeek({ type: 'step', refreshes });
  };

  p.setSpeed = (value, chosen) => {
    store.set({ speed: value, speedChosen: store.get().speedChosen || chosen });
    p.showSpeed(value);
    send({ type: 'speed', value });
  };

  // The picture on the run's canvas: {graphics, screen, palette, ms, refresh}.
  p.grab = () => new Promise((resolve) => {
    grabWaiters.push(resolve);
    send({ type: 'grab' });
  });

  function onTime(m) {
    const { seek, run } = store.get();
    const heard = told(seek, m.answers);
    // Told before the seek in flight was taken: the thumb stays where it was sent.
    if (!heard.answer) return;
    const now = { ms: m.ms, refresh: m.refresh, index: m.index, name: m.name, paused: m.paused };
    store.set({ seek: heard.state, now, refresh: m.refresh, ...(m.name ? { scene: m.name } : {}) });
    if (heard.send) {
      // The newest wish, kept while the last seek was in flight, goes now.
      showSeek(heard.send.ms);
      send(heard.send);
    }
    if (run === 'ended') {
      // A seek back from the end: the run goes on.
      p.hidePanel();
      store.set({ status: null });
    }
    // Told a few times a second: only a change of state is one for the page
    // (the same state again would keep the bar from hiding).
    const next = runAfterTime(run, m.paused);
    if (next !== run) p.setRun(next);
    p.drawTime();
  }

  function onMessage(m) {
    switch (m.type) {
    case 'time':
      setLoading(false);
      onTime(m);
      break;
    case 'scene': {
      setLoading(false);
      store.set({ scene: m.name });
      const { run, played } = store.get();
      const next = runAfterScene(run, p.reducedMotion, played);
      if (next !== run) p.setRun(next);
      break;
    }
    case 'message':  // the demo's own words about a picture: the run stops there
      store.set({ demoWords: m.text });
      break;
    case 'refused':  // a bad address option: nothing plays
      setLoading(false);
      p.showRefusal(m.text);
      break;
    case 'seek-refused':
      store.set({ seek: refused(store.get().seek) });
      p.toast(m.text);
      break;
    case 'frame':
      for (const resolve of grabWaiters.splice(0)) resolve(m);
      break;
    case 'end':
      setLoading(false);
      // A loop that reaches the end goes round again.
      if (m.status === 0 && p.loopAtEnd()) break;
      store.set({ status: m.status });
      if (m.status === 0) p.showEnd();
      else p.showStopped();
      break;
    case 'failed':
      setLoading(false);
      p.showFailure(m.text);
      break;
    }
  }

  // The timeline of this run: one made earlier in this visit or kept from
  // another, else the scene timing of a quick headless run with its seed,
  // pace and pictures, beside the run (check_worker.js), which is then kept.
  async function makeTimeline(options) {
    const seed = optionValue(options, 'seed');
    const pace = optionValue(options, 'pace') || 'period';
    const visitKey = `${seed} ${pace}`;
    const { pictures } = store.get();
    if (timelineMaker) timelineMaker.terminate();
    timelineMaker = null;
    const asked = {};
    timelineAsked = asked;
    const known = !pictures && timelines.get(visitKey);
    if (known) {
      useTimeline(known);
      return;
    }
    const kept = await keeper.find(seed, pace, pictures);
    // Another run has started meanwhile: the timeline is its to make.
    if (asked !== timelineAsked) return;
    if (kept) {
      const timeline = timelineFrom(kept);
      if (!pictures) timelines.set(visitKey, timeline);
      useTimeline(timeline);
      return;
    }
    const maker = new Worker('check_worker.js');
    timelineMaker = maker;
    maker.onmessage = ({ data }) => {
      maker.terminate();
      if (maker !== timelineMaker) return;
      timelineMaker = null;
      const made = data.type === 'timeline' ? timelineFrom(data.scenes) : null;
      if (!made) {
        noTimeline();
        return;
      }
      if (!pictures) timelines.set(visitKey, made);
      keeper.keep(seed, pace, pictures, data.scenes);
      useTimeline(made);
    };
    maker.postMessage({ task: 'timeline', pictures, seed, pace });
  }

  // Each run draws on a canvas of its own, handed to its worker: the samples
  // never pass through this thread.
  function freshCanvas() {
    const fresh = el.canvas.cloneNode(false);
    el.canvas.replaceWith(fresh);
    el.canvas = fresh;
    fresh.addEventListener('click', p.togglePause);
    p.layOut();
    return fresh.transferControlToOffscreen();
  }

  // A new run with the address options, or, with `start` ([] or [['t', moment]]),
  // with these in place of the address's `t` and `from`.
  p.startRun = (start = null) => {
    p.endRun();
    p.hidePanel();
    grabWaiters = [];
    const { runs, speed, speedChosen, played, pictures } = store.get();
    store.set({ demoWords: '', seek: idle, now: stillMoment, scene: null, status: null, refresh: null, runs: runs + 1 });
    p.setRun('loading');
    setLoading(true);
    if (!el.canvas.transferControlToOffscreen) {
      setLoading(false);
      p.showFailure('this browser cannot draw from a worker (no OffscreenCanvas)');
      return;
    }
    // The stretch to loop is the page's: the run starts at its start, unless the address says where.
    const stretch = addressStretch(p.address);
    if (stretch && stretch.error) {
      setLoading(false);
      p.showRefusal(stretch.error);
      return;
    }
    const address = withoutOptions(p.address, 'a', 'b', 'embed');
    const atStretch = stretch && !start && optionValue(address, 't') === undefined && optionValue(address, 'from') === undefined;
    const { options, seed } = runOptions(address, {
      start: atStretch ? [['t', (stretch.a / 1000).toFixed(3)]] : start, now: Date.now() / 1000,
      speed: speedChosen ? speed : null,
    });
    store.set({ runOptions: options, runSeed: seed });
    const screen = freshCanvas();
    const run = new Worker('worker.js');
    // What an ended run had already sent is not this run's.
    run.onmessage = (event) => run === worker && onMessage(event.data);
    run.onerror = (event) => run === worker && onMessage({ type: 'failed', text: event.message });
    worker = run;
    // With reduced motion the run starts paused on its first picture, until asked to play.
    const paused = p.reducedMotion && !played;
    run.postMessage({ options: commandLine(options), pictures, screen, paused }, [screen]);
    // A stretch from the address loops from the run's first picture on: the
    // timeline, made beside the run and late on a slow machine, only tells
    // whether it ends past the run.
    if (stretch) {
      send({ type: 'loop-start', ms: stretch.a });
      send({ type: 'loop-end', ms: stretch.b });
    }
    makeTimeline(options);
  };
}
