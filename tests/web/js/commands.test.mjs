// The run's side of the player's commands: the back end's codes, the seek
// number the run tells back, and sleeps that a command cuts short.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { commandOf, createCommandQueue } from '../../../src/apps/web/run/commands.js';

test('each message of the page is the back end\'s command', () => {
  const table = [
    [{ type: 'pause', paused: true }, { code: 1, value: 1, seek: 0 }],
    [{ type: 'pause', paused: false }, { code: 1, value: 0, seek: 0 }],
    [{ type: 'step', refreshes: -1, seek: 3 }, { code: 2, value: -1, seek: 3 }],
    [{ type: 'speed', value: 0.25 }, { code: 3, value: 0.25, seek: 0 }],
    [{ type: 'seek', ms: 61000.5, seek: 4 }, { code: 4, value: 61000.5, seek: 4 }],
    [{ type: 'seek', scene: 7, seek: 5 }, { code: 5, value: 7, seek: 5 }],
    [{ type: 'seek', ms: 'x', seek: 6 }, { code: 4, value: 0, seek: 6 }],
    [{ type: 'loop-start', ms: 30000 }, { code: 6, value: 30000, seek: 0 }],
    [{ type: 'loop-end', ms: 35000.5 }, { code: 7, value: 35000.5, seek: 0 }],
    [{ type: 'grab' }, null],
  ];
  for (const [message, command] of table) assert.deepEqual(commandOf(message), command, JSON.stringify(message));
});

test('the run answers the newest seek it has taken, not one still queued', () => {
  const queue = createCommandQueue();
  queue.push(commandOf({ type: 'seek', ms: 1, seek: 1 }));
  queue.push(commandOf({ type: 'speed', value: 2 }));
  queue.push(commandOf({ type: 'step', refreshes: 1, seek: 2 }));
  assert.equal(queue.answers, 0);
  assert.equal(queue.take().code, 4);
  assert.equal(queue.answers, 1);
  assert.equal(queue.take().code, 3);
  assert.equal(queue.answers, 1, 'a command that is no seek answers none');
  assert.equal(queue.take().code, 2);
  assert.equal(queue.answers, 2);
  assert.equal(queue.take(), null);
});

test('a sleep ends at its time, or at once when a command comes', async () => {
  const queue = createCommandQueue();
  assert.equal(await queue.sleep(1), false);
  const waiting = queue.sleep(-1);
  queue.push(commandOf({ type: 'pause', paused: true }));
  assert.equal(await waiting, true);
  assert.equal(await queue.sleep(10000), true, 'a command already queued cuts it short before it starts');
});
