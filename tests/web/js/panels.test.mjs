// "play from the start" after a refused address: the seed and the speed kept,
// unless the refusal is about them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fromTheStart } from '../../../src/apps/web/page/panels.js';
import { parseOptions } from '../../../src/apps/web/page/options.js';

test('"play from the start" keeps the seed and the speed, not what was refused', () => {
  // [address, the refusal's line, the address of the start]
  const table = [
    ['?seed=5&t=9:00&speed=2', "?t '9:00' is past the end of the run", 'seed=5&speed=2'],
    ['?seed=abc&speed=2', "?seed takes a whole number that fits in 64 bits, not 'abc'", 'speed=2'],
    ['?seed=5&speed=0', "?speed takes a number from 0.01 to 1000, not '0'", 'seed=5'],
    ['?seed=1&seed=2', '?seed is given more than once', ''],
    ['?colour=red&seed=3', "the page has no option 'colour'", 'seed=3'],
    ['?a=32&b=30&seed=4', "?b '30' is not after ?a '32'", 'seed=4'],
  ];
  for (const [address, line, start] of table) assert.equal(fromTheStart(parseOptions(address), line), start, address);
});
