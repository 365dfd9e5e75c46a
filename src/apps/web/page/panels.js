// The panels over the picture (the end, a stop, a refused address, a failure,
// the check of the visitor's pictures) and the toast, a line that shows for a
// few seconds. Everything a visitor or an address brings (file names, option
// values, the run's messages) is shown as text only, never as markup.
import { sceneLabel, stopReason } from './words.js';

// The address of "play from the start" after a refusal in `line`: the seed
// and the speed kept, unless the line is about them.
export function fromTheStart(address, line) {
  const kept = address.filter(([key, value]) => (key === 'seed' || key === 'speed') && value !== '' &&
                                 !line.startsWith(`?${key} `) && address.filter(([k]) => k === key).length === 1);
  return kept.map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(value)}`).join('&');
}

export function button(label, action, id) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = label;
  if (id) b.id = id;
  b.addEventListener('click', action);
  return b;
}

export function installPanels(p) {
  const { store, el } = p;
  let toastTimer = 0;

  p.showPanel = (heading, { text = '', demo = '', actions = [], list = null } = {}) => {
    el.panelHeading.textContent = heading;
    el.panelText.textContent = text;
    el.panelText.hidden = !text;
    el.panelDemo.textContent = demo;
    el.panelDemo.hidden = !demo;
    el.checkList.textContent = '';
    el.checkList.hidden = !list;
    for (const row of list || []) el.checkList.append(row);
    el.panelActions.replaceChildren(...actions);
    el.panel.hidden = false;
    p.showBar();
    const first = el.panel.querySelector('button, select');
    if (first) first.focus();
  };

  p.hidePanel = () => {
    el.panel.hidden = true;
  };

  p.toast = (text) => {
    el.toast.textContent = text;
    el.toast.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { el.toast.hidden = true; }, 4000);
  };

  p.pictureButtons = () => {
    const own = button('your pictures…', () => el.chooser.click(), 'panel-own');
    return store.get().pictures ? [own, button('built-in pictures', p.useBuiltIn, 'panel-builtin')] : [own];
  };

  function endSceneMenu() {
    const select = document.createElement('select');
    select.id = 'end-scene';
    select.setAttribute('aria-label', 'choose a scene');
    select.append(new Option('choose a scene…', ''));
    select.addEventListener('change', () => {
      const { timeline } = store.get();
      const scene = timeline && timeline.scenes.find((s) => String(s.index) === select.value);
      if (scene) p.seekScene(scene.index);
    });
    return select;
  }

  // The end panel's scene menu lists the scenes once the run's timing is known.
  p.fillEndScenes = () => {
    const select = document.getElementById('end-scene');
    const { timeline } = store.get();
    if (!select || !timeline || select.options.length > 1) return;
    for (const scene of timeline.scenes) select.append(new Option(`${scene.index} ${sceneLabel(scene.name)}`, String(scene.index)));
  };

  const endActions = () => [button('play again', () => p.startRun([]), 'again'), endSceneMenu(), ...p.pictureButtons()];

  // The end: the last picture stays, dimmed, under the panel.
  p.showEnd = () => {
    p.setRun('ended');
    p.showPanel('the end', { text: 'The demo has ended, as it did: back to the text screen.', actions: endActions() });
    p.fillEndScenes();
  };

  p.showStopped = () => {
    p.setRun('stopped');
    p.showPanel('a picture stopped the demo', {
      demo: store.get().demoWords, text: stopReason(store.get().checked, store.get().demoWords), actions: endActions(),
    });
    p.fillEndScenes();
  };

  p.showRefusal = (text) => {
    p.setRun('refused');
    p.showPanel('this address does not play', {
      text, actions: [button('play from the start', () => { location.search = fromTheStart(p.address, text); }, 'from-start')],
    });
  };

  p.showFailure = (text) => {
    p.showPanel('the demo could not run here', { text });
    p.setRun('failed');
  };
}
