// The player's commands on the run's side: queued as the page sends them, taken
// by the web back end (src/platform/web/web_page.cpp) between samples, and the
// back end's sleeps, which a command cuts short.

// The commands' codes, as the back end's PageCommand numbers them.
const codes = { pause: 1, step: 2, speed: 3, seekMs: 4, seekScene: 5, loopStart: 6, loopEnd: 7 };

// The page's message as a command for the back end: {code, value, seek} (seek:
// the number of a seek or step, which the run tells back once taken), or null
// for a message that is no command.
export function commandOf(message) {
  const command = (code, value) => ({ code, value: Number(value) || 0, seek: message.seek || 0 });
  switch (message.type) {
  case 'pause': return command(codes.pause, message.paused ? 1 : 0);
  case 'step': return command(codes.step, message.refreshes);
  case 'speed': return command(codes.speed, message.value);
  case 'seek': return message.scene !== undefined ? command(codes.seekScene, message.scene) : command(codes.seekMs, message.ms);
  case 'loop-start': return command(codes.loopStart, message.ms);
  case 'loop-end': return command(codes.loopEnd, message.ms);
  default: return null;
  }
}

// The browser's refreshes. The back end's sleeps end at one of them (see
// sleep below), so the sample it then shows is drawn in that refresh's own
// task: waking the run and drawing its picture cost the browser one task a
// refresh, not two. `now` is true from such a sleep's end to the next sleep.
export const refreshes = {
  now: false,
  interval: 1000 / 60,  // ms between the last two, as measured
  last: 0,
  // Calls `then` at the next refresh.
  next(then) {
    return globalThis.requestAnimationFrame((at) => {
      if (refreshes.last) refreshes.interval = Math.min(50, Math.max(4, at - refreshes.last));
      refreshes.last = at;
      then();
    });
  },
};

export function createCommandQueue() {
  const commands = [];
  let wake = null;
  let answers = 0;  // the number of the newest seek taken

  return {
    push(command) {
      commands.push(command);
      if (wake) wake(true);
    },
    // The oldest command, or null.
    take() {
      const command = commands.shift() || null;
      if (command && command.seek) answers = command.seek;
      return command;
    },
    get answers() { return answers; },
    // A sleep of the back end: a promise of true when a command cuts it short,
    // of false when its time comes. That time comes at the first refresh of
    // the browser that is less than half a refresh before it, so that the
    // sample then shown is the one for that refresh; a long sleep waits on a
    // timer until two refreshes before it, so that a still picture costs the
    // browser nothing. ms < 0: until a command comes.
    sleep(ms) {
      refreshes.now = false;
      if (commands.length) return Promise.resolve(true);
      return new Promise((resolve) => {
        let timer = 0;
        let frame = 0;
        const end = (woken) => {
          clearTimeout(timer);
          if (frame) globalThis.cancelAnimationFrame(frame);
          wake = null;
          resolve(woken);
        };
        wake = end;
        if (ms < 0) return;
        if (!globalThis.requestAnimationFrame) {
          timer = setTimeout(() => end(false), ms);
          return;
        }
        const due = performance.now() + ms;
        const atRefresh = () => {
          frame = 0;
          if (performance.now() + refreshes.interval / 2 >= due) {
            refreshes.now = true;
            end(false);
          } else {
            frame = refreshes.next(atRefresh);
          }
        };
        const early = ms - 2 * refreshes.interval;
        if (early > 0) timer = setTimeout(() => { timer = 0; frame = refreshes.next(atRefresh); }, early);
        else frame = refreshes.next(atRefresh);
      });
    },
  };
}
