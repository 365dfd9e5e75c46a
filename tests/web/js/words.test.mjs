// The page's words: its one time formatter, scene names, saved files' names and
// its lines about the visitor's pictures.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { checkVerdict, clock, frameFileName, gifFileName, isPictureName, refreshClock, sceneLabel, stopReason } from
  '../../../src/apps/web/page/words.js';

test('clock writes m:ss, or m:ss.d with decimals, from 0:00', () => {
  // [ms, decimals, words]
  const table = [
    [0, 0, '0:00'], [999, 0, '0:00'], [1000, 0, '0:01'], [59999, 0, '0:59'], [60000, 0, '1:00'],
    [145500, 0, '2:25'], [3600000, 0, '60:00'], [-5000, 0, '0:00'],
    [83200, 1, '1:23.2'], [5000, 3, '0:05.000'], [59999, 1, '0:60.0'], [61050, 2, '1:01.05'],
  ];
  for (const [ms, decimals, words] of table) assert.equal(clock(ms, decimals), words, `${ms} ms, ${decimals} decimals`);
});

test('a refresh is named by its start rounded up to the millisecond and its number, as the native programs name it', () => {
  // 8349 begins at 1:59.1245...: rounded up to 1:59.125, which still lies in it,
  // so the time typed back means the same refresh.
  const table = [[0, '0:00.000 · r0'], [1, '0:00.015 · r1'], [8349, '1:59.125 · r8349'], [4205, '0:59.998 · r4205'],
                 [42052, '10:00.004 · r42052']];
  for (const [refresh, words] of table) assert.equal(refreshClock(refresh), words, `refresh ${refresh}`);
});

test('a scene routine reads without its verb and underscores', () => {
  assert.equal(sceneLabel('show_title_card'), 'title card');
  assert.equal(sceneLabel('run_heart_and_arrow_stamps'), 'heart and arrow stamps');
  assert.equal(sceneLabel('fountain_run'), 'fountain run');
});

test('saved files are named by scene, refresh and size', () => {
  const scene = { index: 9, name: 'run_five_diamonds' };
  assert.equal(frameFileName(scene, 4312, 1, 1), 'treize-09-run_five_diamonds-4312.png');
  assert.equal(frameFileName(scene, 4312, 5, 6), 'treize-09-run_five_diamonds-4312-1600x1200.png');
  assert.equal(frameFileName(null, 0, 1, 1), 'treize-00-run-0.png');
  assert.equal(gifFileName(4, 'run_diamond_stamps'), 'treize-04-run_diamond_stamps.gif');
});

test('the check list says what is wrong with each picture', () => {
  const table = [
    [{ name: 'texte.pcx', status: 'ok', found: 'texte.pcx', warnings: [] }, 'ok'],
    [{ name: 'texte.pcx', status: 'ok', found: 'TEXTE.PCX', warnings: [] }, 'found as TEXTE.PCX: ok'],
    [{ name: 'kib.pcx', status: 'ok', found: '', warnings: ['a', 'b'] }, 'ok; warning: a; b'],
    [{ name: 'nous.pcx', status: 'missing', found: '', warnings: [] }, 'missing'],
    [{ name: 'kib.pcx', status: 'refused', found: 'KIB.PCX', reason: '4 bits', warnings: [] }, 'found as KIB.PCX: refused: 4 bits'],
  ];
  for (const [picture, verdict] of table) assert.equal(checkVerdict(picture), verdict);
});

test('a stop names the picture the check found wrong, else reads the demo\'s words', () => {
  const missing = { name: 'texte.pcx', status: 'missing' };
  const refused = { name: 'kib.pcx', status: 'refused', found: 'KIB.PCX', reason: 'not an 8-bit picture' };
  const ok = { name: 'intro.pcx', status: 'ok' };
  const table = [
    [[ok, missing], '', 'The demo stopped: texte.pcx is missing from your pictures.'],
    [[ok, refused, missing], '', 'The demo stopped on KIB.PCX: not an 8-bit picture.'],
    [null, "Le fichier n'a pas pu être ouvert !", 'The demo stopped: a picture is missing or cannot be opened.'],
    [[ok], "Erreur: le fichier n'est pas une image 8 bits !", 'The demo stopped: a picture is not an 8-bit picture.'],
  ];
  for (const [checked, words, line] of table) assert.equal(stopReason(checked, words), line);
});

test('a picture is found under any ASCII case of its name, and under no other name', () => {
  const names = ['texte.pcx', 'kib.pcx'];
  for (const name of ['texte.pcx', 'TEXTE.PCX', 'Kib.Pcx']) assert.ok(isPictureName(names, name), name);
  for (const name of ['texte.pcx.txt', 'TEXTE', 'ｔexte.pcx', 'other.pcx']) assert.ok(!isPictureName(names, name), name);
});
