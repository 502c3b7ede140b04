// The web engine's show: the next photo and transition by the album's orders (worked
// examples), the same draws again from the same seed, a show's transition frames drawn
// from the show's own generator, and photos kept only fitted where a show asks so.
//
// node EngineShowTest.js ENGINE_JS
'use strict';
const path = require('path');

const engineJs = process.argv[2] && path.resolve(process.argv[2]);
if (!engineJs) {
  console.error('usage: node EngineShowTest.js ENGINE_JS');
  process.exit(2);
}
const Forward = 1, Backward = 2, Random = 0;
const failures = [];
const same = (what, actual, expected) => {
  if (JSON.stringify(actual) !== JSON.stringify(expected))
    failures.push(`${what}: ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`);
};

require(engineJs)().then((engine) => {
  const begin = (photoOrder, effects, effectOrder, photoCount, seed) => {
    const p = engine._qe_alloc(Math.max(effects.length, 1));
    engine.HEAPU8.set(effects, p);
    if (engine._qe_begin_show(photoOrder, 3000, p, effects.length, effectOrder, photoCount, seed) < 0)
      throw new Error(engine.UTF8ToString(engine._qe_error()));
    engine._qe_free(p);
  };
  const photosFrom = (start, n) => {
    const pages = [];
    for (let page = start; pages.length < n; pages.push(page)) page = engine._qe_next_photo(page);
    return pages;
  };
  const effects = (n) => Array.from({ length: n }, () => engine._qe_next_effect());

  // The orders, step by step.
  const table = [
    { what: 'forward, 3 photos', order: [Forward, [5, 9, 12], Forward, 3], photos: [1, 2, 0, 1], effects: [5, 9, 12, 5] },
    { what: 'backward, 3 photos', order: [Backward, [5, 9, 12], Backward, 3], photos: [2, 1, 0, 2], effects: [12, 9, 5, 12] },
    { what: 'one photo stands still', order: [Forward, [7], Forward, 1], photos: [-1], effects: [7, 7] },
    { what: 'no transitions', order: [Forward, [], Forward, 2], photos: [1, 0], effects: [0, 0] },
  ];
  for (const { what, order, photos, effects: picks } of table) {
    begin(...order, 1);
    same(`${what}: photos after 0`, photosFrom(0, photos.length), photos);
    same(`${what}: transitions`, effects(picks.length), picks);
  }

  // Random orders: within range, and the same again from the same seed.
  const randomShow = (seed) => {
    begin(Random, [3, 14, 15, 26, 35], Random, 200, seed);
    return { photos: photosFrom(0, 40), effects: effects(40) };
  };
  const a = randomShow(2026), b = randomShow(2026), c = randomShow(2027);
  same('a random show from the same seed', b, a);
  if (JSON.stringify(a) === JSON.stringify(c)) failures.push('another seed draws the same random show');
  if (!a.photos.every((p) => p >= 0 && p < 200)) failures.push(`a random photo outside 0..199: ${a.photos}`);
  if (!a.effects.every((e) => [3, 14, 15, 26, 35].includes(e))) failures.push(`a pick outside the list: ${a.effects}`);

  // A show's frame draws from the show's generator: right after the show begins with
  // seed S, it is the frame that a generator seeded with S draws.
  const w = 96, h = 64, photo = engine._qe_alloc(w * h * 4);
  for (let i = 0; i < w * h * 4; i++) engine.HEAPU8[photo + i] = (i * 37 + (i >> 7)) & 255;
  engine._qe_set_photo(0, photo, w, h);
  for (let i = 0; i < w * h * 4; i++) engine.HEAPU8[photo + i] = (i * 11 + (i >> 5)) & 255;
  engine._qe_set_photo(1, photo, w, h);
  engine._qe_free(photo);
  engine._qe_set_canvas(w, h);
  const canvas = () => Buffer.from(engine.HEAPU8.subarray(engine._qe_canvas_rgba(), engine._qe_canvas_rgba() + w * h * 4));
  for (let id = 1; id <= 35; id++) {
    engine._qe_paint_transition(id, 0, 1, 52, 4242);
    const expected = canvas();
    begin(Forward, [id], Forward, 2, 4242);
    engine._qe_paint_photo(0);
    engine._qe_paint_show_frame(id, 1, 52);
    if (!canvas().equals(expected)) failures.push(`transition ${id}: the show's frame is not drawn from its seed`);
  }

  // A show that lets decoded photos go keeps what it shows the same: the photos of
  // pages 2 and 3 set again (the same pixels as 0 and 1), fitted, their decoded pixels
  // dropped; a transition between them paints what one between 0 and 1 does, more fits
  // than the engine otherwise keeps do not push them out, and a new canvas size leaves
  // them to be set again.
  engine._qe_keep_decoded(0);
  const again = engine._qe_alloc(w * h * 4);
  for (const [page, k, shift] of [[2, 37, 7], [3, 11, 5]]) {
    for (let i = 0; i < w * h * 4; i++) engine.HEAPU8[again + i] = (i * k + (i >> shift)) & 255;
    engine._qe_set_photo(page, again, w, h);
    if (engine._qe_prepare(page) < 0) failures.push(`page ${page} is not fitted: ${engine.UTF8ToString(engine._qe_error())}`);
  }
  engine._qe_free(again);
  engine._qe_keep_decoded(1);
  for (const page of [0, 1, 0, 1]) engine._qe_paint_photo(page); // fits of 0 and 1, newer than 2 and 3
  engine._qe_paint_transition(9, 0, 1, 36, 7);
  const fromKept = canvas();
  engine._qe_paint_transition(9, 2, 3, 36, 7);
  if (!canvas().equals(fromKept)) failures.push('photos kept only fitted paint another transition frame');
  same('pages here after fitting', [0, 1, 2, 3].map((p) => engine._qe_has_photo(p)), [1, 1, 1, 1]);
  engine._qe_set_canvas(w + 1, h);
  same('pages here after a new canvas size', [0, 1, 2, 3].map((p) => engine._qe_has_photo(p)), [1, 1, 0, 0]);
  if (engine._qe_paint_photo(2) >= 0) failures.push('a photo let go after its fit is painted at a new size');

  for (const f of failures) console.error(`FAIL ${f}`);
  if (failures.length) process.exit(1);
  console.log('the show steps and draws as the album says');
}).catch((e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
