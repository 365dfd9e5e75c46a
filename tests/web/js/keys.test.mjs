// The key table: the window's keys on the page, and where the page leaves a
// key to the browser or the focused control.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { keyAction, speedAfter } from '../../../src/apps/web/page/keys.js';

const free = { field: false, button: false, help: false, panel: false };

test('each key of the window does what it does there', () => {
  const table = [
    [' ', 'togglePause'], ['k', 'togglePause'], ['K', 'togglePause'],
    ['ArrowLeft', 'seekBy', -5], ['ArrowRight', 'seekBy', 5], ['j', 'seekBy', -10], ['L', 'seekBy', 10],
    [',', 'step', -1], ['.', 'step', 1], ['Home', 'seekStart'], ['End', 'seekEnd'],
    ['p', 'sceneBy', -1], ['N', 'sceneBy', 1], ['1', 'scene', 1], ['9', 'scene', 9], ['0', 'scene', 10],
    ['<', 'speedBy', -1], ['>', 'speedBy', 1], ['f', 'fullscreen'], ['F', 'fullscreen'], ['F11', 'fullscreen'], ['?', 'help'],
  ];
  for (const [key, action, argument] of table) assert.deepEqual(keyAction(key, false, free), { action, argument }, key);
  for (const key of ['x', 'Enter', 'Escape', 'Tab', 'F12', 'ArrowUp'])
    assert.deepEqual(keyAction(key, false, free), { action: null }, key);
});

test('the browser\'s and the controls\' keys are left to them', () => {
  // [key, with a modifier, where, action]
  const table = [
    ['k', true, free, undefined],                        // Ctrl+K and the like: the browser's, not even the bar shows
    ['F11', false, { ...free, help: true }, 'fullscreen'],  // everywhere
    ['k', false, { ...free, help: true }, null],
    ['End', false, { ...free, field: true }, null],        // a menu's own End
    [' ', false, { ...free, button: true }, null],         // Space presses the button the keyboard reached
    ['Home', false, { ...free, field: true }, null],
    ['k', false, { ...free, button: true }, 'togglePause'],
    ['ArrowRight', false, { ...free, panel: true }, null],
    ['?', false, { ...free, panel: true }, 'help'],
    ['F', false, { ...free, panel: true }, 'fullscreen'],
  ];
  for (const [key, modifiers, on, action] of table) {
    const found = keyAction(key, modifiers, on);
    assert.equal(found === null ? undefined : found.action, action, `${key} ${JSON.stringify(on)}`);
  }
});

test('Shift+< and > move through the speed menu\'s steps, and stop at its ends', () => {
  const speeds = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
  // [speed, by, after]
  const table = [[1, 1, 1.25], [1, -1, 0.75], [4, 1, 4], [0.25, -1, 0.25], [1.1, 1, 1.25], [1.1, -1, 1], [10, -1, 4]];
  for (const [speed, by, after] of table) assert.equal(speedAfter(speeds, speed, by), after, `${speed} ${by}`);
});
