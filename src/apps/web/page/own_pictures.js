// The visitor's own pictures: chosen, or dropped as files or a folder; checked
// by the reader itself (check_worker.js, the same WebAssembly as the run)
// before any of them plays, and listed by name with what is wrong.
import { button } from './panels.js';
import { checkVerdict, isPictureName } from './words.js';

// The names of the ten pictures, as the site's free set has them (the build
// writes pictures/index.json from the pictures it copies); null when the list
// cannot be read, and then every file goes to the check, which names the ten.
let names = null;
const pictureNames = () => {
  names = names || fetch('pictures/index.json').then((response) => response.json()).then((index) => index.pictures)
    .catch(() => null);
  return names;
};
const mayBePicture = (wanted, name) => !wanted || isPictureName(wanted, name);

function checkRow(picture) {
  const row = document.createElement('li');
  row.className = picture.status;
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = picture.name;
  const verdict = document.createElement('span');
  verdict.className = 'verdict';
  verdict.textContent = checkVerdict(picture);
  row.append(name, verdict);
  return row;
}

// What the reader makes of `files`: [{name, status, found, reason, warnings}].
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

// The files of a drop: files as they are, and those directly inside a dropped
// folder that could be one of the ten (read in batches; only names are looked
// at, so a folder of thousands of files costs a look at each name, no more).
async function droppedFiles(entries, wanted) {
  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
  const files = [];
  for (const entry of entries) {
    if (entry.isFile) {
      files.push(await fileOf(entry));
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const child of batch) if (child.isFile && mayBePicture(wanted, child.name)) files.push(await fileOf(child));
      }
    }
  }
  return files;
}

export function installOwnPictures(p) {
  const { store, el } = p;
  pictureNames();

  async function useOwnPictures(chosen) {
    const wanted = await pictureNames();
    const files = chosen.filter((file) => mayBePicture(wanted, file.name));
    p.endRun();
    p.setRun('checking');
    p.showPanel('checking your pictures…');
    let result;
    try {
      result = await checkPictures(files);
    } catch (error) {
      p.showPanel('your pictures could not be checked', { text: String(error.message || error), actions: p.pictureButtons() });
      p.setRun('check');
      return;
    }
    store.set({ pictures: files, checked: result });
    el.builtin.hidden = false;
    if (result.every((picture) => picture.status === 'ok')) {
      p.startRun();
      return;
    }
    const bad = result.filter((picture) => picture.status !== 'ok').length;
    p.setRun('check');
    p.showPanel('your pictures', {
      text: `${bad} of the ten would stop the demo. The demo reads these names, in any case:`,
      list: result.map(checkRow),
      actions: [
        button('built-in pictures', p.useBuiltIn, 'panel-builtin'),
        button('other pictures…', () => el.chooser.click(), 'panel-own'),
        button('play anyway', () => p.startRun(), 'play-anyway'),
      ],
    });
  }

  p.useBuiltIn = () => {
    store.set({ pictures: null, checked: null });
    el.builtin.hidden = true;
    p.startRun();
  };

  el.own.addEventListener('click', () => el.chooser.click());
  el.builtin.addEventListener('click', p.useBuiltIn);
  el.chooser.addEventListener('change', () => {
    const files = [...el.chooser.files];
    el.chooser.value = '';
    if (files.length) useOwnPictures(files);
  });

  let dragDepth = 0;
  addEventListener('dragenter', (event) => {
    event.preventDefault();
    if (++dragDepth === 1) el.drop.hidden = false;
  });
  addEventListener('dragleave', () => {
    if (--dragDepth === 0) el.drop.hidden = true;
  });
  addEventListener('dragover', (event) => event.preventDefault());
  addEventListener('drop', async (event) => {
    event.preventDefault();
    dragDepth = 0;
    el.drop.hidden = true;
    // The items can be read only while the drop's event is handled.
    const entries = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry())
      .filter(Boolean);
    const files = await droppedFiles(entries, await pictureNames());
    if (files.length) useOwnPictures(files);
    else p.toast('none of the dropped files is one of the ten pictures (texte.pcx, intro.pcx, …)');
  });
}
