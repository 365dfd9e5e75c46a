// Loops: the stretch an address asks for, refused in one line when it cannot
// be, and the stretch each kind of loop plays.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { addressStretch, loopStretch, markWords } from '../../../src/apps/web/page/loop.js';
import { parseOptions } from '../../../src/apps/web/page/options.js';

test('?a and ?b: a stretch in seconds, or one line that says what is wrong', () => {
  const long = 'x'.repeat(100000);
  // [address, run length in ms, what it gives]
  const table = [
    ['?seed=1', 145500, null],
    ['?a=30&b=32.5', 145500, { a: 30000, b: 32500 }],
    ['?a=30&b=32.5', Infinity, { a: 30000, b: 32500 }],
    ['?a=32&b=30', 145500, { error: "?b '30' is not after ?a '32'" }],
    ['?a=30&b=30', 145500, { error: "?b '30' is not after ?a '30'" }],
    ['?a=30&b=900', 145500, { error: "?b '900' is past the end of the run, which ends at 2:25.5" }],
    ['?a=30', 145500, { error: '?a needs ?b: a stretch has two ends' }],
    ['?b=30', 145500, { error: '?b needs ?a: a stretch has two ends' }],
    ['?a=x&b=3', 145500, { error: "?a takes seconds (83.2), not 'x'" }],
    ['?a=-1&b=3', 145500, { error: "?a takes seconds (83.2), not '-1'" }],
    ['?a=1&a=2&b=3', 145500, { error: '?a is given more than once' }],
    // A long bad value: a bounded excerpt of it.
    [`?a=${long}&b=1`, 145500, { error: `?a takes seconds (83.2), not '${'x'.repeat(40)}…'` }],
  ];
  for (const [address, total, wanted] of table) {
    assert.deepEqual(addressStretch(parseOptions(address), total), wanted, address.slice(0, 40));
  }
});

test('each kind of loop plays its stretch: the demo, the scene in progress, A to B once marked', () => {
  const timeline = {
    total_ms: 22000, count: 3,
    scenes: [{ index: 1, start_ms: 0, length_ms: 6000 }, { index: 2, start_ms: 6000, length_ms: 16000 }],
  };
  const none = { a: null, b: null };
  // [kind, at ms, marks, stretch]
  const table = [
    ['off', 100, none, null], ['demo', 100, none, { a: 0, b: 22000 }], ['scene', 100, none, { a: 0, b: 6000 }],
    ['scene', 7000, none, { a: 6000, b: 22000 }], ['ab', 100, none, null], ['ab', 100, { a: 1000, b: null }, null],
    ['ab', 100, { a: 3000, b: 2000 }, null], ['ab', 100, { a: 1000, b: 2000 }, { a: 1000, b: 2000 }],
  ];
  for (const [kind, ms, marks, stretch] of table) assert.deepEqual(loopStretch(kind, timeline, ms, marks), stretch, kind);
  assert.equal(loopStretch('demo', null, 0, none), null, 'no timeline, no loop');
});

test('a mark of A or B says its moment, and why there is no stretch where B is not after A', () => {
  // [end marked, the marks, what the page says]
  const table = [
    ['a', { a: 31000, b: null }, 'A at 0:31.000'],
    // Two ends within a second differ.
    ['b', { a: 31200, b: 31900 }, 'B at 0:31.900'],
    ['b', { a: 31000, b: 26050 }, 'B at 0:26.050, not after A at 0:31.000: no stretch to loop; mark B after A'],
    ['b', { a: 31000, b: 31000 }, 'B at 0:31.000, not after A at 0:31.000: no stretch to loop; mark B after A'],
    ['a', { a: 40000, b: 33500 }, 'A at 0:40.000, not before B at 0:33.500: no stretch to loop; mark B after A'],
  ];
  for (const [end, marks, wanted] of table) assert.equal(markWords(end, marks), wanted, JSON.stringify(marks));
});
