// The run client's seeks, as a state machine of plain values (no timers, no
// worker): one seek (or step) is in flight at a time, and the newest wish waits
// for its answer; a wish made before the run's timeline is known waits for the
// timeline, which is worked out beside the run and can take some seconds on a
// slow machine.
//
// A seek carries a number; the run tells with each time the number of the
// newest seek it has taken (`answers`), so a time told before the seek in
// flight was taken is not its answer.
//
// The state: {flight, next, awaiting, sent}
//   flight    null, or the number of the seek sent and not yet answered
//   next      null, or the message to send once it is answered
//   awaiting  null, or the wish ({ms} or {scene}) waiting for the timeline
//   sent      the number of the last seek sent
// Each step returns the state it leads to and, in `send`, the message to send.

export const idle = Object.freeze({ flight: null, next: null, awaiting: null, sent: 0 });

// The name of the state (the root element's data-seek).
export function phase(state) {
  if (state.flight !== null) return state.next ? 'in flight, one waiting' : 'in flight';
  return state.awaiting ? 'waiting for the timeline' : 'idle';
}

export const isSeeking = (state) => state.flight !== null || state.awaiting !== null;

// Asks for `message` ({type: 'seek', ms} or {type: 'seek', scene} or {type:
// 'step', refreshes}): sent now, or kept as the next in place of an older one.
export function ask(state, message) {
  if (state.flight !== null) return { state: { ...state, next: message }, send: null };
  const number = state.sent + 1;
  return { state: { ...state, flight: number, sent: number }, send: { ...message, seek: number } };
}

// A wish that needs the timeline, kept in place of an older one.
export const awaitTimeline = (state, wish) => ({ ...state, awaiting: wish });

// The timeline came, or could not be made: the wish that waited for it (to be
// asked again now, or dropped), and the state without it.
export const timelineSettled = (state) => ({ state: { ...state, awaiting: null }, wish: state.awaiting });

// The run told its time, having taken the seeks up to `answers`. `answer`:
// whether this time is the answer to the seek in flight, or (no seek in
// flight) a time to show at all.
export function told(state, answers) {
  if (state.flight !== null && answers < state.flight) return { state, answer: false, send: null };
  const landed = { ...state, flight: null, next: null };
  if (!state.next) return { state: landed, answer: true, send: null };
  return { ...ask(landed, state.next), answer: true };
}

// The run refused the seek (at the native pace, a time within a scene): it is
// dropped with the one waiting behind it; a wish awaiting the timeline stays.
export const refused = (state) => ({ ...state, flight: null, next: null });
