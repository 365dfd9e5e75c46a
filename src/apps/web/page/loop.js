// Loops: the whole demo, the scene in progress, or a stretch from A to B, by
// the loop menu, the keys A and B and the address (`a` and `b`, in seconds).
// The run loops a stretch itself (the player's loop: a sample past B goes back
// to A); the page only restarts a loop that reaches the run's end.
import { sceneAt } from './timeline.js';
import { clock } from './words.js';

// A value of ?a or ?b as the command line would say it, bounded: the part of a
// bad value that a line can hold.
const excerpt = (value) => (value.length > 40 ? `${value.slice(0, 40)}…` : value);

// The stretch the address asks to loop: {a, b} in ms, null when it asks none,
// or {error} in one line. `totalMs`: the run's length, once known.
export function addressStretch(options, totalMs = Infinity) {
  const given = Object.fromEntries(options.filter(([key]) => key === 'a' || key === 'b'));
  if (given.a === undefined && given.b === undefined) return null;
  for (const key of ['a', 'b']) {
    if (options.filter(([k]) => k === key).length > 1) return { error: `?${key} is given more than once` };
    if (given[key] === undefined) return { error: `?${key === 'a' ? 'b' : 'a'} needs ?${key}: a stretch has two ends` };
    if (!/^\d+(\.\d+)?$/.test(given[key])) return { error: `?${key} takes seconds (83.2), not '${excerpt(given[key])}'` };
  }
  const a = Number(given.a) * 1000;
  const b = Number(given.b) * 1000;
  if (b <= a) return { error: `?b '${excerpt(given.b)}' is not after ?a '${excerpt(given.a)}'` };
  if (b > totalMs) return { error: `?b '${excerpt(given.b)}' is past the end of the run, which ends at ${clock(totalMs, 1)}` };
  return { a, b };
}

// The stretch a loop of `kind` plays at the moment `ms`: {a, b} in ms, or null.
export function loopStretch(kind, timeline, ms, marks) {
  if (!timeline) return null;
  if (kind === 'demo') return { a: 0, b: timeline.total_ms };
  if (kind === 'scene') {
    const scene = sceneAt(timeline, ms);
    return { a: scene.start_ms, b: scene.start_ms + scene.length_ms };
  }
  if (kind === 'ab' && marks.a !== null && marks.b !== null && marks.b > marks.a) return { a: marks.a, b: marks.b };
  return null;
}

// What the page says when the visitor marks `end` ('a' or 'b') of a stretch,
// the marks {a, b} in ms (null: not marked) as they are now: the moment, and
// where the other end leaves no stretch to loop, why. To the millisecond, as
// the video's choices tell the stretch: two ends within a second differ.
export function markWords(end, marks) {
  const said = `${end.toUpperCase()} at ${clock(marks[end], 3)}`;
  if (marks.a === null || marks.b === null || marks.b > marks.a) return said;
  return end === 'b' ? `${said}, not after A at ${clock(marks.a, 3)}: no stretch to loop; mark B after A`
    : `${said}, not before B at ${clock(marks.b, 3)}: no stretch to loop; mark B after A`;
}

export function installLoop(p) {
  const { store, el } = p;
  const marks = { a: null, b: null };
  let stretch = null;

  const send = (s) => {
    p.sendCommand({ type: 'loop-start', ms: s ? s.a : 0 });
    p.sendCommand({ type: 'loop-end', ms: s ? s.b : 0 });
  };

  // Sets the loop of the menu's kind at the moment on show; outside the
  // stretch, the run goes to its start.
  p.setLoop = (kind) => {
    el.loopMenu.value = kind;
    const { timeline, now } = store.get();
    stretch = loopStretch(kind, timeline, now.ms, marks);
    send(stretch);
    if (stretch && (now.ms < stretch.a || now.ms > stretch.b)) p.seekTo(stretch.a);
    if (kind === 'ab' && !stretch) p.toast('mark the stretch first: A at its start, B at its end');
  };

  // The stretch marked from A to B, {a, b} in ms, or null.
  p.markedStretch = () => (marks.a !== null && marks.b !== null && marks.b > marks.a ? { ...marks } : null);

  p.markLoop = (end) => {
    marks[end] = store.get().now.ms;
    p.toast(markWords(end, marks));
    if (marks.a !== null && marks.b !== null && marks.b > marks.a) p.setLoop('ab');
  };

  // The run reached its end inside a loop (the whole demo, or a stretch to the
  // end): it goes back to the loop's start. False: no loop.
  p.loopAtEnd = () => {
    if (!stretch) return false;
    p.seekTo(stretch.a);
    return true;
  };

  // A new run hears the loop again; the address's stretch once the timeline is known.
  p.loopForRun = () => {
    const { timeline } = store.get();
    const asked = addressStretch(p.address, timeline ? timeline.total_ms : Infinity);
    if (asked && asked.error) return asked.error;
    if (asked && timeline) {
      marks.a = asked.a;
      marks.b = asked.b;
      if (el.loopMenu.value !== 'ab') p.setLoop('ab');
    } else if (stretch) {
      send(stretch);
    }
    return null;
  };

  el.loopMenu.addEventListener('change', () => p.setLoop(el.loopMenu.value));
}
