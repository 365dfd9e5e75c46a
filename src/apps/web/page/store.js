// The page's one store: every state of the player as a named value, changed
// only through set(), and what follows from each state (the look of the page,
// the run state after the run tells its time or its scene), as plain functions.
//
//   run      'loading'  a run is starting        'playing', 'paused'
//            'ended'    the demo ended (status 0) 'stopped'  a picture stopped it
//            'refused'  a bad address option      'failed'   it cannot run here
//            'checking' the visitor's pictures are being checked
//            'check'    the check's list (or its failure) is shown
//   bar      'shown' or 'hidden'
//   seek     the run client's seeks (seek.js)
//   gif      null, 'making' or 'saved'; gifPercent: how much of it is made
//   clip     the same, of a clip saved as video (clip.js)
//   now      what the run last told: {ms, refresh, index, name, paused}
//   timeline null until the run's timing is known (timeline.js)
//   played   whether the visitor has played once (reduced motion starts paused
//            until then)
//   runs, scene, refresh, status: the run's count and what it last said
//   demoWords the demo's own message, when a picture stopped it
//   pictures  the visitor's own pictures (File objects), or null for the built-in set
//   checked   what the check said of them
//   runOptions, runSeed: the options the run was given, and its seed when the page chose it
//   speed, speedChosen: the speed, and whether the visitor chose it (it then outlives its run)
import { idle, isSeeking, phase } from './seek.js';

export const stillMoment = Object.freeze({ ms: 0, refresh: 0, index: 0, name: '', paused: false });

export const initialState = Object.freeze({
  run: 'loading', bar: 'hidden', seek: idle, gif: null, gifPercent: 0, clip: null, now: stillMoment, timeline: null,
  played: false,
  runs: 0, scene: null, refresh: null, status: null, speed: 1, speedChosen: false,
  demoWords: '', pictures: null, checked: null, runOptions: [], runSeed: null, previewRefresh: null,
});

export function createStore(initial = initialState) {
  let state = initial;
  const listeners = [];
  return {
    get: () => state,
    // Changes the fields of `patch`; each listener hears the new state and the one before.
    set(patch) {
      const before = state;
      state = { ...state, ...patch };
      for (const listener of listeners) listener(state, before);
    },
    subscribe: (listener) => listeners.push(listener),
  };
}

// How the page looks in a run state: `paused` (the play button offers play),
// `noRun` (nothing for the bar to act on: the panel says what to do), `dimmed`
// (the last picture stays, dimmed, under a panel), `barStays` (the bar does not
// hide; paused, it hides once the pointer has left the picture, bar.js).
export const lookOf = (run) => ({
  paused: run !== 'playing',
  noRun: ['refused', 'failed', 'checking', 'check'].includes(run),
  dimmed: ['ended', 'stopped', 'checking', 'check'].includes(run),
  barStays: run !== 'playing' && run !== 'paused',
});

// The run state once the run tells its time, a few times a second: only a run
// that plays, or has just started or ended, follows what it tells (a seek back
// from the end goes on in the same run).
export const runAfterTime = (run, paused) =>
  ['loading', 'playing', 'paused', 'ended'].includes(run) ? (paused ? 'paused' : 'playing') : run;

// The run state once its first scene begins: it plays, or with reduced motion
// it waits paused on its first picture until the visitor plays.
export const runAfterScene = (run, reducedMotion, played) =>
  run === 'loading' ? (reducedMotion && !played ? 'paused' : 'playing') : run;

// What the page's tests read of the state, as the root element's data-*
// attributes (`seek`: the seek machine's state by name; `totalMs`: the
// timeline's length; `preview`: the refresh the timeline's preview shows):
// absent values are left out.
export function dataOf(state) {
  const data = {
    run: state.run, bar: state.bar, seeking: isSeeking(state.seek) ? '1' : '0', seek: phase(state.seek),
    runs: String(state.runs),
    scene: state.scene, refresh: state.refresh === null ? null : String(state.refresh),
    status: state.status === null ? null : String(state.status), gif: state.gif, clip: state.clip,
    totalMs: state.timeline ? String(state.timeline.total_ms) : null,
    preview: state.previewRefresh === null ? null : String(state.previewRefresh),
  };
  return Object.fromEntries(Object.entries(data).filter(([, value]) => value !== null));
}

// Keeps `element.dataset` equal to dataOf(store's state), writing only what
// changed (a write of the same value is a mutation all the same).
export function mirrorData(store, dataset) {
  let written = {};
  const write = (state) => {
    const data = dataOf(state);
    for (const key of Object.keys(written)) if (!(key in data)) delete dataset[key];
    for (const [key, value] of Object.entries(data)) if (written[key] !== value) dataset[key] = value;
    written = data;
  };
  write(store.get());
  store.subscribe(write);
}
