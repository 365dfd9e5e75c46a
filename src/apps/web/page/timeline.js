// The run's timeline: when each scene starts and how long it lasts, from the
// scene timing that check_worker.js hands on (one entry a scene of the demo,
// {index, name, begin_ns, end_ns}); what is in a scene is the program's to say.

// {total_ms, count, scenes: [{index, name, start_ms, length_ms}]}, or null when
// no scene was reached. A scene that a picture kept the headless run from
// reaching has no place on it; `count` is every scene of the demo all the same.
export function timelineFrom(entries) {
  const scenes = entries.filter((s) => s.end_ns > 0).map((s) => ({
    index: s.index, name: s.name, start_ms: s.begin_ns / 1e6, length_ms: (s.end_ns - s.begin_ns) / 1e6,
  }));
  if (!scenes.length) return null;
  const last = scenes[scenes.length - 1];
  return { total_ms: last.start_ms + last.length_ms, count: entries.length, scenes };
}

// The scene the moment `ms` falls in (the first before it starts), or null
// without a timeline.
export function sceneAt(timeline, ms) {
  if (!timeline) return null;
  let found = timeline.scenes[0];
  for (const scene of timeline.scenes) if (scene.start_ms <= ms) found = scene;
  return found;
}

export const sceneNumbered = (timeline, index) => (timeline && timeline.scenes.find((s) => s.index === index)) || null;

// A moment within the run: from its start to its last millisecond.
export const withinRun = (timeline, ms) => Math.max(0, Math.min(ms, timeline.total_ms - 1));
