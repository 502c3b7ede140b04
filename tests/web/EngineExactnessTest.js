// The web engine draws what the player draws: fitted photos equal `quillane-album fit`
// and transition frames equal `quillane-album frame`, byte for byte, for every
// transition, on the portable fit kernels the WebAssembly build runs.
//
// node EngineExactnessTest.js QUILLANE_ALBUM ENGINE_JS WORK_DIR
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { readPpm, readPng, rgbOfRgba, rgbaOfRgb, firstDifference } = require('./PictureFiles');

const [tool, engineJs, work] = process.argv.slice(2).map((a) => a && path.resolve(a));
if (!work) {
  console.error('usage: node EngineExactnessTest.js QUILLANE_ALBUM ENGINE_JS WORK_DIR');
  process.exit(2);
}
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const at = (name) => path.join(work, name);
const run = (program, args) => execFileSync(program, args, { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });

// Two photos of fine detail (a fit or a copy one pixel off shows): a landscape and a
// portrait, odd sides, so bars and centring are tried both ways.
const photos = [
  { file: 'landscape.jpg', width: 173, height: 131, make: ['-seed', '11', '-size', '173x131', 'plasma:fractal'] },
  { file: 'portrait.jpg', width: 97, height: 143, make: ['-seed', '5', '-size', '97x143', 'plasma:fractal'] },
];
for (const photo of photos) run('convert', [...photo.make, '-quality', '90', at(photo.file)]);

// Canvases: the photo's own size (a plain copy), smaller (the tent resampling), larger
// (the bilinear enlargement), very narrow and tall, and a single pixel.
const canvases = [[173, 131], [120, 90], [320, 200], [41, 150], [1, 1], [97, 61], [64, 64]];

let failures = 0;
function check(what, expected, actual, width, height) {
  const difference = firstDifference(expected, actual, width, height);
  if (difference) {
    failures++;
    console.error(`FAIL ${what}: ${difference}`);
  }
}

require(engineJs)().then((engine) => {
  const call = (name, ...args) => {
    const result = engine[`_${name}`](...args);
    if (result < 0) throw new Error(`${name}: ${engine.UTF8ToString(engine._qe_error())}`);
    return result;
  };
  const canvasRgb = (width, height) => {
    const p = engine._qe_canvas_rgba();
    return rgbOfRgba(engine.HEAPU8.subarray(p, p + width * height * 4), width, height);
  };

  // The decoded photos, as the player decodes them: the fit at the photo's own size.
  photos.forEach((photo, page) => {
    const ppm = at(`${photo.file}.decoded.ppm`);
    run(tool, ['fit', at(photo.file), String(photo.width), String(photo.height), ppm]);
    const decoded = readPpm(ppm);
    const rgba = rgbaOfRgb(decoded.rgb, decoded.width, decoded.height);
    const p = engine._qe_alloc(rgba.length);
    engine.HEAPU8.set(rgba, p);
    call('qe_set_photo', page, p, decoded.width, decoded.height);
    engine._qe_free(p);
  });

  // Every photo on every canvas, on each portable kernel.
  for (const [width, height] of canvases)
    photos.forEach((photo, page) => {
      const ppm = at(`fit-${page}-${width}x${height}.ppm`);
      run(tool, ['fit', at(photo.file), String(width), String(height), ppm]);
      const expected = readPpm(ppm).rgb;
      for (const kernel of ['plain16', 'plain32']) {
        if (engine.ccall('qe_set_fit_kernel', 'number', ['string'], [kernel]) < 0)
          throw new Error(engine.UTF8ToString(engine._qe_error()));
        call('qe_set_canvas', 1, 1); // a fresh size: nothing fitted before is kept
        call('qe_set_canvas', width, height);
        call('qe_paint_photo', page);
        check(`fit of ${photo.file} to ${width}x${height} (${kernel})`, expected, canvasRgb(width, height), width,
              height);
      }
    });

  // Every transition once, at progress steps from first to last (0 and 100 too), on
  // canvases of several shapes, with seeds across the range; the random ones again
  // with other seeds.
  const progresses = [4, 36, 52, 68, 96, 100, 0, 20, 44, 80, 12, 60, 88];
  const sizes = [[120, 90], [97, 61], [64, 64], [41, 150], [320, 200]];
  const seeds = [0, 1, 12345, 4294967295, 777, 2026];
  const table = [];
  for (let id = 1; id <= 35; id++)
    table.push({ id, progress: progresses[id % progresses.length], size: sizes[id % sizes.length],
                 seed: seeds[id % seeds.length] });
  for (const id of [13, 14, 16, 17, 27, 28, 31, 32, 33, 34, 35]) // the ones that draw random numbers
    table.push({ id, progress: 48, size: [120, 90], seed: 99 + id });
  // An id that draws nothing leaves the screen as it is.
  table.push({ id: 0, progress: 40, size: [120, 90], seed: 3 }, { id: 200, progress: 40, size: [64, 64], seed: 3 });

  for (const kernel of ['plain16', 'plain32']) {
    engine.ccall('qe_set_fit_kernel', 'number', ['string'], [kernel]);
    for (const { id, progress, size: [width, height], seed } of table) {
      const from = at(`fit-0-${width}x${height}.ppm`), to = at(`fit-1-${width}x${height}.ppm`);
      const png = at(`frame-${id}-${progress}-${width}x${height}-${seed}.png`);
      if (!fs.existsSync(png))
        run(tool, ['frame', '--id', String(id), '--progress', String(progress), '--size', `${width}x${height}`,
                   '--from', from, '--to', to, '--seed', String(seed), png]);
      call('qe_set_canvas', width, height);
      call('qe_paint_transition', id, 0, 1, progress, seed);
      check(`transition ${id} at ${progress} on ${width}x${height}, seed ${seed} (${kernel})`, readPng(png).rgb,
            canvasRgb(width, height), width, height);
    }
  }

  // Photos decoded by the engine from their JPEG bytes, then fitted, equal the player's
  // frame: each of the decoder's paths (chroma upsampling of 4:2:0 and 4:2:2, a
  // progressive scan, grey, CMYK's conversion) on a canvas smaller and one larger.
  const jpegs = [
    { what: 'baseline 4:2:0', make: ['-sampling-factor', '2x2', '-quality', '85'] },
    { what: 'progressive 4:2:2', make: ['-sampling-factor', '2x1', '-interlace', 'JPEG', '-quality', '75'] },
    { what: 'progressive 4:4:4', make: ['-sampling-factor', '1x1', '-interlace', 'JPEG', '-quality', '95'] },
    { what: 'grey', make: ['-colorspace', 'Gray', '-quality', '90'] },
    { what: 'CMYK', make: ['-colorspace', 'CMYK', '-quality', '90'] },
  ];
  jpegs.forEach(({ what, make }, i) => {
    const file = at(`decode-${i}.jpg`);
    run('convert', ['-seed', String(40 + i), '-size', '151x113', 'plasma:fractal', ...make, file]);
    const bytes = fs.readFileSync(file);
    const p = engine._qe_alloc(bytes.length);
    engine.HEAPU8.set(bytes, p);
    call('qe_set_jpeg', 20 + i, p, bytes.length);
    engine._qe_free(p);
    for (const [width, height] of [[151, 113], [100, 100], [330, 190]]) {
      const ppm = at(`decode-${i}-${width}x${height}.ppm`);
      run(tool, ['fit', file, String(width), String(height), ppm]);
      call('qe_set_canvas', width, height);
      call('qe_paint_photo', 20 + i);
      check(`${what} JPEG decoded and fitted to ${width}x${height}`, readPpm(ppm).rgb, canvasRgb(width, height),
            width, height);
    }
  });
  // Bytes that are no photo are refused with the decoder's reason, and the page's
  // photo stays as it was.
  const junk = engine._qe_alloc(4);
  engine.HEAPU8.set([0xff, 0xd8, 0xff, 0x00], junk);
  if (engine._qe_set_jpeg(20, junk, 4) >= 0 || !/JPEG/.test(engine.UTF8ToString(engine._qe_error()))) {
    failures++;
    console.error('FAIL a damaged JPEG is refused with the decoder\'s message');
  }
  engine._qe_free(junk);
  call('qe_paint_photo', 20);

  // A failing call changes nothing and says why.
  const before = Buffer.from(canvasRgb(64, 64));
  if (engine._qe_paint_photo(7) >= 0 || !/photo 7 is not loaded/.test(engine.UTF8ToString(engine._qe_error()))) {
    failures++;
    console.error('FAIL painting a photo that is not loaded is refused with a message naming it');
  }
  check('the canvas after a refused call', before, canvasRgb(64, 64), 64, 64);

  if (failures) {
    console.error(`${failures} comparisons failed`);
    process.exit(1);
  }
  console.log(`${canvases.length * photos.length * 2} fits, ${table.length * 2} frames and ${jpegs.length * 3} ` +
              'decoded photos equal the player\'s');
}).catch((e) => {
  // Said here: the engine module's own handler would print the whole module with it.
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
