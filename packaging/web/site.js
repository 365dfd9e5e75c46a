// The site as a whole, beside the player: it makes the page work offline (the
// service worker) and checks that the host serves the site whole and right.
// What is wrong is said in one line at the top of the page, so a site that
// cannot play is never a blank page:
//  - a file of the site missing (it was not all unpacked or not all uploaded);
//  - a file from another build (the archive unpacked over other files);
//  - treize-web.wasm served with another type than application/wasm.
// site-files.json, written by the build, lists every file with its size.
'use strict';

(() => {
  const state = document.documentElement.dataset;
  const help = 'unpack the whole site archive into an empty folder of the host';

  function sayProblem(text) {
    let line = document.getElementById('site-problem');
    if (!line) {
      line = document.createElement('p');
      line.id = 'site-problem';
      line.setAttribute('role', 'alert');
      Object.assign(line.style, {
        position: 'fixed', top: '0', left: '0', right: '0', margin: '0', padding: '0.5em 1em',
        background: '#600', color: '#fff', font: '16px/1.4 sans-serif', zIndex: '2147483647',
      });
      document.body.prepend(line);
    }
    line.textContent = text;
    state.siteProblem = text;
  }

  async function head(name) {
    try {
      return await fetch(name, { method: 'HEAD', cache: 'no-cache' });
    } catch {
      return null;  // no network and no cached copy: nothing to judge
    }
  }

  // The size a response says it has, when it says it of the file itself.
  function sentSize(response) {
    if (response.headers.get('Content-Encoding')) return null;
    const length = response.headers.get('Content-Length');
    return length === null ? null : Number(length);
  }

  async function checkSite() {
    const listing = await fetch('site-files.json', { cache: 'no-cache' }).catch(() => null);
    if (!listing) return;
    if (!listing.ok) {
      sayProblem(`site-files.json is missing beside this page (${listing.status}): ${help}`);
      return;
    }
    let site;
    try {
      site = await listing.json();
    } catch {
      sayProblem(`site-files.json is not the site's list of files: ${help}`);
      return;
    }
    for (const name of ['page.js', 'worker.js', 'treize-web.js', 'treize-web.wasm']) {
      const response = await head(name);
      if (!response || response.status === 405 || response.status === 501) continue;  // no HEAD here
      if (!response.ok) {
        sayProblem(`${name} is missing beside this page (${response.status} ${response.statusText}): ${help}`);
        return;
      }
      const size = sentSize(response);
      if (size !== null && name in site.files && size !== site.files[name]) {
        sayProblem(`${name} is not the one of this build of the site (treize ${site.version}): ${help}, ` +
                   'not over other files');
        return;
      }
      const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
      if (name.endsWith('.wasm') && type !== 'application/wasm') {
        sayProblem(`the host serves treize-web.wasm as ${type ? `"${type}"` : 'no type'}; ` +
                   'it must serve .wasm files as application/wasm');
        return;
      }
    }
  }

  async function workOffline() {
    if (!('serviceWorker' in navigator)) return;  // not https or localhost: online only
    try {
      await navigator.serviceWorker.register('service-worker.js');
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve,
                                                                                 { once: true }));
      state.offline = 'ready';
    } catch (error) {
      console.warn(`treize: the site will not play offline: ${error}`);
    }
  }

  checkSite();
  workOffline();
})();
