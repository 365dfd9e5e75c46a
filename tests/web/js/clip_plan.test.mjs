// "Save as video" before anything runs: what it saves, how long a clip the
// memory holds, and the file's name.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  clipBudget, clipFileName, clipFrames, clipSizes, clipStretch, longestClipMs,
} from '../../../src/apps/web/page/clip_plan.js';

const timeline = {
  total_ms: 30000, count: 3,
  scenes: [
    { index: 1, name: 'show_title_card', start_ms: 0, length_ms: 6000 },
    { index: 2, name: 'run_sun_intro', start_ms: 6000, length_ms: 15000 },
    { index: 3, name: 'run_drifting_diamond', start_ms: 21000, length_ms: 9000 },
  ],
};

test('the marked stretch, else the scene on screen; at the native pace a scene only', () => {
  const marked = { a: 7000, b: 8500 };
  // [moment, marked, native pace, what is saved]
  const table = [
    [7500, null, false, { scene: 2, name: 'run_sun_intro', length_ms: 15000 }],
    [0, null, false, { scene: 1, name: 'show_title_card', length_ms: 6000 }],
    [29999, null, false, { scene: 3, name: 'run_drifting_diamond', length_ms: 9000 }],
    // The marks win wherever the moment on screen is.
    [25000, marked, false, { a: 7000, b: 8500, length_ms: 1500 }],
    [25000, marked, true, { scene: 3, name: 'run_drifting_diamond', length_ms: 9000 }],
  ];
  for (const [ms, marks, nativePace, wanted] of table) {
    assert.deepEqual(clipStretch(timeline, ms, marks, nativePace), wanted, `${ms} ${JSON.stringify(marks)}`);
  }
  assert.equal(clipStretch(null, 0, marked, false), null);
});

test('the longest clip the memory holds, at each size', () => {
  const [small, large] = clipSizes;
  // [device memory in GB (undefined: not told), size, longest in s]
  const table = [
    [0.25, large, 6.7], [0.25, small, 22.4], [8, large, 214.7], [undefined, large, 107.4],
    // 64 GB: still one buffer of at most 1 GiB.
    [64, large, 429.5],
  ];
  for (const [memory, size, seconds] of table) {
    assert.equal((longestClipMs(clipBudget(memory), size) / 1000).toFixed(1), seconds.toFixed(1), `${memory} GB, ${size.width}`);
  }
});

test('a clip is named by its scene, or by its ends to the millisecond, and its size', () => {
  const [small, large] = clipSizes;
  assert.equal(clipFileName({ scene: 4, name: 'run_diamond_stamps' }, small, 'webm'),
               'treize-04-run_diamond_stamps-640x480.webm');
  assert.equal(clipFileName({ a: 8000, b: 9512.3456 }, large, 'mp4'), 'treize-8.000s-9.512s-1600x1200.mp4');
});

test('the frames of a clip: one at each tick it lasts, never none', () => {
  assert.deepEqual([1512, 1500, 1, 0].map((ms) => clipFrames(ms)), [91, 90, 1, 1]);
});
