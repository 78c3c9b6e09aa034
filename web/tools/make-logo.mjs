// Draws the 500 × 500 logo (a red rounded tile with a white plate and fork) as a PNG
// using only zlib, so the artwork is our own and reproducible: node tools/make-logo.mjs
import { deflateSync } from 'node:zlib';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const SIZE = 500;
const RED = [226, 55, 68];
const WHITE = [255, 255, 255];

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// Coverage of a rounded square of radius r at pixel centre (x, y), antialiased over one pixel.
function roundedSquare(x, y, inset, r) {
  const lo = inset + r;
  const hi = SIZE - inset - r;
  const dx = Math.max(lo - x, 0, x - hi);
  const dy = Math.max(lo - y, 0, y - hi);
  return Math.min(1, Math.max(0, r - Math.hypot(dx, dy) + 0.5));
}

function ring(x, y, cx, cy, outer, inner) {
  const d = Math.hypot(x - cx, y - cy);
  return Math.min(1, Math.max(0, outer - d + 0.5)) * Math.min(1, Math.max(0, d - inner + 0.5));
}

function box(x, y, x0, y0, x1, y1) {
  const fx = Math.min(1, Math.max(0, Math.min(x - x0, x1 - x) + 0.5));
  const fy = Math.min(1, Math.max(0, Math.min(y - y0, y1 - y) + 0.5));
  return fx * fy;
}

function pixel(x, y) {
  const tile = roundedSquare(x, y, 10, 110);
  const plate = Math.max(ring(x, y, 250, 250, 150, 128), ring(x, y, 250, 250, 96, 88));
  const fork = Math.max(
    box(x, y, 239, 150, 261, 350),
    box(x, y, 205, 150, 217, 230),
    box(x, y, 283, 150, 295, 230),
    box(x, y, 205, 222, 295, 240),
  );
  const mark = Math.max(plate, fork);
  const rgb = RED.map((c, i) => Math.round(c * (1 - mark) + WHITE[i] * mark));
  return [...rgb, Math.round(255 * tile)];
}

const raw = Buffer.alloc((SIZE * 4 + 1) * SIZE);
for (let y = 0; y < SIZE; y++) {
  const row = y * (SIZE * 4 + 1);
  raw[row] = 0;
  for (let x = 0; x < SIZE; x++) {
    const [r, g, b, a] = pixel(x + 0.5, y + 0.5);
    raw.set([r, g, b, a], row + 1 + x * 4);
  }
}

const header = Buffer.alloc(13);
header.writeUInt32BE(SIZE, 0);
header.writeUInt32BE(SIZE, 4);
header[8] = 8; // bit depth
header[9] = 6; // RGBA
const png = Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  chunk('IHDR', header),
  chunk('IDAT', deflateSync(raw, { level: 9 })),
  chunk('IEND', Buffer.alloc(0)),
]);
writeFileSync(fileURLToPath(new URL('../public/logo.png', import.meta.url)), png);
