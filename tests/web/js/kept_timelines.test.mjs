// The runs' scene timings kept across visits: the key, the text kept in the
// browser's storage, what of it is believed, and the pictures' digest.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  findKept, keepsOptions, mostKept, optionsKey, picturesDigest, readKept, timelineKey, wholeTiming, withRun,
} from '../../../src/apps/web/page/kept_timelines.js';
import { timelineFrom } from '../../../src/apps/web/page/timeline.js';

// Three scenes as the check worker hands them on, with more than the timeline needs.
const made = [
  { index: 1, name: 'show_title_card', begin_ns: 10e6, end_ns: 6000e6, description: 'title', pictures: ['texte.pcx'] },
  { index: 2, name: 'run_sun_intro', begin_ns: 6000e6, end_ns: 21000e6, description: 'suns', transition: false },
  { index: 3, name: 'run_drifting_diamond', begin_ns: 21020e6, end_ns: 22000e6, transition: true },
];
const key = `seed 1; pace period; site 0123456789abcdef; pictures sha256 ${'ab'.repeat(32)}`;
const scene = (index, begin_ns, end_ns, name = `scene_${index}`) => ({ index, name, begin_ns, end_ns });

test('a whole run\'s timing is kept under its key and gives the same timeline back', () => {
  const text = withRun(null, key, made);
  const found = findKept(text, key);
  assert.deepEqual(found, made.map(({ index, name, begin_ns, end_ns }) => ({ index, name, begin_ns, end_ns })));
  assert.deepEqual(timelineFrom(found), timelineFrom(made));
  assert.equal(findKept(text, key.replace('seed 1;', 'seed 2;')), null, 'another key');
  assert.ok(text.length < 1024, `${text.length} characters a run`);
});

test('a timing no whole run makes is never kept, nor believed when read', () => {
  // [what, entries]
  const table = [
    ['no scene', []],
    ['not a list', { 1: made[0] }],
    ['a scene missing', [made[0], made[2]]],
    ['numbered from 0', [scene(0, 0, 5), scene(1, 5, 9)]],
    ['the same number twice', [scene(1, 0, 5), scene(1, 5, 9)]],
    ['a scene without a name', [scene(1, 0, 5, '')]],
    ['a name that is not text', [scene(1, 0, 5, 7)]],
    ['a name longer than any routine\'s', [scene(1, 0, 5, 'x'.repeat(101))]],
    ['a scene beginning before the one before it ends', [scene(1, 0, 5), scene(2, 4, 9)]],
    ['starts not increasing', [scene(1, 10, 20), scene(2, 5, 30)]],
    ['a scene ending as it begins', [scene(1, 0, 5), scene(2, 5, 5)]],
    ['the end before the last start', [scene(1, 0, 5), scene(2, 9, 7)]],
    ['a run a picture stopped (its last scenes not reached)', [scene(1, 0, 5), scene(2, 0, 0)]],
    ['not a number', [scene(1, 0, NaN)]],
    ['not finite', [scene(1, 0, Infinity)]],
    ['a number as text', [scene(1, 0, '5')]],
    ['not whole nanoseconds', [scene(1, 0, 5.5)]],
    ['beyond exact integers', [scene(1, 0, 2 ** 53)]],
    ['before the run', [scene(1, -5, 5)]],
    ['not a scene', [null]],
    ['more scenes than any demo', Array.from({ length: 101 }, (_, i) => scene(i + 1, i, i + 1))],
  ];
  for (const [what, entries] of table) {
    assert.equal(wholeTiming(entries), null, what);
    assert.equal(withRun(null, key, entries), null, `${what}: kept`);
    // Written by another hand, as the storage may hold it.
    assert.deepEqual(readKept(JSON.stringify({ layout: 1, runs: [{ key, scenes: entries }] })), [], `${what}: read`);
  }
});

test('a damaged or foreign text is passed over, and the next run kept in place of it', () => {
  const good = JSON.parse(withRun(null, key, made)).runs[0];
  const other = { ...good, key: 'another' };
  // [what, text, the keys believed]
  const table = [
    ['nothing kept', null, []],
    ['empty', '', []],
    ['cut short', withRun(null, key, made).slice(0, -9), []],
    ['not an object', '[1, 2]', []],
    ['null', 'null', []],
    ['another layout', JSON.stringify({ layout: 2, runs: [good] }), []],
    ['no layout', JSON.stringify({ runs: [good] }), []],
    ['runs not a list', JSON.stringify({ layout: 1, runs: { 0: good } }), []],
    ['far too long to be ours', JSON.stringify({ layout: 1, runs: [good], more: 'x'.repeat(70000) }), []],
    ['a run without a key', JSON.stringify({ layout: 1, runs: [{ scenes: good.scenes }, other] }), ['another']],
    ['a key that is not text', JSON.stringify({ layout: 1, runs: [{ ...good, key: 5 }, other] }), ['another']],
    ['a run of bad times beside a good one',
     JSON.stringify({ layout: 1, runs: [{ key, scenes: [scene(1, 9, 3)] }, other] }), ['another']],
    ['a run that is not an object', JSON.stringify({ layout: 1, runs: [null, 'x', other] }), ['another']],
  ];
  for (const [what, text, believed] of table) {
    assert.deepEqual(readKept(text).map((run) => run.key), believed, what);
    assert.equal(findKept(text, key), null, `${what}: found`);
    const rewritten = withRun(text, key, made);
    assert.deepEqual(readKept(rewritten).map((run) => run.key), [key, ...believed], `${what}: rewritten`);
    assert.equal(JSON.parse(rewritten).layout, 1, `${what}: rewritten in this layout`);
  }
});

test('the latest run first, one a key, the oldest beyond the sixteenth dropped', () => {
  let text = null;
  for (let n = 0; n < 20; ++n) text = withRun(text, `run ${n}`, made);
  const keys = (t) => readKept(t).map((run) => run.key);
  assert.equal(mostKept, 16);
  assert.deepEqual(keys(text), Array.from({ length: 16 }, (_, i) => `run ${19 - i}`));
  const again = withRun(text, 'run 10', made.slice(0, 2));
  assert.deepEqual(keys(again).slice(0, 3), ['run 10', 'run 19', 'run 18']);
  assert.deepEqual(new Set(keys(again)).size, 16, 'a key kept again is not kept twice');
  assert.equal(findKept(again, 'run 10').length, 2, 'the newer timing of the key');
  // A text of more runs than this page keeps, from elsewhere: the first sixteen count.
  const twenty = Array.from({ length: 20 }, (_, n) => ({ key: `k${n}`, scenes: made }));
  const long = JSON.stringify({ layout: 1, runs: twenty });
  assert.deepEqual(readKept(long).map((run) => run.key), Array.from({ length: 16 }, (_, n) => `k${n}`));
});

test('the key: the build, the seed, the pace and the pictures; none at the native pace or with a part unknown', () => {
  const parts = { build: '0123456789abcdef', seed: '7', pace: 'period', pictures: 'cd'.repeat(32) };
  assert.equal(timelineKey(parts), `seed 7; pace period; site 0123456789abcdef; pictures sha256 ${'cd'.repeat(32)}`);
  // [what, parts changed, a key]
  const table = [
    ['another build', { build: 'fedcba9876543210' }, true],
    ['another seed', { seed: '8' }, true],
    ['other pictures', { pictures: 'ef'.repeat(32) }, true],
    ['the native pace', { pace: 'native' }, false],
    ['a pace the run refuses', { pace: 'fast' }, false],
    ['no build (no list of the site\'s files)', { build: null }, false],
    ['no digest of the pictures', { pictures: null }, false],
    ['no seed', { seed: undefined }, false],
  ];
  for (const [what, changes, keyed] of table) {
    const other = timelineKey({ ...parts, ...changes });
    if (keyed) assert.ok(other && other !== timelineKey(parts), what);
    else assert.equal(other, null, what);
  }
});

test('whether a run of the same seed and pace is kept at all, before its site and pictures are known', () => {
  const text = withRun(withRun(null, timelineKey({ build: 'b', seed: '1', pace: 'period', pictures: 'p' }), made),
                       timelineKey({ build: 'b', seed: '25', pace: 'period', pictures: 'q' }), made);
  // [seed, pace, kept]
  const table = [['1', 'period', true], ['25', 'period', true], ['2', 'period', false], ['10', 'period', false],
                 ['', 'period', false], ['1', 'native', false]];
  for (const [seed, pace, kept] of table) {
    const options = optionsKey(seed, pace);
    assert.equal(Boolean(options) && keepsOptions(text, options), kept, `seed ${seed}, ${pace}`);
  }
  assert.equal(keepsOptions(text.replace('"end_ns":22000000000', '"end_ns":1'), optionsKey('25', 'period')), false,
               'a run not believed');
});

test('the pictures\' digest changes with a byte, a name, the order or a picture more', async () => {
  const bytes = (...values) => new Blob([new Uint8Array(values)]);
  const set = [{ name: 'texte.pcx', data: bytes(10, 5, 1, 8) }, { name: 'intro.pcx', data: bytes(10, 5, 1, 8, 0) }];
  const digest = (pictures) => picturesDigest(pictures, crypto.subtle);
  const first = await digest(set);
  assert.match(first, /^[0-9a-f]{64}$/);
  const same = [{ ...set[0] }, { ...set[1], data: bytes(10, 5, 1, 8, 0) }];
  assert.equal(await digest(same), first, 'the same bytes again');
  // [what, pictures]
  const table = [
    ['a byte changed', [set[0], { ...set[1], data: bytes(10, 5, 1, 8, 1) }]],
    ['a name in capitals', [{ ...set[0], name: 'TEXTE.PCX' }, set[1]]],
    ['the order', [set[1], set[0]]],
    ['a byte moved from one picture to the next',
     [{ ...set[0], data: bytes(10, 5, 1, 8, 10) }, { ...set[1], data: bytes(5, 1, 8, 0) }]],
    // Bytes and names run together would make the same text of these two.
    ['a byte moved from a picture into the next one\'s name', [{ ...set[0], data: bytes(10, 5, 1) },
                                                          { ...set[1], name: '\x08intro.pcx' }]],
    ['a picture more', [...set, { name: 'kib.pcx', data: bytes() }]],
    ['a picture less', [set[0]]],
  ];
  for (const [what, pictures] of table) assert.notEqual(await digest(pictures), first, what);
});
