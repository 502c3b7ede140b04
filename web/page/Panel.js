// The page's control panel: the player's picture buttons (slide show, the four page
// moves, music, volume, thumbnail view, close), the album's title and description as
// text, the volume number and the thumbnail grid. Like the player's it does nothing by
// itself: each button calls the page's action, and the page tells it what to show
// (sync). It hides 5 s after the last pointer input and is shown again by a tap or a
// click on the photo (or F4). On a desktop it is dragged by its background and snaps to
// the viewport's edges; on a phone (a coarse pointer or a viewport narrower than the
// panel) it lies along the bottom of the viewport with controls of at least 44 CSS px.
// The rules (snapping, dragging, hiding, which picture a button shows) are the pure
// functions in QuillanePanel.rules.
const QuillanePanel = (function () {
  'use strict';

  const Width = 482; // the background picture's width, and the panel's
  const CollapsedHeight = 57;
  const ExpandedHeight = 287;
  const SnapDistance = 20;
  const HideAfterMs = 5000;

  const rules = {
    // The player's snapping: a left or top edge nearer than `power` to the viewport's
    // edge goes onto it, and one that would leave part of the panel outside is pulled
    // back. Strict comparisons: exactly `power` away stays.
    snap(left, top, width, height, viewWidth, viewHeight, power = SnapDistance) {
      const axis = (at, size, view) => (at < power ? 0 : at > view - size - power ? view - size : at);
      return { left: axis(left, width, viewWidth), top: axis(top, height, viewHeight) };
    },
    // Where a drag puts the panel: the point of the panel under the pointer at the
    // press stays under it, then the snapping rule applies.
    drag(start, press, pointer, width, height, viewWidth, viewHeight) {
      return rules.snap(start.left + pointer.x - press.x, start.top + pointer.y - press.y, width, height, viewWidth,
                        viewHeight);
    },
    // The time at which the panel hides when the last input was at `lastInput`.
    hideAt(lastInput) {
      return lastInput + HideAfterMs;
    },
    due(hideAt, now) {
      return now >= hideAt;
    },
    // The picture a button shows, by the player's table: disabled beats everything;
    // else the mouse state (normal, down, active) in its checked or plain form; a
    // state without a picture of its own shows the normal one (checked or plain).
    picture(name, pictures, { enabled = true, mouse = 'normal', checked = false }) {
      const suffix = !enabled ? 'disable' : mouse + (checked ? '-checked' : '');
      const chosen = pictures[name + '-' + suffix];
      return chosen || pictures[name + '-normal' + (checked ? '-checked' : '')] || '';
    },
    // The phone layout where a finger works the panel or the panel's width does not fit.
    compact(viewWidth, coarsePointer) {
      return coarsePointer || viewWidth < Width;
    },
  };

  // The player's controls: picture name, place and size on the panel, hint (with the
  // player's key), and whether the button is a check button.
  const Buttons = [
    { id: 'slideshow', left: 432, top: 0, width: 50, height: 50, hint: 'Play/Stop Slide Show (F2)', check: true },
    { id: 'first', left: 127, top: 3, width: 39, height: 24, hint: 'First Page (Home)' },
    { id: 'previous', left: 173, top: 3, width: 38, height: 24, hint: 'Previous Page (PageUp)' },
    { id: 'next', left: 219, top: 3, width: 37, height: 24, hint: 'Next Page (PageDown)' },
    { id: 'last', left: 261, top: 3, width: 38, height: 24, hint: 'Last Page (End)' },
    { id: 'sound', left: 3, top: 3, width: 30, height: 24, hint: 'Play/Stop Music (F3)', check: true, music: true },
    { id: 'close', left: 355, top: 4, width: 37, height: 15, hint: 'Close Album (Esc)' },
    { id: 'volume-up', left: 35, top: 3, width: 10, height: 12, hint: 'Volume Up (+)', music: true },
    { id: 'volume-down', left: 34, top: 15, width: 13, height: 13, hint: 'Volume Down (-)', music: true },
    { id: 'thumbview', left: 18, top: 32, width: 24, height: 24, hint: 'Show/Hide Thumb view (F5)', check: true },
  ];

  function element(tag, className, parent) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (parent) parent.appendChild(e);
    return e;
  }

  // options: pictures (name → data: URI), title, description, count (photos),
  // thumbnail(i) (an image source or ''), state() → { page, playing, music (null
  // when the album has none), volume (the number shown) }, act: { first, previous,
  // next, last, slideShow(on), music(on), volumeUp, volumeDown, close, goto(page) }.
  function create(options) {
    const { pictures, state, act } = options;
    // The page's clock, until advanceClock takes it over: from then on it stands still
    // but for what advanceClock adds, so a test's own pace never counts.
    let frozen = null;
    const now = () => (frozen !== null ? frozen : performance.now());
    let shown = false;
    let expanded = false;
    let hideAt = 0;
    let hideTimer = null;
    let position = { left: 0, top: 0 };
    let drag = null; // { start, press, pointerId } while the background is dragged
    let compact = false;

    const panel = element('div', 'qp-panel');
    panel.id = 'panel';
    panel.hidden = true;
    panel.style.setProperty('--qp-background', pictures.background ? `url("${pictures.background}")` : 'none');
    const strip = element('div', 'qp-strip', panel);
    const controls = {};
    for (const b of Buttons) {
      const button = element('button', 'qp-button qp-' + b.id, strip);
      button.type = 'button';
      button.title = b.hint;
      button.setAttribute('aria-label', b.hint);
      button.style.setProperty('--qp-left', b.left + 'px');
      button.style.setProperty('--qp-top', b.top + 'px');
      button.style.setProperty('--qp-width', b.width + 'px');
      button.style.setProperty('--qp-height', b.height + 'px');
      const img = element('img', '', button);
      img.alt = '';
      img.draggable = false;
      const control = { layout: b, button, img, mouse: 'normal', checked: false, enabled: true };
      controls[b.id] = control;
      button.addEventListener('pointerenter', () => setMouse(control, 'active'));
      button.addEventListener('pointerleave', () => setMouse(control, 'normal'));
      button.addEventListener('pointerdown', () => setMouse(control, 'down'));
      button.addEventListener('pointerup', () => setMouse(control, 'active'));
      button.addEventListener('click', (event) => {
        event.stopPropagation();
        if (!control.enabled) return;
        press(b.id, control);
      });
      paint(control);
    }
    const volumeLabel = element('span', 'qp-volume', strip);
    const texts = element('div', 'qp-texts', strip);
    const titleLabel = element('span', 'qp-title', texts);
    const descriptionLabel = element('span', 'qp-description', texts);
    // The album's words as text: textContent, never markup.
    titleLabel.textContent = options.title || '';
    titleLabel.title = options.title || '';
    descriptionLabel.textContent = options.description || '';
    descriptionLabel.title = options.description || '';

    const grid = element('div', 'qp-thumbs', panel);
    const cells = [];
    for (let i = 0; i < options.count; i++) {
      const cell = element('button', 'qp-thumb', grid);
      cell.type = 'button';
      const caption = i === 0 ? 'Cover Page' : 'Page ' + i;
      cell.title = caption;
      cell.setAttribute('aria-label', caption);
      cell.dataset.page = String(i);
      cell.addEventListener('click', (event) => {
        event.stopPropagation();
        if (state().page !== i) act.goto(i); // the selected one asks for nothing
        sync();
      });
      cells.push(cell);
    }

    // The thumbnails go into the grid when it is first opened; the browser decodes only
    // those near the grid's view.
    let filled = false;
    function fillGrid() {
      if (filled) return;
      filled = true;
      cells.forEach((cell, i) => {
        const source = options.thumbnail(i);
        if (!source) return;
        const img = element('img', '', cell);
        img.alt = '';
        img.draggable = false;
        img.loading = 'lazy';
        img.decoding = 'async';
        img.src = source;
      });
    }

    function setMouse(control, mouse) {
      control.mouse = mouse;
      paint(control);
    }

    function paint(control) {
      const source = rules.picture(control.layout.id, pictures, control);
      if (control.img.getAttribute('src') !== source) control.img.src = source;
    }

    function press(id, control) {
      if (control.layout.check) control.checked = !control.checked;
      switch (id) {
        case 'first': act.first(); break;
        case 'previous': act.previous(); break;
        case 'next': act.next(); break;
        case 'last': act.last(); break;
        case 'slideshow': act.slideShow(control.checked); break;
        case 'sound': act.music(control.checked); break;
        case 'volume-up': act.volumeUp(); break;
        case 'volume-down': act.volumeDown(); break;
        case 'thumbview': setExpanded(control.checked); break;
        case 'close': act.close(); break;
      }
      sync();
    }

    function viewport() {
      return { width: window.innerWidth, height: window.innerHeight };
    }

    function place(left, top) {
      const view = viewport();
      position = rules.snap(left, top, panel.offsetWidth, panel.offsetHeight, view.width, view.height);
      panel.style.left = position.left + 'px';
      panel.style.top = position.top + 'px';
    }

    // The layout for this viewport; a desktop panel is kept within it by the snapping
    // rule, as the player's is after it grows.
    function layout() {
      compact = rules.compact(window.innerWidth, matchMedia('(pointer: coarse)').matches);
      panel.classList.toggle('qp-compact', compact);
      panel.classList.toggle('qp-expanded', expanded);
      if (compact) {
        panel.style.left = panel.style.top = '';
      } else {
        panel.style.height = (expanded ? ExpandedHeight : CollapsedHeight) + 'px';
        if (shown) place(position.left, position.top);
      }
      if (compact) panel.style.height = '';
    }

    function setExpanded(on) {
      expanded = on;
      controls.thumbview.checked = on;
      paint(controls.thumbview);
      if (on) fillGrid();
      layout();
      if (on) scrollToSelected();
    }

    function scrollToSelected() {
      const cell = cells[state().page];
      if (cell && expanded && shown) cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }

    // The page's state into the controls: the page buttons that lead somewhere, the
    // checked switches, the volume number, the selected thumbnail.
    function sync() {
      const s = state();
      const enable = { first: s.page > 0, previous: s.page > 0, next: s.page < options.count - 1,
                       last: s.page < options.count - 1 };
      for (const [id, on] of Object.entries(enable)) {
        controls[id].enabled = on;
        controls[id].button.disabled = !on;
      }
      controls.slideshow.checked = s.playing;
      const hasMusic = s.music !== null;
      controls.sound.checked = !!s.music;
      for (const b of Buttons) if (b.music) controls[b.id].button.hidden = !hasMusic;
      volumeLabel.hidden = !hasMusic;
      volumeLabel.textContent = String(s.volume);
      for (const control of Object.values(controls)) paint(control);
      cells.forEach((cell, i) => cell.classList.toggle('qp-selected', i === s.page));
      scrollToSelected();
    }

    // The countdown to hiding, restarted by every input while the panel is shown; it
    // runs exactly while the panel is shown.
    function restartHide() {
      if (!shown) return;
      hideAt = rules.hideAt(now());
      schedule();
    }
    function schedule() {
      clearTimeout(hideTimer);
      hideTimer = null;
      if (!shown) return;
      if (rules.due(hideAt, now())) {
        hide();
        return;
      }
      hideTimer = setTimeout(schedule, hideAt - now());
    }

    function show() {
      if (shown) return;
      shown = true;
      panel.hidden = false;
      sync();
      layout();
      restartHide();
    }
    function hide() {
      shown = false;
      drag = null;
      panel.hidden = true;
      clearTimeout(hideTimer);
      hideTimer = null;
    }
    function toggle() {
      if (shown) hide();
      else show();
    }

    // Dragging by the background (a press on a button, a text or the grid is not a
    // drag); only with a mouse on a desktop layout.
    panel.addEventListener('pointerdown', (event) => {
      restartHide();
      if (compact || event.pointerType !== 'mouse') return;
      if (event.target !== panel && event.target !== strip) return;
      drag = { start: { ...position }, press: { x: event.clientX, y: event.clientY }, pointerId: event.pointerId };
      panel.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    panel.addEventListener('pointermove', (event) => {
      if (!drag || event.pointerId !== drag.pointerId) return;
      const view = viewport();
      const to = rules.drag(drag.start, drag.press, { x: event.clientX, y: event.clientY }, panel.offsetWidth,
                            panel.offsetHeight, view.width, view.height);
      position = to;
      panel.style.left = to.left + 'px';
      panel.style.top = to.top + 'px';
    });
    const endDrag = (event) => {
      if (drag && event.pointerId === drag.pointerId) drag = null;
    };
    panel.addEventListener('pointerup', endDrag);
    panel.addEventListener('pointercancel', endDrag);
    // A click leaves the keyboard focus where it was, as the player's buttons take none:
    // the player's keys keep working after a click on the panel.
    panel.addEventListener('mousedown', (e) => {
      if (e.target.closest('button')) e.preventDefault();
    });
    // Nothing on the panel reaches the photo: a press here is no tap on it.
    for (const type of ['pointerdown', 'pointerup', 'click']) panel.addEventListener(type, (e) => e.stopPropagation());

    // Pointer input anywhere restarts the countdown while the panel is shown.
    for (const type of ['pointermove', 'pointerdown', 'wheel'])
      window.addEventListener(type, restartHide, { passive: true, capture: true });
    window.addEventListener('resize', layout);

    options.container.appendChild(panel);
    layout();

    return {
      element: panel,
      shown: () => shown,
      show,
      hide,
      toggle,
      sync,
      // F5: the thumbnail view's button inverted, as its click would.
      toggleThumbs: () => setExpanded(!expanded),
      // Stops the panel's clock and moves it on by ms, as if that time had passed.
      advanceClock(ms) {
        frozen = now() + ms;
        schedule();
      },
    };
  }

  return { create, rules };
})();
