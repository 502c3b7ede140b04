// The web engine under node (V8, as in Chromium) beside the native engine, in one run:
// median ms of one transition frame per id over the 25 frames of a transition at
// 1920 x 1080, the canvas turned into RGBA for the page, and a 12-megapixel photo
// fitted to the screen.
//   node bench/WebEngineBench.js ENGINE_JS [EFFECTS_BENCH] [REPEATS]
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');

const [engineJs, effectsBench, repeatsText] = process.argv.slice(2);
if (!engineJs) {
  console.error('usage: node bench/WebEngineBench.js ENGINE_JS [EFFECTS_BENCH] [REPEATS]');
  process.exit(2);
}
const repeats = Math.max(1, Number(repeatsText) || 3);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;

function noise(engine, width, height, seed) {
  const bytes = width * height * 4, p = engine._qe_alloc(bytes);
  const heap = engine.HEAPU8;
  for (let i = 0; i < bytes; i += 4) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    heap[p + i] = seed >>> 8 & 255;
    heap[p + i + 1] = seed >>> 16 & 255;
    heap[p + i + 2] = seed >>> 24;
    heap[p + i + 3] = 255;
  }
  return p;
}

function nativeMedians() {
  if (!effectsBench) return null;
  const out = execFileSync(path.resolve(effectsBench), [String(repeats)], { encoding: 'utf8' });
  const hd = out.slice(0, out.indexOf('3840x2160'));
  const medians = new Map();
  for (const m of hd.matchAll(/id\s+(\d+)\s+([\d.]+) ms/g)) medians.set(Number(m[1]), Number(m[2]));
  return medians;
}

require(path.resolve(engineJs))().then((engine) => {
  const w = 1920, h = 1080;
  engine._qe_set_canvas(w, h);
  for (const page of [0, 1]) {
    const p = noise(engine, w, h, page + 1);
    engine._qe_set_photo(page, p, w, h);
    engine._qe_free(p);
  }
  engine._qe_begin_show(1, 3000, 0, 0, 1, 2, 12345);
  const web = new Map();
  for (let id = 1; id <= 35; id++) {
    const times = [];
    for (let r = 0; r < repeats; r++) {
      engine._qe_paint_photo(0);
      for (let progress = 4; progress <= 100; progress += 4) {
        const t0 = now();
        engine._qe_paint_show_frame(id, 1, progress);
        times.push(now() - t0);
      }
    }
    web.set(id, median(times));
  }
  const native = nativeMedians();
  console.log(`${w}x${h}  median ms per transition frame over 25 frames x ${repeats}`);
  console.log(`  id    web   native${native ? '' : ' (give EFFECTS_BENCH)'}`);
  for (let id = 1; id <= 35; id++)
    console.log(`  ${String(id).padStart(2)}  ${web.get(id).toFixed(3).padStart(6)}  ${native ? native.get(id).toFixed(3).padStart(6) : ''}`);
  const slowest = (m) => [...m.entries()].sort((a, b) => b[1] - a[1])[0];
  const [webId, webMs] = slowest(web);
  console.log(`  slowest: web id ${webId} ${webMs.toFixed(3)} ms` +
              (native ? `, native id ${slowest(native)[0]} ${slowest(native)[1].toFixed(3)} ms` : ''));

  const rgba = [];
  for (let r = 0; r < 25 * repeats; r++) {
    const t0 = now();
    engine._qe_canvas_rgba();
    rgba.push(now() - t0);
  }
  console.log(`  the canvas as RGBA for the page: ${median(rgba).toFixed(3)} ms`);

  // A 12-megapixel photo (4000 x 3000) fitted to the screen: what a step to a photo
  // not fitted yet costs on top of its decode.
  const p = noise(engine, 4000, 3000, 7);
  engine._qe_set_photo(2, p, 4000, 3000);
  engine._qe_free(p);
  const fits = [];
  for (let r = 0; r < repeats; r++) {
    engine._qe_set_canvas(w, h - 1); // drops what is fitted
    engine._qe_set_canvas(w, h);
    const t0 = now();
    engine._qe_paint_photo(2);
    fits.push(now() - t0);
  }
  console.log(`  a 4000x3000 photo fitted to ${w}x${h}: ${median(fits).toFixed(1)} ms`);
}).catch((e) => {
  console.error(e.message);
  process.exit(1);
});
