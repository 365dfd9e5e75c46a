// The store and what follows from its states: the page's look, the run state
// after what the run tells, and the data-* attributes the page's tests read.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ask, awaitTimeline, idle } from '../../../src/apps/web/page/seek.js';
import { createStore, dataOf, initialState, lookOf, mirrorData, runAfterScene, runAfterTime } from
  '../../../src/apps/web/page/store.js';

const runs = ['loading', 'playing', 'paused', 'ended', 'stopped', 'refused', 'failed', 'checking', 'check'];

test('a listener hears each change with the state before it', () => {
  const store = createStore();
  const heard = [];
  store.subscribe((state, before) => heard.push([before.run, state.run, state.bar]));
  store.set({ run: 'playing' });
  store.set({ bar: 'shown' });
  assert.deepEqual(heard, [['loading', 'playing', 'hidden'], ['playing', 'playing', 'shown']]);
  assert.equal(store.get().runs, 0, 'what is not set stays');
});

test('what each run state looks like', () => {
  // [run, paused, noRun, dimmed, barStays]
  const table = [
    ['loading', true, false, false, true], ['playing', false, false, false, false],
    ['paused', true, false, false, false], ['ended', true, false, true, true], ['stopped', true, false, true, true],
    ['refused', true, true, false, true], ['failed', true, true, false, true], ['checking', true, true, true, true],
    ['check', true, true, true, true],
  ];
  for (const [run, paused, noRun, dimmed, barStays] of table)
    assert.deepEqual(lookOf(run), { paused, noRun, dimmed, barStays }, run);
});

test('the time a run tells moves a running, starting or ended run only; its first scene starts it', () => {
  const following = ['loading', 'playing', 'paused', 'ended'];
  for (const run of runs) {
    assert.equal(runAfterTime(run, true), following.includes(run) ? 'paused' : run, `${run}, told paused`);
    assert.equal(runAfterTime(run, false), following.includes(run) ? 'playing' : run, `${run}, told playing`);
  }
  // [run, reduced motion, played before, after]
  const table = [
    ['loading', false, false, 'playing'], ['loading', true, false, 'paused'], ['loading', true, true, 'playing'],
    ['paused', false, false, 'paused'], ['ended', false, false, 'ended'],
  ];
  for (const [run, reduced, played, after] of table) assert.equal(runAfterScene(run, reduced, played), after);
});

test('the data-* attributes say the state, leaving out what is unknown', () => {
  assert.deepEqual(dataOf(initialState), { run: 'loading', bar: 'hidden', seeking: '0', seek: 'idle', runs: '0' });
  const state = {
    ...initialState, run: 'paused', runs: 2, scene: 'run_fountain', refresh: 0, status: 0, gif: 'making',
    seek: ask(idle, { type: 'step', refreshes: 1 }).state,
  };
  assert.deepEqual(dataOf(state), {
    run: 'paused', bar: 'hidden', seeking: '1', seek: 'in flight', runs: '2', scene: 'run_fountain', refresh: '0',
    status: '0', gif: 'making',
  });
  const waiting = dataOf({ ...initialState, seek: awaitTimeline(idle, { ms: 1 }) });
  assert.deepEqual([waiting.seeking, waiting.seek], ['1', 'waiting for the timeline']);
});

test('the mirror writes only what changed and removes what went', () => {
  const writes = [];
  const dataset = new Proxy({}, {
    set: (target, key, value) => { writes.push(`${key}=${value}`); target[key] = value; return true; },
    deleteProperty: (target, key) => { writes.push(`-${key}`); delete target[key]; return true; },
  });
  const store = createStore();
  mirrorData(store, dataset);
  assert.deepEqual(writes.splice(0), ['run=loading', 'bar=hidden', 'seeking=0', 'seek=idle', 'runs=0']);
  store.set({ run: 'loading', runs: 1, scene: 'show_title_card' });
  assert.deepEqual(writes.splice(0), ['runs=1', 'scene=show_title_card']);
  store.set({ scene: null, run: 'playing' });
  assert.deepEqual(writes.splice(0), ['-scene', 'run=playing']);
  assert.deepEqual({ ...dataset }, { run: 'playing', bar: 'hidden', seeking: '0', seek: 'idle', runs: '1' });
});
