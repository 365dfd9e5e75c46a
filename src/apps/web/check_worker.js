// The reader, the scene timing and a scene's GIF, off the page's thread: the
// work is in the module run/check.js. A classic worker, as worker.js is, for
// the WebAssembly's script and omggif's, which are classic scripts loaded
// with importScripts. Nothing here is global: those scripts share the
// worker's global names.
'use strict';

{
  const loading = import('./run/check.js');
  self.onmessage = ({ data }) => loading.then((check) => check.onMessage(data, (name) => importScripts(name)));
}
