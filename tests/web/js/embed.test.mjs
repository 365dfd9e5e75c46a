// The embedded player's address and the <iframe> that carries it: the run's
// options and seed kept, a moment left out, the markup escaped.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { embedCode, isEmbedded, playerAddress } from '../../../src/apps/web/page/embed.js';
import { parseOptions } from '../../../src/apps/web/page/options.js';

test('the embedded player\'s address keeps the run and its stretch, not the moment', () => {
  const href = 'https://example.org/treize/?seed=4&t=30';
  // [address, the page's seed, embedded, address made]
  const table = [
    ['?seed=4&t=30', null, true, 'https://example.org/treize/?seed=4&embed=1'],
    ['?a=30&b=32&speed=2', '1700000000', true, 'https://example.org/treize/?a=30&b=32&speed=2&seed=1700000000&embed=1'],
    ['?seed=4&embed=1&from=3', null, false, 'https://example.org/treize/?seed=4'],
  ];
  for (const [address, seed, embedded, made] of table)
    assert.equal(playerAddress(href, parseOptions(address), seed, embedded), made, address);
  assert.deepEqual([isEmbedded(parseOptions('?embed=1')), isEmbedded(parseOptions('?embed=0')), isEmbedded([])],
                   [true, false, false]);
});

test('the embed code is one <iframe> whose address cannot leave its attribute', () => {
  const code = embedCode('https://example.org/?seed=1&embed=1&x="><script>');
  assert.match(code, /^<iframe src="https:\/\/example\.org\/\?seed=1&amp;embed=1&amp;x=&quot;>&lt;script>" /);
  assert.equal((code.match(/<iframe/g) || []).length, 1);
  assert.ok(code.endsWith('></iframe>') && code.includes('allowfullscreen'));
});
