// The run client's seeks as sequences of steps: one in flight, the newest wish
// waiting behind it or for the timeline, stale times left unanswered.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ask, awaitTimeline, idle, isSeeking, phase, refused, timelineSettled, told } from
  '../../../src/apps/web/page/seek.js';

const seekTo = (ms) => ({ type: 'seek', ms });
const stepBy = (refreshes) => ({ type: 'step', refreshes });

test('one seek in flight; the newest wish waits for its answer and goes with the next number', () => {
  let s = idle;
  let r = ask(s, seekTo(5000));
  assert.deepEqual(r.send, { type: 'seek', ms: 5000, seek: 1 });
  s = r.state;
  assert.equal(phase(s), 'in flight');
  for (const wish of [seekTo(6000), { type: 'seek', scene: 7 }, stepBy(1)]) {
    r = ask(s, wish);
    assert.equal(r.send, null, 'nothing more is sent while a seek is in flight');
    s = r.state;
  }
  assert.equal(phase(s), 'in flight, one waiting');
  // A time told before seek 1 was taken is no answer.
  r = told(s, 0);
  assert.deepEqual([r.answer, r.send, r.state], [false, null, s]);
  // Its answer sends the newest wish only.
  r = told(s, 1);
  assert.equal(r.answer, true);
  assert.deepEqual(r.send, { type: 'step', refreshes: 1, seek: 2 });
  s = r.state;
  assert.equal(phase(s), 'in flight');
  r = told(s, 2);
  assert.deepEqual([r.answer, r.send, phase(r.state), isSeeking(r.state)], [true, null, 'idle', false]);
});

test('with no seek in flight every time is shown', () => {
  assert.deepEqual(told(idle, 0), { state: idle, answer: true, send: null });
  const answered = told(ask(idle, seekTo(1)).state, 1).state;
  assert.equal(told(answered, 1).answer, true);
});

test('a wish before the timeline waits for it beside a seek in flight, and a newer one replaces it', () => {
  let s = ask(idle, stepBy(1)).state;
  s = awaitTimeline(s, { ms: 5000 });
  s = awaitTimeline(s, { scene: 3 });
  assert.ok(isSeeking(s));
  s = told(s, 1).state;
  assert.equal(phase(s), 'waiting for the timeline');
  assert.ok(isSeeking(s), 'the seek still to come keeps the page seeking');
  const settled = timelineSettled(s);
  assert.deepEqual(settled.wish, { scene: 3 });
  assert.deepEqual([phase(settled.state), isSeeking(settled.state)], ['idle', false]);
  assert.equal(timelineSettled(settled.state).wish, null);
});

test('a refused seek is dropped with the wish behind it; the one awaiting the timeline stays', () => {
  let s = ask(idle, seekTo(1000)).state;
  s = ask(s, seekTo(2000)).state;
  s = awaitTimeline(s, { ms: 3000 });
  s = refused(s);
  assert.equal(phase(s), 'waiting for the timeline');
  // The next seek sent has a number of its own, so that no time of the refused one answers it.
  const r = ask(timelineSettled(s).state, seekTo(4000));
  assert.equal(r.send.seek, 2);
  assert.equal(told(r.state, 1).answer, false);
});
