// The page around the demo: a player. Each run is a worker (worker.js) that
// draws on the page's canvas itself; this thread sizes the canvas, shows the
// player bar (play/pause, a timeline of the eleven scenes, time, scene, speed,
// screenshots, pictures, a link to the moment, help), reads the keys, pauses
// the run while the page is hidden, and checks the visitor's own pictures with
// the reader itself (check_worker.js) before they play.
//
// Everything a visitor or an address brings (file names, option values, the
// run's messages) is shown as text only (textContent), never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
let canvas = $('screen');
const bar = $('bar');
const titleLine = $('title');
const timelineBox = $('timeline');
const panel = $('panel');
const chooser = $('files');
const playButton = $('play');
const sceneMenu = $('scene');
const speedMenu = $('speed');
const help = $('help');
const state = document.documentElement.dataset;

const pictureNames = [
  'texte.pcx', 'intro.pcx', 'soleil.pcx', 'great.pcx', 'brelunde.pcx',
  'tarvo.pcx', 'kib.pcx', 'groupes.pcx', 'nous.pcx', 'text1.pcx',
];
const speeds = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
const barDelay = 2500;  // ms without input before the bar hides during play
const loadingDelay = 300;

// The address options, passed on as they are: the run checks them by the
// command line's rules and refuses a bad one in its words.
// A "+" stays a "+" (fountain+2.5 is a moment), unlike in a form's fields.
function queryOptions(search) {
  const decode = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return text;
    }
  };
  return search.replace(/^\?/, '').split('&').filter(Boolean).map((part) => {
    const equals = part.indexOf('=');
    return equals < 0 ? [decode(part), ''] : [decode(part.slice(0, equals)), decode(part.slice(equals + 1))];
  });
}
const addressOptions = queryOptions(location.search);
const addressValue = (key) => (addressOptions.find(([k]) => k === key) || [])[1];
// At the native pace virtual time follows the host's clock: a seek goes to a
// scene's start only.
const nativePace = addressValue('pace') === 'native';
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;

let worker = null;
let pictures = null;       // the visitor's own pictures (File objects), or null for the built-in set
let checked = null;        // what the check said about `pictures`
let timeline = null;       // {total_ms, scenes: [{index, name, start_ms, length_ms}]}
const timelines = new Map(); // the timelines already made, by seed, pace and pictures
let timelineMaker = null;  // the worker timing the scenes of this run
let now = { ms: 0, refresh: 0, index: 0, name: '', paused: false };
let speed = 1;
let speedChosen = false;
let demoWords = '';        // the demo's own message, when a picture stopped it
let pausedByHiding = false;
let seekInFlight = false;
let pendingSeek = null;
let grabWaiters = [];
let loadingTimer = 0;
let seekSentAt = 0;
let runSeed = null;        // the seed the page chose for this run, when the address gave none
let runOptions = [];       // the address options of this run, as the worker got them
let gifMaker = null;       // the worker making a scene's GIF

// ---------------------------------------------------------------- words

const sceneLabel = (name) => name.replace(/^(run|show)_/, '').replaceAll('_', ' ');

function clock(ms, decimals = 0) {
  const total = Math.max(0, ms) / 1000;
  const minutes = Math.floor(total / 60);
  const seconds = total - minutes * 60;
  const shown = decimals ? seconds.toFixed(decimals) : String(Math.floor(seconds));
  return `${minutes}:${shown.padStart(decimals ? 3 + decimals : 2, '0')}`;
}

// ---------------------------------------------------------------- state

function setRun(name) {
  state.run = name;
  document.body.classList.toggle('stopped', !['playing', 'paused', 'loading'].includes(name));
  // With no run there is nothing for the bar to act on: the panel says what to do.
  document.body.classList.toggle('no-run', ['refused', 'failed', 'checking', 'check'].includes(name));
  const paused = name !== 'playing';
  playButton.textContent = paused ? '▶' : '❚❚';
  playButton.setAttribute('aria-label', paused ? 'play' : 'pause');
  playButton.title = paused ? 'play (Space or K)' : 'pause (Space or K)';
  $('big-play').hidden = !(name === 'paused' && reducedMotion && !state.played);
  if (name !== 'playing') showBar();
  else scheduleBarHide();
}

function setLoading(on) {
  clearTimeout(loadingTimer);
  if (on) loadingTimer = setTimeout(() => { $('loading').hidden = false; }, loadingDelay);
  else if (!$('loading').hidden) $('loading').hidden = true;
}

// ---------------------------------------------------------------- layout

// The largest 4:3 area of whole device pixels within width x height (device pixels).
function fit(width, height) {
  let w = width;
  let h = Math.floor(width * 3 / 4);
  if (h > height) {
    h = height;
    w = Math.floor(height * 4 / 3);
  }
  return { w, h };
}

function place(element, left, top, width) {
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
  if (width !== undefined) element.style.width = `${width}px`;
}

// The picture takes the largest 4:3 area it can. The bar and the title line go
// below and above it where the page has the room, beside it where the page is
// wide enough, and over it (hiding during play) only where neither fits: a page
// of about 4:3.
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const W = innerWidth;
  const H = innerHeight;
  const full = fit(Math.floor(W * ratio), Math.floor(H * ratio));
  const picW = full.w / ratio;
  const picH = full.h / ratio;
  const sideWidth = Math.min(W - picW, 420);
  let mode;
  bar.style.width = `${picW}px`;
  titleLine.style.width = `${picW}px`;
  const barH = bar.offsetHeight;
  const titleH = titleLine.offsetHeight;
  if (H - picH >= barH) mode = 'below';
  else if (sideWidth >= 200) mode = 'beside';
  else mode = 'over';
  state.layout = mode;
  // The bar's look in its place changes its height: measured again in it.
  bar.className = mode;
  const placedBarH = bar.offsetHeight;
  let left = Math.floor((Math.floor(W * ratio) - full.w) / 2) / ratio;
  let top = Math.floor((Math.floor(H * ratio) - full.h) / 2) / ratio;
  if (mode === 'below') {
    const withTitle = H - picH >= barH + titleH;
    const group = picH + barH + (withTitle ? titleH : 0);
    top = Math.floor(((H - group) / 2 + (withTitle ? titleH : 0)) * ratio) / ratio;
    place(bar, left, top + picH, picW);
    place(titleLine, left, withTitle ? top - titleH : 0, picW);
    titleLine.classList.toggle('over', !withTitle);
  } else if (mode === 'beside') {
    left = Math.floor((W - picW - sideWidth) / 2 * ratio) / ratio;
    bar.style.width = `${sideWidth}px`;
    titleLine.style.width = `${sideWidth}px`;
    const column = bar.offsetHeight + titleLine.offsetHeight;
    const columnTop = Math.max(0, (H - column) / 2);
    place(titleLine, left + picW, columnTop, sideWidth);
    place(bar, left + picW, columnTop + titleLine.offsetHeight, sideWidth);
    titleLine.classList.remove('over');
  } else {
    place(bar, left, top + picH - placedBarH, picW);
    place(titleLine, left, top, picW);
    titleLine.classList.add('over');
  }
  canvas.style.width = `${picW}px`;
  canvas.style.height = `${picH}px`;
  canvas.style.left = `${left}px`;
  canvas.style.top = `${top}px`;
  panel.style.setProperty('--picture-top', `${top}px`);
  panel.style.setProperty('--picture-height', `${picH}px`);
}

// ---------------------------------------------------------------- the bar

let barTimer = 0;
let pointerOnBar = false;

function showBar() {
  if (state.bar !== 'shown') {
    state.bar = 'shown';
    document.body.classList.add('bar-shown');
    drawTime();
  }
  scheduleBarHide();
}

function scheduleBarHide() {
  clearTimeout(barTimer);
  barTimer = setTimeout(hideBarIfIdle, barDelay);
}

function hideBarIfIdle() {
  const busy = state.run !== 'playing' || pointerOnBar || bar.contains(document.activeElement) ||
               help.open || !panel.hidden || timelineDrag;
  if (busy) return;
  state.bar = 'hidden';
  document.body.classList.remove('bar-shown');
}

bar.addEventListener('pointerenter', () => { pointerOnBar = true; });
bar.addEventListener('pointerleave', () => { pointerOnBar = false; scheduleBarHide(); });
bar.addEventListener('focusin', showBar);
bar.addEventListener('focusout', scheduleBarHide);

function buildTimeline() {
  const marks = $('marks');
  marks.textContent = '';
  sceneMenu.textContent = '';
  for (const scene of timeline.scenes) {
    const label = `${scene.index} ${sceneLabel(scene.name)}`;
    const mark = document.createElement('button');
    mark.type = 'button';
    mark.className = 'mark';
    mark.style.left = `${100 * scene.start_ms / timeline.total_ms}%`;
    mark.dataset.name = `${label} · ${clock(scene.start_ms)}`;
    mark.setAttribute('aria-label', `scene ${scene.index}, ${sceneLabel(scene.name)}, at ${clock(scene.start_ms)}`);
    mark.addEventListener('click', (event) => {
      event.stopPropagation();
      seekTo(scene.start_ms);
    });
    mark.addEventListener('pointerdown', (event) => event.stopPropagation());
    marks.append(mark);
    const option = document.createElement('option');
    option.value = String(scene.index);
    option.textContent = label;
    sceneMenu.append(option);
  }
  timelineBox.setAttribute('aria-valuemax', String(Math.round(timeline.total_ms / 1000)));
  fillEndScenes();
  drawTime();
}

function sceneAt(ms) {
  if (!timeline) return null;
  let found = timeline.scenes[0];
  for (const scene of timeline.scenes) if (scene.start_ms <= ms) found = scene;
  return found;
}

function drawTime() {
  if (state.bar !== 'shown' && panel.hidden) return;  // nothing to see: no work
  const total = timeline ? timeline.total_ms : 0;
  const shownMs = timelineDrag ? dragMs : now.ms;
  $('time').textContent = `${clock(shownMs)} / ${clock(total)}`;
  const fraction = total ? Math.min(1, shownMs / total) : 0;
  $('played').style.transform = `scaleX(${fraction})`;
  $('thumb').style.left = `${100 * fraction}%`;
  const scene = sceneAt(shownMs);
  timelineBox.setAttribute('aria-valuenow', String(Math.round(shownMs / 1000)));
  timelineBox.setAttribute('aria-valuetext',
    `${clock(shownMs)} of ${clock(total)}${scene ? `, scene ${scene.index}, ${sceneLabel(scene.name)}` : ''}`);
  if (scene && sceneMenu.value !== String(scene.index) && document.activeElement !== sceneMenu)
    sceneMenu.value = String(scene.index);
}

// ---------------------------------------------------------------- the run

// The commands sent to this run, counted as its worker counts those it has
// taken, so that a time told before a seek was taken is not its answer.
let commandsSent = 0;
let seekAnswer = 0;

function send(message) {
  if (!worker) return;
  worker.postMessage(message);
  if (message.type !== 'grab') ++commandsSent;
}

// Sends the run to `ms` of its virtual time (or, at the native pace, to the
// start of the scene there). A run that a picture stopped cannot go on: a new
// run starts at that moment. An ended run goes back into itself.
function seekTo(ms) {
  if (!worker) return;
  if (!timeline) {
    seekWhenTimed({ ms: Math.max(0, ms) });
    return;
  }
  const target = Math.max(0, Math.min(ms, timeline.total_ms - 1));
  if (state.run === 'stopped') {
    startRun([['t', (target / 1000).toFixed(3)]]);
    return;
  }
  if (nativePace) {
    seekScene(sceneAt(target).index);
    return;
  }
  askSeek({ type: 'seek', ms: target }, target);
}

// A seek asked for before the run's timeline is known waits for it: the
// timeline is worked out beside the run (makeTimeline), which can take some
// seconds on a slow machine. A newer wish replaces the one waiting.
let seekAwaitingTimeline = null;  // {ms} or {scene}

function seekWhenTimed(wish) {
  seekAwaitingTimeline = wish;
  if (wish.ms !== undefined) {
    now.ms = wish.ms;
    drawTime();
  }
  state.seeking = '1';
  showBar();
}

function useTimeline(known) {
  timeline = known;
  buildTimeline();
  const wish = seekAwaitingTimeline;
  seekAwaitingTimeline = null;
  if (!wish) return;
  if (!seekInFlight) state.seeking = '0';
  if (wish.ms !== undefined) seekTo(wish.ms);
  else seekScene(wish.scene);
}

// The timeline could not be made: a seek waiting for it is dropped.
function noTimeline() {
  seekAwaitingTimeline = null;
  if (!seekInFlight) state.seeking = '0';
}

function askSeek(message, ms) {
  now.ms = ms;
  drawTime();
  showBar();
  // One seek at a time: the newest wish waits for the answer to the last.
  if (seekInFlight) {
    pendingSeek = message;
    return;
  }
  seekInFlight = true;
  seekSentAt = performance.now();
  state.seeking = '1';
  send(message);
  seekAnswer = commandsSent;
}

function seekBy(seconds) {
  if (nativePace) {
    // The time keys would only ever go back to the start of the scene in hand.
    toast('at the native pace the demo goes to a scene\'s start only: P, N, the digits or the timeline\'s marks');
    return;
  }
  seekTo(now.ms + seconds * 1000);
}

function seekScene(index) {
  if (!worker) return;
  if (!timeline) {
    seekWhenTimed({ scene: index });
    return;
  }
  const scene = timeline.scenes.find((s) => s.index === index);
  if (!scene) return;
  if (state.run === 'stopped') {
    startRun([['t', scene.name]]);
    return;
  }
  askSeek({ type: 'seek', scene: index }, scene.start_ms);
}

// The scene the run is in, by the timeline.
function currentScene() {
  const scene = sceneAt(now.ms);
  return scene ? scene.index : 1;
}

function setPaused(paused) {
  if (state.run !== 'playing' && state.run !== 'paused') return;
  if (!paused) {
    state.played = '1';
    pausedByHiding = false;
  }
  now.paused = paused;
  setRun(paused ? 'paused' : 'playing');
  send({ type: 'pause', paused });
}

function togglePause() {
  if (state.run === 'ended' || state.run === 'stopped') startRun([]);
  else setPaused(state.run === 'playing');
}

// The timeline of this run, from the scene timing of a quick headless run with
// its seed, pace and pictures, beside the run (check_worker.js).
function makeTimeline(options) {
  const seed = (options.find(([key]) => key === 'seed') || [])[1];
  const pace = (options.find(([key]) => key === 'pace') || [])[1] || 'period';
  const key = `${seed} ${pace}`;
  if (timelineMaker) timelineMaker.terminate();
  timelineMaker = null;
  const known = !pictures && timelines.get(key);
  if (known) {
    useTimeline(known);
    return;
  }
  const maker = new Worker('check_worker.js');
  timelineMaker = maker;
  maker.onmessage = ({ data }) => {
    maker.terminate();
    if (maker !== timelineMaker) return;
    timelineMaker = null;
    if (data.type !== 'timeline') {
      noTimeline();
      return;
    }
    // A scene that a picture kept the headless run from reaching has no mark.
    const scenes = data.scenes.filter((s) => s.end_ns > 0).map((s) => ({
      index: s.index, name: s.name, start_ms: s.begin_ns / 1e6, length_ms: (s.end_ns - s.begin_ns) / 1e6,
    }));
    if (!scenes.length) {
      noTimeline();
      return;
    }
    const last = scenes[scenes.length - 1];
    const made = { total_ms: last.start_ms + last.length_ms, scenes };
    if (!pictures) timelines.set(key, made);
    useTimeline(made);
  };
  maker.postMessage({ task: 'timeline', pictures, seed, pace });
}

function step(refreshes) {
  if (state.run === 'playing') setPaused(true);
  if (state.run === 'paused') {
    seekInFlight = true;
    state.seeking = '1';
    seekSentAt = performance.now();
    send({ type: 'step', refreshes });
    seekAnswer = commandsSent;
  }
}

function setSpeed(value) {
  speed = value;
  let option = [...speedMenu.options].find((o) => Number(o.value) === value);
  if (!option) {
    option = new Option(`${value}×`, String(value));
    speedMenu.append(option);
  }
  speedMenu.value = option.value;
  send({ type: 'speed', value });
}

function onWorkerMessage(m) {
  switch (m.type) {
  case 'timeline':
    useTimeline({ total_ms: m.total_ms, scenes: m.scenes });
    break;
  case 'time':
    setLoading(false);
    // Told before the seek in flight was taken: the thumb stays where it was sent.
    if (seekInFlight && m.done < seekAnswer) break;
    now = m;
    if (seekInFlight) state.seekMs = String(Math.round(performance.now() - seekSentAt));
    seekInFlight = false;
    state.seeking = seekAwaitingTimeline ? '1' : '0';
    if (pendingSeek !== null) {
      const message = pendingSeek;
      pendingSeek = null;
      askSeek(message, message.ms !== undefined ? message.ms : now.ms);
    }
    if (m.name) state.scene = m.name;
    state.refresh = String(m.refresh);
    if (state.run === 'ended') {
      // A seek back from the end: the run goes on.
      hidePanel();
      document.body.classList.remove('ended');
      delete state.status;
    }
    // Told a few times a second: only a change of state is one for the page
    // (the same state again would keep the bar from hiding).
    const told = m.paused ? 'paused' : 'playing';
    if (['loading', 'playing', 'paused', 'ended'].includes(state.run) && state.run !== told) setRun(told);
    drawTime();
    break;
  case 'scene':
    setLoading(false);
    state.scene = m.name;
    if (state.run === 'loading') setRun(reducedMotion && !state.played ? 'paused' : 'playing');
    break;
  case 'message':  // the demo's own words about a picture: the run stops there
    demoWords = m.text;
    break;
  case 'refused':  // a bad address option: nothing plays
    setLoading(false);
    showRefusal(m.text);
    break;
  case 'seek-refused':
    seekInFlight = false;
    pendingSeek = null;
    // A seek that waits for the timeline is still to come.
    state.seeking = seekAwaitingTimeline ? '1' : '0';
    toast(m.text);
    break;
  case 'frame':
    for (const resolve of grabWaiters.splice(0)) resolve(m);
    break;
  case 'end':
    setLoading(false);
    state.status = String(m.status);
    if (m.status === 0) showEnd();
    else showStopped();
    break;
  case 'failed':
    setLoading(false);
    showPanel('the demo could not run here', { text: m.text });
    setRun('failed');
    break;
  }
}

// Each run draws on a canvas of its own, handed to its worker: the samples
// never pass through this thread.
function freshCanvas() {
  const fresh = canvas.cloneNode(false);
  canvas.replaceWith(fresh);
  canvas = fresh;
  canvas.addEventListener('click', onPictureClick);
  layout();
  return canvas.transferControlToOffscreen();
}

// A new run with the address options (less `t` and `from` when `extra` is
// given, so "play again" and a scene chosen at the end start where asked).
function startRun(extra = null) {
  if (worker) worker.terminate();
  worker = null;
  hidePanel();
  demoWords = '';
  pausedByHiding = false;
  seekInFlight = false;
  state.seeking = '0';
  pendingSeek = null;
  seekAwaitingTimeline = null;
  commandsSent = 0;
  seekAnswer = 0;
  grabWaiters = [];
  now = { ms: 0, refresh: 0, index: 0, name: '', paused: false };
  delete state.scene;
  delete state.status;
  delete state.refresh;
  state.runs = String(Number(state.runs || 0) + 1);
  document.body.classList.remove('ended');
  setRun('loading');
  setLoading(true);
  if (!canvas.transferControlToOffscreen) {
    setLoading(false);
    showPanel('the demo could not run here', { text: 'this browser cannot draw from a worker (no OffscreenCanvas)' });
    setRun('failed');
    return;
  }
  let options = addressOptions;
  if (extra) options = [...addressOptions.filter(([key]) => key !== 't' && key !== 'from'), ...extra];
  // Without a seed the demo seeds from the time of day; the page names that
  // seed itself, so that a link to a moment shows the same moment again.
  if (!options.some(([key]) => key === 'seed')) {
    runSeed = String(Math.floor(Date.now() / 1000));
    options = [...options, ['seed', runSeed]];
  } else {
    runSeed = null;
  }
  // A speed chosen on the page outlives its run.
  if (speedChosen) options = [...options.filter(([key]) => key !== 'speed'), ['speed', String(speed)]];
  const screen = freshCanvas();
  const run = new Worker('worker.js');
  // What an ended run had already sent is not this run's.
  run.onmessage = (event) => run === worker && onWorkerMessage(event.data);
  run.onerror = (event) => run === worker && onWorkerMessage({ type: 'failed', text: event.message });
  worker = run;
  // With reduced motion the run starts paused on its first picture, until asked to play.
  const paused = reducedMotion && !state.played;
  worker.postMessage({ options: options.map(([key, value]) => `${key}=${value}`), pictures, screen, paused }, [screen]);
  runOptions = options;
  makeTimeline(options);
}

// ---------------------------------------------------------------- panels

function button(label, action, id) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = label;
  if (id) b.id = id;
  b.addEventListener('click', action);
  return b;
}

function pictureButtons() {
  const own = button('your pictures…', () => chooser.click(), 'panel-own');
  return pictures ? [own, button('built-in pictures', useBuiltIn, 'panel-builtin')] : [own];
}

function showPanel(heading, { text = '', demo = '', actions = [], list = null } = {}) {
  $('panel-heading').textContent = heading;
  $('panel-text').textContent = text;
  $('panel-text').hidden = !text;
  $('panel-demo').textContent = demo;
  $('panel-demo').hidden = !demo;
  const items = $('check-list');
  items.textContent = '';
  items.hidden = !list;
  for (const row of list || []) items.append(row);
  $('panel-actions').replaceChildren(...actions);
  panel.hidden = false;
  showBar();
  const first = panel.querySelector('button, select');
  if (first) first.focus();
}

function hidePanel() {
  panel.hidden = true;
}

function endSceneMenu() {
  const select = document.createElement('select');
  select.id = 'end-scene';
  select.setAttribute('aria-label', 'choose a scene');
  select.append(new Option('choose a scene…', ''));
  select.addEventListener('change', () => {
    const scene = timeline && timeline.scenes.find((s) => String(s.index) === select.value);
    if (scene) seekScene(scene.index);
  });
  return select;
}

function fillEndScenes() {
  const select = $('end-scene');
  if (!select || !timeline || select.options.length > 1) return;
  for (const scene of timeline.scenes) select.append(new Option(`${scene.index} ${sceneLabel(scene.name)}`, String(scene.index)));
}

// The end: the last picture stays, dimmed, under the panel.
function showEnd() {
  setRun('ended');
  document.body.classList.add('ended');
  showPanel('the end', {
    text: 'The demo has ended, as it did: back to the text screen.',
    actions: [button('play again', () => startRun([]), 'again'), endSceneMenu(), ...pictureButtons()],
  });
  fillEndScenes();
}

// The English line for a stop: the picture the check found wrong, named.
function stopReason() {
  const bad = checked && checked.find((p) => p.status !== 'ok');
  if (bad) {
    return bad.status === 'missing'
      ? `The demo stopped: ${bad.name} is missing from your pictures.`
      : `The demo stopped on ${bad.found || bad.name}: ${bad.reason}.`;
  }
  if (/ouvert/.test(demoWords)) return 'The demo stopped: a picture is missing or cannot be opened.';
  return 'The demo stopped: a picture is not an 8-bit picture.';
}

function showStopped() {
  setRun('stopped');
  document.body.classList.add('ended');
  showPanel('a picture stopped the demo', {
    demo: demoWords,
    text: stopReason(),
    actions: [button('play again', () => startRun([]), 'again'), endSceneMenu(), ...pictureButtons()],
  });
  fillEndScenes();
}

function showRefusal(text) {
  setRun('refused');
  showPanel('this address does not play', {
    text,
    actions: [button('play from the start', () => { location.search = ''; }, 'from-start')],
  });
}

let toastTimer = 0;
function toast(text) {
  const box = $('toast');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { box.hidden = true; }, 4000);
}

// ---------------------------------------------------------------- your pictures

function asciiLower(name) {
  return name.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

// Only files that could be one of the ten (by name, in any ASCII case) are
// kept: a folder of thousands of files costs a look at each name, no more.
function candidatePictures(files) {
  const wanted = new Set(pictureNames);
  return files.filter((file) => wanted.has(asciiLower(file.name)));
}

function checkRow(picture) {
  const row = document.createElement('li');
  row.className = picture.status;
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = picture.name;
  const verdict = document.createElement('span');
  verdict.className = 'verdict';
  const found = picture.found && picture.found !== picture.name ? `found as ${picture.found}: ` : '';
  verdict.textContent = picture.status === 'ok' ? `${found}ok${picture.warnings.length ? `; warning: ${picture.warnings.join('; ')}` : ''}`
    : picture.status === 'missing' ? 'missing'
      : `${found}refused: ${picture.reason}`;
  row.append(name, verdict);
  return row;
}

// Asks the reader itself (compiled into the same WebAssembly as the run) what
// it makes of the pictures, before any of them plays.
function checkPictures(files) {
  return new Promise((resolve, reject) => {
    const checker = new Worker('check_worker.js');
    checker.onmessage = ({ data }) => {
      checker.terminate();
      if (data.type === 'checked') resolve(data.pictures);
      else reject(new Error(data.text));
    };
    checker.onerror = (event) => {
      checker.terminate();
      reject(new Error(event.message));
    };
    checker.postMessage({ pictures: files });
  });
}

async function useOwnPictures(files) {
  files = candidatePictures(files);
  if (worker) worker.terminate();
  worker = null;
  document.body.classList.add('ended');
  setRun('checking');
  showPanel('checking your pictures…');
  let result;
  try {
    result = await checkPictures(files);
  } catch (error) {
    showPanel('your pictures could not be checked', { text: String(error.message || error), actions: pictureButtons() });
    setRun('check');
    return;
  }
  pictures = files;
  checked = result;
  $('builtin').hidden = false;
  if (result.every((p) => p.status === 'ok')) {
    startRun();
    return;
  }
  const bad = result.filter((p) => p.status !== 'ok').length;
  setRun('check');
  showPanel('your pictures', {
    text: `${bad} of the ten would stop the demo. The demo reads these names, in any case:`,
    list: result.map(checkRow),
    actions: [
      button('built-in pictures', useBuiltIn, 'panel-builtin'),
      button('other pictures…', () => chooser.click(), 'panel-own'),
      button('play anyway', () => startRun(), 'play-anyway'),
    ],
  });
}

function useBuiltIn() {
  pictures = null;
  checked = null;
  $('builtin').hidden = true;
  startRun();
}

// The files of a drop: files as they are, and the files directly inside a
// dropped folder (read in batches; only names are looked at).
async function droppedFiles(items) {
  const entries = [...items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
  const wanted = new Set(pictureNames);
  const files = [];
  for (const entry of entries) {
    if (entry.isFile) {
      files.push(await fileOf(entry));
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const child of batch) if (child.isFile && wanted.has(asciiLower(child.name))) files.push(await fileOf(child));
      }
    }
  }
  return files;
}

// ---------------------------------------------------------------- screenshot, link

function grab() {
  return new Promise((resolve) => {
    grabWaiters.push(resolve);
    send({ type: 'grab' });
  });
}

async function saveFrame(across, down) {
  if (!worker) return;
  const frame = await grab();
  const screen = frame.graphics ? frame.screen : new Uint8Array(64000);
  const palette = frame.graphics ? frame.palette : new Uint8Array(768);
  const blob = await framePng(screen, palette, across, down);
  const scene = sceneAt(frame.ms);
  const name = `treize-${String(scene ? scene.index : 0).padStart(2, '0')}-${scene ? scene.name : 'run'}-${frame.refresh}` +
               `${across > 1 ? `-${320 * across}x${200 * down}` : ''}.png`;
  download(blob, name);
  toast(`saved ${name}`);
}

// Hands `blob` to the browser as a download named `name`.
function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The scene on screen as an animated GIF, 320 x 240, the images that
// `treize-tool record --from N --to N` writes: a quick headless run of this
// run's seed, pace and pictures beside it (check_worker.js). A second press
// stops it.
function saveSceneGif() {
  const gifButton = $('gif');
  const done = (text) => {
    if (gifMaker) gifMaker.terminate();
    gifMaker = null;
    gifButton.textContent = 'GIF';
    gifButton.removeAttribute('aria-busy');
    delete state.gif;
    if (text) toast(text);
  };
  if (gifMaker) {
    done('the GIF was stopped');
    return;
  }
  if (!worker) return;
  const index = Math.max(1, now.index || (sceneAt(now.ms) || { index: 1 }).index);
  const scene = timeline && timeline.scenes.find((s) => s.index === index);
  const name = `treize-${String(index).padStart(2, '0')}-${scene ? scene.name : now.name || 'scene'}.gif`;
  const option = (key, otherwise) => (runOptions.find(([k]) => k === key) || [])[1] || otherwise;
  const maker = new Worker('check_worker.js');
  gifMaker = maker;
  state.gif = 'making';
  gifButton.textContent = 'GIF 0 %';
  gifButton.setAttribute('aria-busy', 'true');
  maker.onmessage = ({ data }) => {
    if (maker !== gifMaker) return;
    if (data.type === 'gif-progress') {
      if (scene) gifButton.textContent = `GIF ${Math.min(99, Math.floor(100 * data.ms / scene.length_ms))} %`;
      return;
    }
    if (data.type !== 'gif') {
      done(`no GIF: ${data.type === 'gif-failed' ? 'a picture stopped the run before the scene ended' : data.text}`);
      return;
    }
    download(new Blob([data.bytes], { type: 'image/gif' }), name);
    done(`saved ${name} (${data.images} images, ${(data.bytes.length / 1e6).toFixed(1)} MB)`);
    state.gif = 'saved';
  };
  maker.onerror = (event) => maker === gifMaker && done(`no GIF: ${event.message}`);
  maker.postMessage({ task: 'gif', pictures, seed: option('seed', runSeed), pace: option('pace', 'period'), scene: index });
}

function momentAddress() {
  const options = addressOptions.filter(([key]) => key !== 't' && key !== 'from');
  if (runSeed) options.push(['seed', runSeed]);
  options.push(['t', (now.ms / 1000).toFixed(3)]);
  const encode = (text) => encodeURIComponent(text).replaceAll('%3A', ':').replaceAll('%2B', '+');
  const address = new URL(location.href);
  address.search = options.map(([key, value]) => `${encode(key)}=${encode(value)}`).join('&');
  return address.href;
}

async function copyLink() {
  const address = momentAddress();
  state.link = address;
  try {
    await navigator.clipboard.writeText(address);
    toast(`link copied: ${address}`);
  } catch {
    toast(`link to this moment: ${address}`);
  }
}

// ---------------------------------------------------------------- full screen, help

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}

function openHelp() {
  if (help.open) return;
  if (globalThis.treizeVersion) {
    $('version').textContent = `version ${globalThis.treizeVersion}`;
    $('version').hidden = false;
  }
  help.showModal();
}

// ---------------------------------------------------------------- input

// The keys of the window: the same letters do the same things.
function onKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  showBar();
  const target = event.target;
  const inField = target instanceof HTMLSelectElement || target instanceof HTMLInputElement;
  const onButton = target instanceof HTMLButtonElement || target === timelineBox;
  if (event.key === 'F11') {
    event.preventDefault();
    toggleFullscreen();
    return;
  }
  if (help.open || inField) return;
  if (!panel.hidden && event.key !== '?' && !/^[fF]$/.test(event.key)) return;
  const key = event.key;
  let done = true;
  if (key === ' ' && !onButton) togglePause();
  else if (key === 'k' || key === 'K') togglePause();
  else if (key === 'ArrowLeft') seekBy(-5);
  else if (key === 'ArrowRight') seekBy(5);
  else if (key === 'j' || key === 'J') seekBy(-10);
  else if (key === 'l' || key === 'L') seekBy(10);
  else if (key === ',') step(-1);
  else if (key === '.') step(1);
  else if (key === 'Home') seekTo(0);
  else if (key === 'End' && timeline) seekTo(timeline.total_ms - 1);
  else if (key === 'p' || key === 'P') seekScene(Math.max(1, currentScene() - 1));
  else if (key === 'n' || key === 'N') seekScene(Math.min(11, currentScene() + 1));
  else if (/^[1-9]$/.test(key)) seekScene(Number(key));
  else if (key === '0') seekScene(10);
  else if (key === 'f' || key === 'F') toggleFullscreen();
  else if (key === '?') openHelp();
  else done = false;
  if (done) event.preventDefault();
}

// A click on the picture pauses or plays; a tap first brings the bar.
function onPictureClick() {
  togglePause();
}

let timelineDrag = false;
let dragMs = 0;

function msAtPointer(event) {
  const box = timelineBox.getBoundingClientRect();
  const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
  return fraction * (timeline ? timeline.total_ms : 0);
}

timelineBox.addEventListener('pointerdown', (event) => {
  if (!timeline || event.button !== 0) return;
  timelineDrag = true;
  timelineBox.setPointerCapture(event.pointerId);
  dragMs = msAtPointer(event);
  seekTo(dragMs);
});
timelineBox.addEventListener('pointermove', (event) => {
  if (!timeline) return;
  const ms = msAtPointer(event);
  const tip = $('hover-tip');
  const scene = sceneAt(ms);
  tip.textContent = `${scene ? `${scene.index} ${sceneLabel(scene.name)} · ` : ''}${clock(ms)}`;
  tip.style.left = `${100 * ms / timeline.total_ms}%`;
  tip.hidden = false;
  if (timelineDrag) {
    dragMs = ms;
    seekTo(ms);
  }
});
timelineBox.addEventListener('pointerleave', () => { $('hover-tip').hidden = true; });
const endDrag = () => {
  timelineDrag = false;
  scheduleBarHide();
};
timelineBox.addEventListener('pointerup', endDrag);
timelineBox.addEventListener('pointercancel', endDrag);

// A tap while the bar is hidden only brings the bar: what lies under the
// finger (the picture, a hidden button) takes no click from it.
let tapBringsBar = false;
addEventListener('pointerdown', (event) => {
  tapBringsBar = event.pointerType !== 'mouse' && state.bar !== 'shown';
  if (!tapBringsBar) showBar();
}, true);
addEventListener('pointerup', () => {
  if (tapBringsBar) showBar();
}, true);
addEventListener('click', (event) => {
  if (!tapBringsBar) return;
  tapBringsBar = false;
  event.stopPropagation();
  event.preventDefault();
}, true);
addEventListener('pointermove', (event) => {
  if (event.pointerType === 'mouse') showBar();
});
addEventListener('keydown', onKey);
addEventListener('resize', layout);
// The bar's height follows its contents (the scene menu filled, a button shown
// or hidden): the picture and the bar are placed again when it changes.
new ResizeObserver(() => layout()).observe(bar);

playButton.addEventListener('click', togglePause);
$('big-play').addEventListener('click', () => setPaused(false));
sceneMenu.addEventListener('change', () => seekScene(Number(sceneMenu.value)));
speedMenu.addEventListener('change', () => {
  speedChosen = true;
  setSpeed(Number(speedMenu.value));
});
$('shot-small').addEventListener('click', () => saveFrame(1, 1));
$('shot-large').addEventListener('click', () => saveFrame(5, 6));
$('gif').addEventListener('click', saveSceneGif);
$('builtin').addEventListener('click', useBuiltIn);
$('link').addEventListener('click', copyLink);
$('help-button').addEventListener('click', openHelp);
$('fullscreen').addEventListener('click', toggleFullscreen);
chooser.addEventListener('change', () => {
  const files = [...chooser.files];
  chooser.value = '';
  if (files.length) useOwnPictures(files);
});
help.addEventListener('close', showBar);

// A hidden page pauses, so that a visitor who comes back has missed nothing;
// it stays paused on its frame, with the bar, until the visitor plays.
function onHidden() {
  if (state.run === 'playing') {
    setPaused(true);
    pausedByHiding = true;
    state.hiddenPause = '1';
  }
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') onHidden();
  else showBar();
});
document.addEventListener('freeze', onHidden);
addEventListener('pagehide', onHidden);

let dragDepth = 0;
const dropZone = $('drop');
addEventListener('dragenter', (event) => {
  event.preventDefault();
  if (++dragDepth === 1) dropZone.hidden = false;
});
addEventListener('dragleave', () => {
  if (--dragDepth === 0) dropZone.hidden = true;
});
addEventListener('dragover', (event) => event.preventDefault());
addEventListener('drop', async (event) => {
  event.preventDefault();
  dragDepth = 0;
  dropZone.hidden = true;
  const files = await droppedFiles(event.dataTransfer.items);
  if (files.length) useOwnPictures(files);
  else toast('none of the dropped files is one of the ten pictures (texte.pcx, intro.pcx, …)');
});

const addressSpeed = Number(addressValue('speed'));
if (addressSpeed >= 0.01 && addressSpeed <= 1000) setSpeed(addressSpeed);
layout();
showBar();
startRun();
