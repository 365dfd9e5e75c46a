// One run of the demo, off the page's thread: page.js starts a worker per run,
// hands it the canvas (an OffscreenCanvas) and ends the run by terminating the
// worker, as a process would be ended. The run's work is in the module
// run/run.js; this worker stays a classic one because the WebAssembly's script
// (treize-web.js, from Emscripten) is a classic script that reads its settings
// from the global Module and is loaded with importScripts, which a module
// worker does not have. The messages that come before the module has loaded
// wait for it, in order. Nothing here is global: the WebAssembly's script
// shares the worker's global names.
'use strict';

{
  const loading = import('./run/run.js');
  self.onmessage = ({ data }) => loading.then((run) => run.onMessage(data, () => importScripts('treize-web.js')));
}
