// The address options: read as the address writes them, and written back into
// a run's options and the address of a moment.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { addressSpeed, commandLine, isNativePace, momentAddress, optionValue, parseOptions, runOptions } from
  '../../../src/apps/web/page/options.js';

test('the address is read in order, a "+" kept and a bad escape left as written', () => {
  const table = [
    ['', []],
    ['?seed=1&t=fountain+2.5', [['seed', '1'], ['t', 'fountain+2.5']]],
    ['?t=1%3A23.2&from=', [['t', '1:23.2'], ['from', '']]],
    ['?embed&&seed=1&seed=2', [['embed', ''], ['seed', '1'], ['seed', '2']]],
    ['?from=%E0%A4%A&x=a=b', [['from', '%E0%A4%A'], ['x', 'a=b']]],
  ];
  for (const [search, options] of table) assert.deepEqual(parseOptions(search), options, search);
});

test('one lookup: the first value given, or the fallback', () => {
  const options = parseOptions('?seed=1&seed=2&pace=native');
  assert.equal(optionValue(options, 'seed'), '1');
  assert.equal(optionValue(options, 'speed'), undefined);
  assert.equal(optionValue(options, 'speed', '1'), '1');
  assert.ok(isNativePace(options));
  assert.ok(!isNativePace(parseOptions('?pace=period')));
});

test('the address\'s speed is taken by the menu only within its range', () => {
  const table = [['?speed=2', 2], ['?speed=0.01', 0.01], ['?speed=1000', 1000], ['?speed=0', null], ['?speed=1e-9', null],
                 ['?speed=abc', null], ['', null]];
  for (const [search, speed] of table) assert.equal(addressSpeed(parseOptions(search)), speed, search);
});

test('a run\'s options: a seed named when none is given, a start in place of t and from, a chosen speed', () => {
  const address = parseOptions('?t=30&speed=2&pace=native');
  assert.deepEqual(runOptions(address, { now: 1234.9 }),
                   { options: [...address, ['seed', '1234']], seed: '1234' });
  assert.deepEqual(runOptions(parseOptions('?seed=7&from=3'), { start: [], now: 1 }).options, [['seed', '7']]);
  assert.equal(runOptions(parseOptions('?seed=7'), { now: 1 }).seed, null);
  assert.deepEqual(runOptions(address, { start: [['t', 'fountain']], now: 5, speed: 0.5 }).options,
                   [['pace', 'native'], ['t', 'fountain'], ['seed', '5'], ['speed', '0.5']]);
  assert.deepEqual(commandLine([['seed', '5'], ['t', 'fountain+2']]), ['seed=5', 't=fountain+2']);
});

test('the address of a moment names its refresh, keeps the options and the seed, and stays readable', () => {
  const table = [
    ['?from=3&speed=2', '42', 8349, 'http://h/a/?speed=2&seed=42&t=r8349'],
    ['?seed=1&t=fountain+2', null, 86, 'http://h/a/?seed=1&t=r86'],
    ['?seed=1&pace=native', '42', 86, 'http://h/a/?seed=1&pace=native&t=r86'],  // the run's own seed wins
    ['?t=1:01&x=a b', null, 0, 'http://h/a/?x=a%20b&t=r0'],
  ];
  for (const [search, seed, refresh, address] of table)
    assert.equal(momentAddress(`http://h/a/${search}#x`, parseOptions(search), seed, refresh).replace(/#x$/, ''), address, search);
  assert.equal(momentAddress('http://h/', parseOptions('?t=fountain+2'), null, 0), 'http://h/?t=r0');
});
