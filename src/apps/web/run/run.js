// One run of the demo in its worker (worker.js loads this module): the first
// message starts it; the others are the player's commands and the page's asks.
//
//   to the run:   {options, pictures, screen, paused} once, then
//                 {type: 'pause', paused}, {type: 'step', refreshes, seek},
//                 {type: 'speed', value}, {type: 'seek', ms, seek} or
//                 {type: 'seek', scene, seek}, {type: 'grab'},
//                 {type: 'loop-start', ms} then {type: 'loop-end', ms} (a
//                 loop between the two; an end of 0: none)
//   from the run: {type: 'time', ms, refresh, index, name, paused, answers} (at
//                 once after a seek, a step or a pause; a few times a second
//                 while it plays; `answers`: the number of the newest seek or
//                 step the run has taken), {type: 'scene'}, {type:
//                 'seek-refused', text}, {type: 'frame'} (the picture on the
//                 canvas, for a screenshot), {type: 'message'}, {type:
//                 'refused'}, {type: 'end', status}, {type: 'failed'}
import { commandOf, createCommandQueue, refreshes } from './commands.js';
import { painter } from './painter.js';
import { mountPictures, picturesToMount } from './pictures.js';

const timeInterval = 250;  // ms between the time's messages during play

const commands = createCommandQueue();
let shown = { ms: 0, refresh: 0 };
let lastTold = -Infinity;
let screenPainter = null;

function onCommand(message) {
  if (message.type === 'grab') {
    if (!screenPainter) return;
    const picture = screenPainter.picture();
    postMessage({ type: 'frame', ...picture, ...shown }, [picture.screen.buffer, picture.palette.buffer]);
    return;
  }
  const command = commandOf(message);
  if (command) commands.push(command);
}

// `load` loads the WebAssembly's script (a classic script, into the worker).
export async function onMessage(data, load) {
  if (data.type) {
    onCommand(data);
    return;
  }
  const { options, pictures, screen, paused } = data;
  screenPainter = painter(screen, refreshes);
  screenPainter.draw(null, null);
  const mount = await picturesToMount(pictures);
  self.Module = {
    arguments: options,
    preRun: [mountPictures(mount)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({ type: 'failed', text: String(what) }),
    // What the web back end (src/platform/web/web_page.cpp) hands on and takes.
    page: {
      startPaused: !!paused,
      take: commands.take,
      sleep: commands.sleep,
      show: screenPainter.draw,
      time: (ms, refresh, index, name, isPaused, now) => {
        shown = { ms, refresh };
        const at = performance.now();
        if (!now && at - lastTold < timeInterval) return;
        lastTold = at;
        postMessage({ type: 'time', ms, refresh, index, name, paused: isPaused, answers: commands.answers });
      },
      scene: (index, name) => postMessage({ type: 'scene', index, name }),
      message: (text) => postMessage({ type: 'message', text }),
      refused: (text) => postMessage({ type: 'refused', text }),
      seekRefused: (text) => postMessage({ type: 'seek-refused', text }),
      end: (status) => {
        // A whole run ends on the text screen; the page keeps the last picture.
        if (status === 0) screenPainter.drawLastPicture();
        postMessage({ type: 'end', status });
      },
    },
  };
  load();
}
