// The page around the demo: a player. Each run is a worker (worker.js) that
// draws on the page's canvas itself; this thread sizes the canvas, shows the
// player bar (play/pause, a timeline of the scenes, time, scene, speed,
// screenshots, pictures, a link to the moment, help), reads the keys, pauses
// the run while the page is hidden, and checks the visitor's own pictures with
// the reader itself (check_worker.js) before they play.
//
// This module puts the page together: the store (page/store.js) holds every
// state; each part of the page is installed on one object `p`, through which
// the parts call each other; then the first run starts.
import { installBar } from './page/bar.js';
import { installClip } from './page/clip.js';
import { installInput } from './page/input.js';
import { layOut } from './page/layout.js';
import { installEmbed } from './page/embed.js';
import { installLoop } from './page/loop.js';
import { installMedia } from './page/media.js';
import { installMenu } from './page/menu.js';
import { addressSpeed, parseOptions } from './page/options.js';
import { installOwnPictures } from './page/own_pictures.js';
import { installPanels } from './page/panels.js';
import { installPreview } from './page/preview.js';
import { installRunClient } from './page/run_client.js';
import { installSaving } from './page/saving.js';
import { createStore, mirrorData } from './page/store.js';

const $ = (id) => document.getElementById(id);
const el = {
  canvas: $('screen'), bar: $('bar'), titleLine: $('title'), timeline: $('timeline'), marks: $('marks'),
  played: $('played'), thumb: $('thumb'), hoverTip: $('hover-tip'), time: $('time'), play: $('play'),
  bigPlay: $('big-play'), sceneMenu: $('scene'), speedMenu: $('speed'), loading: $('loading'), panel: $('panel'),
  panelHeading: $('panel-heading'), panelText: $('panel-text'), panelDemo: $('panel-demo'),
  checkList: $('check-list'), panelActions: $('panel-actions'), toast: $('toast'), drop: $('drop'),
  chooser: $('files'), own: $('own'), builtin: $('builtin'), shotSmall: $('shot-small'), shotLarge: $('shot-large'),
  gif: $('gif'), clip: $('clip'), link: $('link'), helpButton: $('help-button'), fullscreen: $('fullscreen'), help: $('help'),
  version: $('version'), below: $('below'), loopMenu: $('loop'), back: $('back'), embedCode: $('embed-code'),
  pip: $('pip'), preview: $('preview'), previewPicture: $('preview-picture'), more: $('more'), moreMenu: $('more-menu'),
};

const store = createStore();
// The page's state as the root element's data-* attributes, for its tests.
mirrorData(store, document.documentElement.dataset);
const p = {
  store, el,
  address: parseOptions(location.search),
  reducedMotion: matchMedia('(prefers-reduced-motion: reduce)').matches,
  layOut: () => layOut(el, below, p.fitRow),
};

// The visitor's choice of the controls below the picture, off it, kept
// between visits where the browser keeps anything.
const belowKey = 'treize.controls-below';
let below = false;
try {
  below = localStorage.getItem(belowKey) === '1';
} catch {
  // No storage: the choice lasts for this visit.
}
el.below.setAttribute('aria-checked', String(below));
el.below.addEventListener('click', () => {
  below = !below;
  try {
    localStorage.setItem(belowKey, below ? '1' : '0');
  } catch {
    // No storage: the choice lasts for this visit.
  }
  el.below.setAttribute('aria-checked', String(below));
  p.layOut();
});
installBar(p);
installMenu(p);
installPanels(p);
installRunClient(p);
installLoop(p);
installMedia(p);
installPreview(p);
installEmbed(p);
installOwnPictures(p);
installSaving(p);
installClip(p);
installInput(p);

addEventListener('resize', p.layOut);
// The bar's height follows its contents (the scene menu filled, a button shown
// or hidden): the picture and the bar are placed again when it changes.
new ResizeObserver(p.layOut).observe(el.bar);

// The speed: the address's, else the one the visitor chose on an earlier visit.
const speedKey = 'treize.speed';
const speed = addressSpeed(p.address);
let keptSpeed = null;
try {
  keptSpeed = addressSpeed([['speed', localStorage.getItem(speedKey) || '']]);
} catch {
  // No storage: no speed kept.
}
if (speed !== null) p.setSpeed(speed, false);
else if (keptSpeed !== null && keptSpeed !== 1) p.setSpeed(keptSpeed, true);
store.subscribe((state, before) => {
  if (state.speed === before.speed || !state.speedChosen) return;
  try {
    localStorage.setItem(speedKey, String(state.speed));
  } catch {
    // No storage: the speed lasts for this visit.
  }
});
p.layOut();
p.showBar();
p.startRun();
