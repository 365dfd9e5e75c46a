// The keys of the bar's "more" menu: where each moves the focus among its items.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { menuMove } from '../../../src/apps/web/page/menu.js';

test('the arrows go round the items, Home and End to either end, other keys are not the menu\'s', () => {
  // [key, from the item at, among, to]; -1: the focus is on none of them yet
  const table = [
    ['ArrowDown', 0, 4, 1], ['ArrowDown', 3, 4, 0], ['ArrowDown', -1, 4, 0],
    ['ArrowUp', 2, 4, 1], ['ArrowUp', 0, 4, 3], ['ArrowUp', -1, 4, 3],
    ['Home', 2, 4, 0], ['End', 1, 4, 3], ['ArrowDown', 0, 1, 0],
    ['ArrowLeft', 1, 4, null], ['k', 1, 4, null], [' ', 1, 4, null], ['Enter', 1, 4, null],
    ['ArrowDown', -1, 0, null], ['End', -1, 0, null],
  ];
  for (const [key, from, count, to] of table) assert.equal(menuMove(key, from, count), to, `${key} from ${from} of ${count}`);
});
