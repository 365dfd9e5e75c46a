// What "save as video" makes, worked out before anything runs: the stretch
// (the marked A–B, or else the scene on screen), the formats and sizes with
// their codecs and bit rates, how long a clip the browser's memory holds, and
// the file's name.
import { sceneAt } from './timeline.js';

// Frames a second: each frame the refresh the monitor shows at its tick, as
// `treize-tool record --fps 60` makes them.
export const clipFps = 60;

// 4:3 as the native --size: each screen pixel 2 wide (2 or 3 rows tall), or 5 x 6.
export const clipSizes = Object.freeze([
  { scale: 2, width: 640, height: 480, bitrate: 3e6 },
  { scale: 5, width: 1600, height: 1200, bitrate: 10e6 },
]);

// The containers, each with the WebCodecs codecs to try in order: VP9 as the
// native .webm, else VP8; H.264 as the native .mp4 (High, Main, then Baseline),
// at a level that holds 1600 x 1200 at 60 frames a second.
export const clipFormats = Object.freeze({
  webm: { label: 'WebM', type: 'video/webm', codecs: ['vp09.00.50.08', 'vp8'] },
  mp4: { label: 'MP4', type: 'video/mp4', codecs: ['avc1.640032', 'avc1.4d0032', 'avc1.420032'] },
});

// What the encoder is given for `codec` of `container` at `size`: the page
// asks the browser whether it takes it, and the worker configures it so.
export const encoderConfig = (container, codec, size) => ({
  codec, width: size.width, height: size.height, bitrate: size.bitrate, framerate: clipFps, bitrateMode: 'variable',
  ...(container === 'mp4' ? { avc: { format: 'avc' } } : {}),
});

// The bytes a clip takes a second at `size`: twice its bit rate, the room
// that a variable rate's peaks take (Chromium's H.264 encoder made the
// fountain at 1600 x 1200 at 14 Mbit/s for 10 asked) with the container's own.
export const clipBytesPerSecond = (size) => (size.bitrate / 8) * 2;

// The bytes a clip may take in a browser with `deviceMemoryGb` (as
// navigator.deviceMemory says, 4 where it says nothing): a sixteenth of it,
// since the muxer's buffer grows by copies and the download copies it again,
// and never past 1 GiB, the most one buffer may safely hold.
export const clipBudget = (deviceMemoryGb) => Math.min(((deviceMemoryGb || 4) * 2 ** 30) / 16, 2 ** 30);

// The longest clip, in ms, that `budget` bytes hold at `size`.
export const longestClipMs = (budget, size) => Math.floor((1000 * budget) / clipBytesPerSecond(size));

// The stretch to save: {a, b} the marked stretch (ms), where one is marked;
// else {scene} the scene the moment `ms` is in, with its length; null before
// the timeline is known. A stretch needs the period pace: at the native pace
// only a scene can be recorded.
export function clipStretch(timeline, ms, marked, nativePace) {
  if (!timeline) return null;
  if (marked && !nativePace) return { a: marked.a, b: marked.b, length_ms: marked.b - marked.a };
  const scene = sceneAt(timeline, ms);
  return { scene: scene.index, name: scene.name, length_ms: scene.length_ms };
}

// A moment as the command line's --at takes it, in seconds to the millisecond.
export const momentWord = (ms) => (ms / 1000).toFixed(3);

// "treize-04-run_diamond_stamps-640x480.webm"; a stretch by its ends:
// "treize-30.000s-32.500s-1600x1200.mp4".
export function clipFileName(stretch, size, container) {
  const what = stretch.scene
    ? `${String(stretch.scene).padStart(2, '0')}-${stretch.name}`
    : `${momentWord(stretch.a)}s-${momentWord(stretch.b)}s`;
  return `treize-${what}-${size.width}x${size.height}.${container}`;
}

// The frames a clip of `lengthMs` holds at `fps`, for its progress.
export const clipFrames = (lengthMs, fps = clipFps) => Math.max(1, Math.ceil((lengthMs * fps) / 1000));
