// The album's slide show in a web page. The engine (the player's own C++, as
// WebAssembly) decides everything the show is made of: the fitted photos, every
// transition frame, the next photo and transition, the pacing. This script only makes
// the page: the canvas, the timers, the keys and touches, loading photos as needed.
(function () {
  'use strict';

  const show = JSON.parse(document.getElementById('quillane-show').textContent);
  const canvas = document.getElementById('show');
  const context = canvas.getContext('2d', { alpha: false });
  const playButton = document.getElementById('play');
  const failureBox = document.getElementById('failure');
  const music = QuillaneAudio(document.getElementById('music')); // Audio.js

  // #seed=N draws the random orders from N (as the video's --seed does); #autoplay
  // starts the show without the tap.
  const options = { seed: null, autoplay: false };
  for (const part of location.hash.replace(/^#/, '').split(/[&;,]/)) {
    const [key, value] = part.split('=');
    if (key === 'seed' && /^\d+$/.test(value || '')) options.seed = Number(value) >>> 0;
    if (key === 'autoplay') options.autoplay = true;
  }

  let engine = null;
  let rules = null; // the engine's pacing: tick, frame and progress step
  let current = 0; // the photo on the screen (the one a transition goes to, while it runs)
  let next = -1; // the photo the show steps to next, drawn when the current one came
  let playing = false;
  let ticksLeft = 0;
  let tickTimer = null;
  let transition = null; // { effect, to, progress, timer } while one is drawn
  let engineProgress = 0; // where the engine's last transition ended
  let panel = null; // the control panel, once the engine is there
  const loaded = new Set();

  function fail(error) {
    const message = error && error.message ? error.message : String(error);
    console.error('quillane: ' + message);
    failureBox.textContent = message;
    failureBox.hidden = false;
    window.quillaneFailure = message;
  }

  // An engine call; a refusal becomes an Error with the engine's reason.
  function call(name, ...args) {
    const result = engine['_' + name](...args);
    if (result < 0) throw new Error(name + ': ' + engine.UTF8ToString(engine._qe_error()));
    return result;
  }

  // The photos after the first come after the page's script: there once the page is read.
  const pageRead = new Promise((resolve) => {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', resolve, { once: true });
    else resolve();
  });

  function inlineBytes(page) {
    const element = document.getElementById('photo-' + page);
    if (!element && document.readyState === 'loading') return null;
    if (!element) throw new Error('the page holds no photo ' + page);
    const text = atob(element.textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // A page served as a site fetches each photo's file as the show comes to it (a page
  // with its photos inlined has them at once). page -> its bytes, or the promise of them.
  const fetched = new Map();
  function fetchPhoto(page) {
    if (page < 0 || loaded.has(page)) return Promise.resolve();
    if (!show.photoFiles) return pageRead;
    let got = fetched.get(page);
    if (!got) {
      const file = show.photoFiles[page];
      got = fetch(file)
        .then((response) => {
          if (!response.ok) throw new Error('photo ' + page + ' (' + file + ') did not load: ' + response.status);
          return response.arrayBuffer();
        })
        .then((buffer) => {
          if (fetched.get(page) === got) fetched.set(page, new Uint8Array(buffer));
        }, (e) => {
          if (fetched.get(page) === got) fetched.delete(page);
          throw e;
        });
      fetched.set(page, got);
    }
    return got instanceof Uint8Array ? Promise.resolve() : got;
  }

  // The photo's bytes when the page has them now; else null, and they are on their way.
  function photoBytes(page) {
    if (!show.photoFiles) return inlineBytes(page);
    const got = fetched.get(page);
    if (got instanceof Uint8Array) return got;
    fetchPhoto(page).catch(fail);
    return null;
  }

  // Decodes a photo into the engine unless it is there already; false while its bytes
  // are still on their way.
  function load(page) {
    if (page < 0 || loaded.has(page)) return true;
    const bytes = photoBytes(page);
    if (!bytes) return false;
    const p = engine._qe_alloc(bytes.length);
    try {
      engine.HEAPU8.set(bytes, p);
      call('qe_set_jpeg', page, p, bytes.length);
    } finally {
      engine._qe_free(p);
    }
    call('qe_prepare', page); // fitted now, ahead of its step
    fetched.delete(page); // the engine holds it now
    loaded.add(page);
    return true;
  }

  // Only the photo shown and the next one stay decoded (and what a call needs now).
  function keepOnly(...pages) {
    for (const page of [...fetched.keys()])
      if (!pages.includes(page)) fetched.delete(page);
    for (const page of [...loaded])
      if (!pages.includes(page)) {
        engine._qe_drop_photo(page);
        loaded.delete(page);
      }
  }

  // The engine paints in the page's byte order where an ImageData views it: no copy in
  // JavaScript, only the browser's upload. The view is made again when the engine's
  // memory grows (its old buffer is gone then) or the canvas moves.
  let view = null;
  function present() {
    const width = canvas.width, height = canvas.height;
    const p = engine._qe_canvas_rgba();
    if (!view || view.buffer !== engine.HEAPU8.buffer || view.p !== p || view.image.width !== width ||
        view.image.height !== height) {
      const pixels = new Uint8ClampedArray(engine.HEAPU8.buffer, p, width * height * 4);
      view = { buffer: engine.HEAPU8.buffer, p, image: new ImageData(pixels, width, height) };
    }
    context.putImageData(view.image, 0, 0);
  }

  // The canvas covers the viewport in device pixels.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(window.innerWidth * ratio));
    const height = Math.max(1, Math.round(window.innerHeight * ratio));
    canvas.style.width = window.innerWidth + 'px';
    canvas.style.height = window.innerHeight + 'px';
    if (canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    call('qe_set_canvas', width, height);
    // The engine keeps photos fitted to the old size only: they are decoded again.
    for (const page of [...loaded])
      if (!engine._qe_has_photo(page)) loaded.delete(page);
    return true;
  }

  function paintPhoto(page) {
    if (!load(page)) {
      // Painted when its file is here, unless the show has moved on by then.
      fetchPhoto(page).then(guarded(() => {
        if (current === page && !transition) paintPhoto(page);
      }), fail);
      return;
    }
    call('qe_paint_photo', page);
    present();
  }

  function holdTicks(page) {
    return Math.max(1, Math.ceil(show.holds[page] / rules.tick));
  }

  function endTransition() {
    if (!transition) return;
    clearTimeout(transition.timer);
    transition = null;
  }

  // The photo that came (by the show or by hand) is shown; the next is drawn and
  // prepared.
  function arrived(page) {
    current = page;
    if (panel) panel.sync();
    next = engine._qe_next_photo(page);
    keepOnly(current, next);
    try {
      const ahead = next;
      if (!load(ahead)) fetchPhoto(ahead).then(() => next === ahead && load(ahead)).catch(fail);
    } catch (e) {
      fail(e); // shown when the show reaches it
    }
  }

  function frame() {
    const t = transition;
    call('qe_paint_show_frame', t.effect, t.to, t.progress);
    present();
    engineProgress = t.progress;
    t.progress += rules.step;
    if (t.progress <= 100) {
      t.timer = setTimeout(guarded(frame), rules.frame);
      return;
    }
    transition = null;
    ticksLeft = holdTicks(current);
    keepOnly(current, next);
  }

  function step() {
    const to = next;
    if (to < 0) return; // the show stands still
    if (!load(to)) {
      ticksLeft = 1; // its file is not here yet: the next tick tries again
      return;
    }
    arrived(to);
    const effect = engine._qe_next_effect();
    ticksLeft = holdTicks(to);
    if (effect === 0) {
      paintPhoto(to);
      return;
    }
    transition = { effect, to, progress: engine._qe_draws_progress0(engineProgress) ? 0 : rules.step, timer: null };
    frame();
  }

  function tick() {
    if (transition) return; // a photo's time runs once its transition is drawn
    if (--ticksLeft <= 0) step();
  }

  function setPlaying(on) {
    if (on === playing) return;
    playing = on;
    clearInterval(tickTimer);
    tickTimer = null;
    if (on) {
      ticksLeft = holdTicks(current);
      tickTimer = setInterval(guarded(tick), rules.tick);
    }
    if (panel) panel.sync();
  }

  // A move by hand ends the slide show, as in the player, and shows the photo at once.
  function goTo(page) {
    if (!Number.isInteger(page) || page < 0 || page >= show.photoCount) return;
    setPlaying(false);
    endTransition();
    if (page === current) return;
    paintPhoto(page);
    arrived(page);
  }

  function start() {
    playButton.hidden = true;
    setPlaying(true);
    // The music starts with the show: a browser lets sound start only after a tap.
    music.start();
  }

  // The tap on Play (or #autoplay): the show starts, and the panel comes up as the
  // player's does once its window is shown.
  function begin() {
    start();
    panel.show();
  }

  function setMusic(on) {
    if (on !== music.on()) music.toggle();
    if (panel) panel.sync();
  }

  // The player's close: the show stops and the page leaves full screen.
  function close() {
    setPlaying(false);
    endTransition();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

  function stepVolume(steps) {
    music.step(steps);
    if (panel) panel.sync();
  }

  function guarded(f) {
    return function (...args) {
      try {
        return f.apply(this, args);
      } catch (e) {
        setPlaying(false);
        endTransition();
        fail(e);
      }
    };
  }

  // The player's keys (Page Up/Down, Home, End, F2, F3, keypad + and -, Esc), and the
  // arrows and space that a phone's or tablet's keyboard offers instead.
  function keyDown(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    // Space or Enter on a control that has the focus (reached with Tab) is that control's.
    if ((event.key === ' ' || event.key === 'Enter') && event.target.closest && event.target.closest('button')) return;
    const keypad = event.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD;
    switch (event.key) {
      case 'PageDown': case 'ArrowRight': case 'ArrowDown': goTo(Math.min(current + 1, show.photoCount - 1)); break;
      case 'PageUp': case 'ArrowLeft': case 'ArrowUp': goTo(Math.max(current - 1, 0)); break;
      case 'Home': goTo(0); break;
      case 'End': goTo(show.photoCount - 1); break;
      case 'F2': case ' ':
        if (!playing) start();
        else setPlaying(false);
        break;
      case 'Escape': close(); break;
      case '+': if (!keypad) return; stepVolume(1); break;
      case '-': if (!keypad) return; stepVolume(-1); break;
      case 'F3': setMusic(!music.on()); break; // the player's music key, never the browser's find
      case 'F4': panel.toggle(); break;
      case 'F5': panel.toggleThumbs(); break;
      default: return;
    }
    event.preventDefault();
  }

  // A swipe left shows the next photo, a swipe right the one before; a tap (or a
  // click) shows or hides the panel.
  let touchStart = null;
  function pointerDown(event) {
    touchStart = { x: event.clientX, y: event.clientY };
  }
  function pointerUp(event) {
    if (!touchStart) return;
    const dx = event.clientX - touchStart.x, dy = event.clientY - touchStart.y;
    touchStart = null;
    if (Math.abs(dx) < 10 && Math.abs(dy) < 10) {
      panel.toggle();
      return;
    }
    if (Math.abs(dx) < 40 || Math.abs(dx) < Math.abs(dy)) return;
    goTo(dx < 0 ? Math.min(current + 1, show.photoCount - 1) : Math.max(current - 1, 0));
  }

  function resized() {
    if (!fitCanvas()) return;
    // A transition under way ends on its photo, fitted anew.
    endTransition();
    paintPhoto(current);
  }

  const api = {
    canvas: () => canvas,
    goto: (page) => guarded(goTo)(page),
    // Paints the frame `quillane-album frame` paints for these two photos fitted to
    // the canvas, and stops the show so that nothing paints over it.
    paintTransition(effectId, fromPage, toPage, progress, seed) {
      setPlaying(false);
      endTransition();
      const paint = () => {
        load(fromPage);
        load(toPage);
        call('qe_paint_transition', effectId, fromPage, toPage, progress, seed >>> 0);
        present();
        keepOnly(current, next, fromPage, toPage);
      };
      if (load(fromPage) && load(toPage)) return paint();
      // A site's photos not fetched yet: painted once they are (a promise of it).
      return Promise.all([fetchPhoto(fromPage), fetchPhoto(toPage)]).then(paint);
    },
    // Takes the panel's clock off the wall clock and moves it on by ms, as if that time
    // had passed (for tests of its hiding: from then on only this call moves it).
    advancePanelClock: (ms) => panel.advanceClock(ms),
    state: () => ({
      page: current,
      playing,
      volume: music.volume(),
      panelShown: !!panel && panel.shown(),
      audio: music.state(),
    }),
    audioLevel: () => music.level(),
  };

  document.title = show.title || document.title;
  // A site's photo 0 is fetched while the engine starts.
  Promise.all([QuillaneEngine(), fetchPhoto(0)])
    .then(([module]) => {
      engine = module;
      rules = {
        tick: engine._qe_tick_ms(),
        frame: engine._qe_frame_ms(),
        step: engine._qe_progress_step(),
      };
      const effects = show.effects;
      const p = engine._qe_alloc(Math.max(1, effects.length));
      engine.HEAPU8.set(effects, p);
      const seed = options.seed !== null ? options.seed : crypto.getRandomValues(new Uint32Array(1))[0];
      try {
        call('qe_begin_show', show.photoOrder, show.interval, p, effects.length, show.effectOrder, show.photoCount,
             seed);
      } finally {
        engine._qe_free(p);
      }
      const pictures = JSON.parse(document.getElementById('quillane-panel').textContent);
      panel = QuillanePanel.create({
        container: document.body,
        pictures,
        title: show.title,
        description: show.description,
        count: show.photoCount,
        thumbnail(page) {
          const element = document.getElementById('thumb-' + page);
          return element ? 'data:image/jpeg;base64,' + element.textContent.trim() : '';
        },
        state: () => ({
          page: current,
          playing,
          music: music.present ? music.on() : null,
          volume: Math.round(music.volume() * 16), // in sixteenths, as the keys step it
        }),
        act: {
          first: guarded(() => goTo(0)),
          previous: guarded(() => goTo(Math.max(current - 1, 0))),
          next: guarded(() => goTo(Math.min(current + 1, show.photoCount - 1))),
          last: guarded(() => goTo(show.photoCount - 1)),
          // The show alone, as the player's button: the music stays as it is.
          slideShow: guarded((on) => {
            if (on) playButton.hidden = true;
            setPlaying(on);
          }),
          music: setMusic,
          volumeUp: () => stepVolume(1),
          volumeDown: () => stepVolume(-1),
          close: guarded(close),
          goto: guarded(goTo),
        },
      });
      fitCanvas();
      paintPhoto(0);
      performance.mark('quillane-photo-0'); // for benchmarks: open to photo 0 painted
      return pageRead;
    })
    .then(() => {
      // The rest once every photo inlined in the page is there to step to.
      arrived(0);
      window.quillane = api;
      window.addEventListener('resize', guarded(resized));
      document.addEventListener('keydown', guarded(keyDown));
      canvas.addEventListener('pointerdown', pointerDown);
      canvas.addEventListener('pointerup', guarded(pointerUp));
      playButton.addEventListener('click', guarded(() => {
        const root = document.documentElement;
        if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
        begin();
      }));
      if (options.autoplay) begin();
    })
    .catch(fail);
})();
