// The bar's "more" menu: a menu button and the menu of the actions a visitor
// seldom needs (PNG 4:3, the links, picture-in-picture, the pictures, the
// controls below), with the keys of a menu; and the fold that keeps the bar's
// row one line: where the row has no room, its least used buttons go into the
// menu too (the help first, then GIF, then PNG), and where it still has none,
// the speed and loop menus take a second line, the scene menu a line of its
// own if it must. The video button never folds (its choices open beside it,
// clip.js): it stays on the first line where that has the room, else it joins
// the second. A GIF in the making whose button is in the menu has its per
// cent on the menu's button, where the visitor pressed, and the button in the
// menu says that it stops it.

// A press anywhere outside an open popup (`isOpen()`, `isInside(target)`)
// closes it (`close()`); a press on the picture (`el.canvas`, which a new run
// replaces) only closes it: the click that follows does not reach the
// picture, so it does not pause.
export function closeOnPressElsewhere(el, isOpen, isInside, close) {
  let closedByPicture = false;
  addEventListener('pointerdown', (event) => {
    closedByPicture = false;
    if (!isOpen() || isInside(event.target)) return;
    closedByPicture = event.target === el.canvas;
    close();
  }, true);
  addEventListener('click', (event) => {
    if (!closedByPicture || event.target !== el.canvas) return;
    closedByPicture = false;
    event.stopPropagation();
  }, true);
}

// The item that a key moves the focus to, among `count` items from the one at
// `index` (-1: none yet), or null for a key the menu leaves to others.
export function menuMove(key, index, count) {
  if (!count) return null;
  switch (key) {
  case 'ArrowDown': return (index + 1) % count;
  case 'ArrowUp': return index < 0 ? count - 1 : (index - 1 + count) % count;
  case 'Home': return 0;
  case 'End': return count - 1;
  default: return null;
  }
}

export function installMenu(p) {
  const { el } = p;
  const row = el.more.closest('#row');
  const box = el.more.parentElement;
  const menu = el.moreMenu;
  // The buttons that fold, each with what it stands before in the row (in the
  // row's order), and the order they fold in.
  const inRow = [[el.shotSmall, el.clip], [el.gif, el.clip], [el.helpButton, el.back]];
  const folding = [el.helpButton, el.gif, el.shotSmall];

  const items = () => [...menu.children].filter((item) => !item.hidden);
  p.menuOpen = () => !menu.hidden;

  function open(focusAt) {
    menu.hidden = false;
    el.more.setAttribute('aria-expanded', 'true');
    // Above the button, within the page: a short page scrolls the menu.
    menu.style.maxHeight = `${Math.max(88, el.more.getBoundingClientRect().top - 8)}px`;
    const list = items();
    if (focusAt !== null && list.length) list[(focusAt + list.length) % list.length].focus();
    p.showBar();
  }

  // Closes the menu; `refocus`: the keyboard was in it, and goes back to its button.
  function close(refocus) {
    if (menu.hidden) return;
    menu.hidden = true;
    el.more.setAttribute('aria-expanded', 'false');
    if (refocus) el.more.focus();
    p.scheduleBarHide();
  }

  // A click by the keyboard (detail 0) opens the menu on its first item; one
  // by the pointer leaves the focus with the player.
  el.more.addEventListener('click', (event) => {
    if (p.menuOpen()) close(false);
    else open(event.detail === 0 ? 0 : null);
  });
  el.more.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    open(event.key === 'ArrowDown' ? 0 : -1);
  });

  menu.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const list = items();
    const to = menuMove(event.key, list.indexOf(document.activeElement), list.length);
    if (to !== null) list[to].focus();
    else if (event.key === 'Escape') close(true);
    else if (event.key === 'Tab') close(false);
    else return;
    if (event.key !== 'Tab') event.preventDefault();
    event.stopPropagation();
  });
  // An item used: its own action has run, the menu closes.
  menu.addEventListener('click', (event) => {
    if (event.target.closest('[role^=menuitem]')) close(event.detail === 0);
  });

  // Opened by the pointer, the arrows go into the menu and Esc closes it.
  addEventListener('keydown', (event) => {
    if (!p.menuOpen() || box.contains(document.activeElement)) return;
    if (event.key === 'Escape') close(false);
    else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') open(event.key === 'ArrowDown' ? 0 : -1);
    else return;
    event.preventDefault();
  });
  closeOnPressElsewhere(el, p.menuOpen, (target) => box.contains(target), () => close(false));
  box.addEventListener('focusout', (event) => {
    if (event.relatedTarget && !box.contains(event.relatedTarget)) close(false);
  });

  function drawFoldedGif() {
    const { gif, gifPercent } = p.store.get();
    const progress = gif === 'making' && menu.contains(el.gif) ? `GIF ${gifPercent} %` : '';
    if ((el.more.dataset.progress || '') === progress) return;
    if (progress) el.more.dataset.progress = progress;
    else delete el.more.dataset.progress;
    el.more.setAttribute('aria-label', progress ? `more: ${progress}, "GIF" in this menu stops it` : 'more');
  }
  p.store.subscribe((state, before) => {
    if (state.gif !== before.gif || state.gifPercent !== before.gifPercent) drawFoldedGif();
  });

  function place(button, folded) {
    if (folded) {
      button.setAttribute('role', 'menuitem');
      button.tabIndex = -1;
    } else {
      button.removeAttribute('role');
      button.removeAttribute('tabindex');
    }
  }

  // Folds the row for the bar's width as it is now: first every button back in
  // the row, then the least used into the menu, one by one, while the row is
  // wider than the bar on one line. The focus stays on the control it was on.
  p.fitRow = () => {
    const focused = document.activeElement;
    row.classList.remove('two-rows');
    row.classList.add('measuring');
    for (const [button, before] of inRow) {
      if (button.parentElement !== row) before.before(button);
      place(button, false);
    }
    const tooWide = () => row.scrollWidth > row.clientWidth;
    for (const button of folding) {
      if (!tooWide()) break;
      menu.prepend(button);
      place(button, true);
    }
    row.classList.toggle('two-rows', tooWide());
    row.classList.remove('measuring');
    if (row.classList.contains('two-rows')) {
      row.classList.add('video-up');
      const top = el.play.offsetTop;
      if (el.clip.offsetTop !== top || el.fullscreen.offsetTop !== top) row.classList.remove('video-up');
    } else {
      row.classList.remove('video-up');
    }
    if (focused instanceof HTMLElement && focused !== document.activeElement && focused.isConnected)
      focused.focus({ preventScroll: true });
    drawFoldedGif();
  };
}
