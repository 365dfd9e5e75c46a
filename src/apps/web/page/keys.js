// The window's keys on the page: the same letters do the same things. The table
// is the page's help (index.html) and the window's key table, where a browser
// lets the page have the key.

// key -> [action, argument]; an action is a name the page's input acts on.
const keyTable = new Map([
  [' ', ['togglePause']], ['k', ['togglePause']], ['K', ['togglePause']],
  ['ArrowLeft', ['seekBy', -5]], ['ArrowRight', ['seekBy', 5]],
  ['j', ['seekBy', -10]], ['J', ['seekBy', -10]], ['l', ['seekBy', 10]], ['L', ['seekBy', 10]],
  [',', ['step', -1]], ['.', ['step', 1]],
  ['Home', ['seekStart']], ['End', ['seekEnd']],
  ['p', ['sceneBy', -1]], ['P', ['sceneBy', -1]], ['n', ['sceneBy', 1]], ['N', ['sceneBy', 1]],
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => [String(n), ['scene', n]]), ['0', ['scene', 10]],
  ['a', ['markLoop', 'a']], ['A', ['markLoop', 'a']], ['b', ['markLoop', 'b']], ['B', ['markLoop', 'b']],
  ['<', ['speedBy', -1]], ['>', ['speedBy', 1]],
  ['f', ['fullscreen']], ['F', ['fullscreen']], ['F11', ['fullscreen']],
  ['?', ['help']],
]);

// The speed after `speed` one step up (by > 0) or down among `speeds` (the
// speed menu's), for Shift+< and >; a speed of the address's between two steps
// goes to the nearer step on that side.
export function speedAfter(speeds, speed, by) {
  const sorted = [...speeds].sort((a, b) => a - b);
  if (by > 0) return sorted.find((s) => s > speed) ?? sorted[sorted.length - 1];
  return [...sorted].reverse().find((s) => s < speed) ?? sorted[0];
}

// What a key press does: null when it is the browser's or the focused
// control's (with Ctrl, Alt or Meta; in a menu or field; behind the help), else
// {action, argument} (action null: the key only shows the bar). F11 works
// everywhere; a panel with no run behind it (a refused address, a failure, the
// check of pictures) lets only ? and F through, the end's panel takes the
// player's keys; Space on a button the keyboard reached presses the button
// (one clicked gives the focus back to the page, so Space is the player's).
// `on`: where the key was pressed: {field, button, help, panel} as booleans.
export function keyAction(key, modifiers, on) {
  if (modifiers) return null;
  const none = { action: null };
  const found = keyTable.get(key);
  const action = found ? { action: found[0], argument: found[1] } : none;
  if (key === 'F11') return action;
  if (on.help || on.field) return none;
  if (on.panel && key !== '?' && key !== 'f' && key !== 'F') return none;
  if (key === ' ' && on.button) return none;
  return action;
}
