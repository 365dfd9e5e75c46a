// The player as the browser and the system know it: the tab's title with the
// scene and the time while it plays, the Media Session (the title, the scene
// as the chapter, the title card as artwork; play, pause, seeks and the scenes
// from media keys and the system's controls), and picture-in-picture (the
// canvas streamed into a video element), where the browser has them.
import { sceneAt } from './timeline.js';
import { clock, sceneLabel } from './words.js';

// The tab's title at a moment: the scene and the time while it plays.
export const tabTitle = (base, run, scene, ms) =>
  run === 'playing' && scene ? `${scene.index} ${sceneLabel(scene.name)} · ${clock(ms)} — treize` : base;

export function installMedia(p) {
  const { store } = p;
  const pageTitle = document.title;
  const session = navigator.mediaSession;
  let chapter = null;
  let told = null;  // the position last told to the system: {ms, at, rate, playing}

  if (session) {
    const handlers = {
      play: () => p.setPaused(false),
      pause: () => p.setPaused(true),
      seekbackward: (details) => p.seekBy(-(details.seekOffset || 5)),
      seekforward: (details) => p.seekBy(details.seekOffset || 5),
      seekto: (details) => p.seekTo(details.seekTime * 1000),
      previoustrack: () => p.sceneBy(-1),
      nexttrack: () => p.sceneBy(1),
    };
    for (const [action, handler] of Object.entries(handlers)) {
      try {
        session.setActionHandler(action, handler);
      } catch {
        // An action this browser does not know.
      }
    }
  }

  // Picture-in-picture: the run's canvas as a stream, in a video of its own.
  let pipVideo = null;
  p.el.pip.hidden = !(document.pictureInPictureEnabled && HTMLCanvasElement.prototype.captureStream);
  p.el.pip.addEventListener('click', async () => {
    try {
      if (document.pictureInPictureElement) {
        await document.exitPictureInPicture();
        return;
      }
      pipVideo = pipVideo || Object.assign(document.createElement('video'), { muted: true, playsInline: true });
      pipVideo.srcObject = p.el.canvas.captureStream();
      await pipVideo.play();
      await pipVideo.requestPictureInPicture();
    } catch (error) {
      p.toast(`no picture-in-picture here: ${error.message}`);
    }
  });

  store.subscribe((state, before) => {
    // A new run draws on a canvas of its own, put in place right after it is counted.
    if (state.runs !== before.runs && pipVideo && document.pictureInPictureElement === pipVideo)
      setTimeout(() => { pipVideo.srcObject = p.el.canvas.captureStream(); }, 0);
    if (state.now === before.now && state.run === before.run && state.timeline === before.timeline) return;
    const scene = sceneAt(state.timeline, state.now.ms);
    const title = tabTitle(pageTitle, state.run, scene, state.now.ms);
    if (document.title !== title) document.title = title;
    if (!session) return;
    const name = scene ? `${scene.index} ${sceneLabel(scene.name)}` : '';
    if (name !== chapter && typeof MediaMetadata === 'function') {
      chapter = name;
      session.metadata = new MediaMetadata({
        title: name ? `treize: ${name}` : 'treize', artist: 'treize', album: 'a 1990s VGA demo',
        artwork: [{ src: 'icons/512x512/treize.png', sizes: '512x512', type: 'image/png' },
                  { src: 'icons/192x192/treize.png', sizes: '192x192', type: 'image/png' }],
      });
    }
    const playback = state.run === 'playing' ? 'playing' : state.run === 'paused' ? 'paused' : 'none';
    if (session.playbackState !== playback) session.playbackState = playback;
    // The system carries the position on at the rate: it is told again only
    // when the run goes elsewhere than that (a seek, a pause, a new speed).
    const at = performance.now();
    const expected = told ? told.ms + (told.playing ? (at - told.at) * told.rate : 0) : -Infinity;
    if (state.timeline && session.setPositionState && state.now.ms <= state.timeline.total_ms &&
        (Math.abs(state.now.ms - expected) > 500 || !told || told.playing !== (playback === 'playing') ||
         told.rate !== state.speed)) {
      told = { ms: state.now.ms, at, rate: state.speed, playing: playback === 'playing' };
      session.setPositionState({ duration: state.timeline.total_ms / 1000, position: state.now.ms / 1000,
                                 playbackRate: state.speed });
    }
  });
}
