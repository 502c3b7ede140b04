// Reads the pictures quillane-album writes (binary PPM, 8-bit RGB or RGBA PNG) as RGB
// bytes, for comparing them with the web engine's canvas.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function readPpm(path) {
  const data = fs.readFileSync(path);
  const fields = [];
  let i = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(data[i]))) i++;
    let field = '';
    while (!/\s/.test(String.fromCharCode(data[i]))) field += String.fromCharCode(data[i++]);
    fields.push(field);
  }
  if (fields[0] !== 'P6' || fields[3] !== '255') throw new Error(`${path}: not an 8-bit binary PPM`);
  const width = Number(fields[1]), height = Number(fields[2]);
  return { width, height, rgb: data.subarray(i + 1, i + 1 + width * height * 3) };
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function readPng(path) {
  const data = fs.readFileSync(path);
  let at = 8, width = 0, height = 0, colourType = -1;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at), type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || body[12] !== 0 || (colourType !== 2 && colourType !== 6))
        throw new Error(`${path}: only 8-bit non-interlaced RGB or RGBA PNG is read here`);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const bpp = colourType === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  if (bpp === 3) return { width, height, rgb: rows };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) rows.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}

// RGBA bytes (a canvas's ImageData) as RGB.
function rgbOfRgba(rgba, width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
  }
  return rgb;
}

// RGB bytes as RGBA, opaque.
function rgbaOfRgb(rgb, width, height) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgba[i * 4] = rgb[i * 3];
    rgba[i * 4 + 1] = rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// Where two RGB pictures of width x height first differ, in words; null when equal.
function firstDifference(expected, actual, width, height) {
  if (expected.length !== actual.length) return `${actual.length} bytes, not ${expected.length}`;
  for (let i = 0; i < expected.length; i++)
    if (expected[i] !== actual[i]) {
      const p = Math.floor(i / 3), x = p % width, y = Math.floor(p / width);
      const pixel = (b) => Array.from(b.subarray(p * 3, p * 3 + 3)).join(',');
      let count = 0;
      for (let j = 0; j < width * height; j++)
        if (expected.compare(actual, j * 3, j * 3 + 3, j * 3, j * 3 + 3) !== 0) count++;
      return `pixel (${x}, ${y}) is ${pixel(actual)}, not ${pixel(expected)}; ${count} of ${width * height} pixels differ`;
    }
  return null;
}

module.exports = { readPpm, readPng, rgbOfRgba, rgbaOfRgb, firstDifference };
