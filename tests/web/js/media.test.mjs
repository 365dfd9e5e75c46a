// The tab's title: the scene and the time while the demo plays, the page's own
// title otherwise.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { tabTitle } from '../../../src/apps/web/page/media.js';

test('the tab says the scene and the time while it plays', () => {
  const scene = { index: 8, name: 'run_paced_wandering_diamond' };
  // [run, scene, ms, title]
  const table = [
    ['playing', scene, 61500, '8 paced wandering diamond · 1:01 — treize'],
    ['paused', scene, 61500, 'treize, the page'], ['ended', scene, 0, 'treize, the page'],
    ['playing', null, 0, 'treize, the page'],
  ];
  for (const [run, s, ms, title] of table) assert.equal(tabTitle('treize, the page', run, s, ms), title, run);
});
