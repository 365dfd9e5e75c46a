// The run's timeline from the scene timing the WebAssembly hands on, and where
// a moment falls in it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fit, barPlace } from '../../../src/apps/web/page/layout.js';
import { sceneAt, sceneNumbered, timelineFrom, withinRun } from '../../../src/apps/web/page/timeline.js';

const entries = [
  { index: 1, name: 'show_title_card', begin_ns: 10e6, end_ns: 6000e6 },
  { index: 2, name: 'run_sun_intro', begin_ns: 6000e6, end_ns: 21000e6, description: 'suns', pictures: [], transition: false },
  { index: 3, name: 'run_drifting_diamond', begin_ns: 21020e6, end_ns: 22000e6 },
  { index: 4, name: 'run_diamond_stamps', begin_ns: 0, end_ns: 0 },
];

test('the scenes a run reaches, in ms; the count is every scene of the demo', () => {
  const timeline = timelineFrom(entries);
  assert.equal(timeline.count, 4);
  assert.equal(timeline.total_ms, 22000);
  assert.deepEqual(timeline.scenes.map((s) => [s.index, s.start_ms, s.length_ms]), [[1, 10, 5990], [2, 6000, 15000], [3, 21020, 980]]);
  assert.equal(timelineFrom([{ index: 1, name: 'show_title_card', begin_ns: 0, end_ns: 0 }]), null);
});

test('a moment falls in the last scene started by then, the first before any', () => {
  const timeline = timelineFrom(entries);
  const table = [[-1, 1], [0, 1], [5999.9, 1], [6000, 2], [21019, 2], [21020, 3], [1e9, 3]];
  for (const [ms, index] of table) assert.equal(sceneAt(timeline, ms).index, index, `${ms} ms`);
  assert.equal(sceneAt(null, 0), null);
  assert.equal(sceneNumbered(timeline, 4), null, 'an unreached scene has no place');
  assert.deepEqual([withinRun(timeline, -5), withinRun(timeline, 30000), withinRun(timeline, 100)], [0, 21999, 100]);
});

test('the picture takes the largest 4:3 area of whole device pixels; the bar goes over its foot or below it', () => {
  const table = [[1600, 1200, 1600, 1200], [1000, 600, 800, 600], [390, 844, 390, 292], [1281, 800, 1066, 800]];
  for (const [w, h, fw, fh] of table) assert.deepEqual(fit(w, h), { w: fw, h: fh }, `${w} x ${h}`);
  // [page H, picture H, bar height, the controls kept below, place]: below
  // only where the page has the room (a phone held upright) or by choice.
  const places = [[844, 292, 150, false, 'below'], [600, 600, 90, false, 'over'], [1200, 1200, 90, false, 'over'],
                  [800, 800, 90, false, 'over'], [768, 768, 90, true, 'below'], [690, 600, 90, false, 'below']];
  for (const [H, h, barH, keepBelow, place] of places)
    assert.equal(barPlace(H, h, barH, keepBelow), place, `${H} ${h} ${barH} ${keepBelow}`);
});
