// The app's icon as PNG files of any size, drawn here from the brand mark's
// shapes (the same as the mark in index.html: a dark box, a beam, a lens),
// so no image has to be fetched or kept in the tree. Each pixel is sampled
// on a 4×4 grid for smooth edges; the PNG is written with node's zlib.

import { deflateSync } from 'node:zlib';

// The mark's 32×32 drawing, in its own units.
const BOX = { x: 2, y: 2, w: 28, h: 28, r: 2 };
const BEAM = [[9, 24], [16, 10], [23, 24]];
const LENS = { x: 16, y: 10, r: 4, stroke: 2.5 };
const INK = [0x0B, 0x0B, 0x0C];
const ACCENT = [0x18, 0xA0, 0xF0];
const PANEL = [0xFF, 0xFF, 0xFF];
const SAMPLES = 4;

function inBox(x, y) {
  const { x: bx, y: by, w, h, r } = BOX;
  if (x < bx || y < by || x > bx + w || y > by + h) return false;
  const cx = Math.min(Math.max(x, bx + r), bx + w - r);
  const cy = Math.min(Math.max(y, by + r), by + h - r);
  return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
}

function inBeam(x, y) {
  const side = (a, b) => (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
  const [a, b, c] = BEAM;
  const s = [side(a, b), side(b, c), side(c, a)];
  return s.every((v) => v >= 0) || s.every((v) => v <= 0);
}

/** The mark's colour at a point of its 32×32 drawing, or null outside it. */
function colourAt(x, y) {
  if (!inBox(x, y)) return null;
  const d = Math.hypot(x - LENS.x, y - LENS.y);
  if (d <= LENS.r - LENS.stroke / 2) return PANEL;
  if (d <= LENS.r + LENS.stroke / 2) return ACCENT;
  // The beam is drawn at 90 % over the box.
  if (inBeam(x, y)) return ACCENT.map((v, i) => Math.round(v * 0.9 + INK[i] * 0.1));
  return INK;
}

/** RGBA pixels of the mark at size×size. */
export function drawMark(size) {
  const px = Buffer.alloc(size * size * 4);
  const scale = 32 / size;
  for (let py = 0; py < size; py++) {
    for (let qx = 0; qx < size; qx++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          const c = colourAt((qx + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale);
          if (!c) continue;
          sum[0] += c[0];
          sum[1] += c[1];
          sum[2] += c[2];
          sum[3] += 1;
        }
      }
      const at = (py * size + qx) * 4;
      if (sum[3] === 0) continue;
      px[at] = Math.round(sum[0] / sum[3]);
      px[at + 1] = Math.round(sum[1] / sum[3]);
      px[at + 2] = Math.round(sum[2] / sum[3]);
      px[at + 3] = Math.round((255 * sum[3]) / (SAMPLES * SAMPLES));
    }
  }
  return px;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xFFFFFFFF;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A PNG file of RGBA pixels. */
export function encodePng(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bits per channel
  ihdr[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** The app's icon at size×size, as a PNG file. */
export const iconPng = (size) => encodePng(size, drawMark(size));
