// The setup sheet's marks: each kind's symbol, and each fixture's tag (its
// tag letter and number over its address) placed beside its symbol so that
// no two tags, and no tag and symbol, collide while there is room.

import { addr3 } from './sheet-rules.js';

export const INK = '#0B0B0C';
export const SECONDARY = '#555B62';
export const RULE = '#C9D0D6';
export const FAINT = '#E8ECEF';
export const WARNING = '#C62828';

/** Each kind's colour, so the sheet reads in colour; the tag letter reads in black and white. */
export const KIND_COLOURS = Object.freeze({
  head: '#E4572E', bar: '#2E86DE', par: '#F0A202', fogger: '#7A7F87', hazer: '#17A398',
});

export const SYMBOL_R = 5.5;
const TAG_H = 21;
const TAG_MIN_W = 24;
const TAG_PAD = 8;
const LINE1 = { size: 8.5, bold: true };
const LINE2 = { size: 9.5, bold: true };
/** The box every symbol keeps clear around it. */
const SYMBOL_BOX = { w: 18, h: 14 };
const CLEARANCE = 2;
const FIRST_GAP = 10;
const ROW_STEP = 24;
const ROWS = 8;
const SIDE_GAP = 11;
const OFFSETS = [0, -0.6, 0.6, -1.2, 1.2];
const LEADER_MIN = 9;

/** The kind's symbol centred on (x, y), filled in its colour and outlined in ink. */
export function drawSymbol(doc, kind, x, y, r = SYMBOL_R) {
  doc.fill(KIND_COLOURS[kind] ?? KIND_COLOURS.head).stroke(INK).lineWidth(0.9).dash();
  if (kind === 'bar') doc.rect(x - 1.8 * r, y - 0.6 * r, 3.6 * r, 1.2 * r, 'B');
  else if (kind === 'par') doc.rect(x - 0.9 * r, y - 0.9 * r, 1.8 * r, 1.8 * r, 'B');
  else if (kind === 'fogger') {
    const d = 1.15 * r;
    doc.poly([[x, y - d], [x + d, y], [x, y + d], [x - d, y]], 'B');
  } else if (kind === 'hazer') {
    doc.poly([[x, y - 1.1 * r], [x + 1.1 * r, y + 0.8 * r], [x - 1.1 * r, y + 0.8 * r]], 'B');
  } else doc.circle(x, y, r, 'B');
  return doc;
}

/** A fixture's two tag lines ("H3" over "017") and the tag's size. */
export function tagOf(doc, f) {
  const line1 = f.tag + f.n;
  const line2 = addr3(f.addr);
  const w = Math.max(TAG_MIN_W,
    Math.max(doc.textWidth(line1, LINE1.size, LINE1.bold), doc.textWidth(line2, LINE2.size, LINE2.bold)) + TAG_PAD);
  return { line1, line2, w, h: TAG_H };
}

const inside = (r, area) => r.x >= area.x0 && r.y >= area.y0 && r.x + r.w <= area.x1 && r.y + r.h <= area.y1;
const near = (a, b) => a.x < b.x + b.w + CLEARANCE && b.x < a.x + a.w + CLEARANCE
  && a.y < b.y + b.h + CLEARANCE && b.y < a.y + a.h + CLEARANCE;

/** Where a tag may go around its point, best first. */
function candidates(p, w, h, prefer) {
  const out = [];
  const dirs = prefer === 'above' ? ['above', 'below'] : ['below', 'above'];
  for (let row = 0; row < ROWS; row++) {
    const gap = FIRST_GAP + row * ROW_STEP;
    for (const dir of dirs) {
      const y = dir === 'below' ? p.y + gap : p.y - gap - h;
      for (const k of OFFSETS) out.push({ x: p.x - w / 2 + k * w, y, w, h });
    }
    if (row === 0) {
      out.push({ x: p.x + SIDE_GAP, y: p.y - h / 2, w, h });
      out.push({ x: p.x - SIDE_GAP - w, y: p.y - h / 2, w, h });
    }
  }
  return out;
}

/**
 * Places tags greedily in the order given (stage order, so neighbours' tags
 * stay in order too): the first candidate inside the area that comes within
 * 2 points of no symbol's box and no tag placed so far; else the first
 * inside; else the very first.
 * @param {{x: number, y: number, w: number, h: number, prefer: 'below'|'above'}[]} marks
 *   each point, its tag's size and the side it would rather take
 * @param {{x0: number, y0: number, x1: number, y1: number}} area
 * @param {{x: number, y: number, w: number, h: number}[]} [clear] other boxes to keep clear, such as a label
 * @returns {{x: number, y: number, w: number, h: number}[]} each tag's box
 */
export function sheetPlaceTags(marks, area, clear = []) {
  const taken = marks.map((m) => ({ x: m.x - SYMBOL_BOX.w / 2, y: m.y - SYMBOL_BOX.h / 2, ...SYMBOL_BOX }));
  taken.push(...clear);
  return marks.map((m) => {
    const options = candidates(m, m.w, m.h, m.prefer);
    const fits = options.filter((r) => inside(r, area));
    const box = fits.find((r) => !taken.some((t) => near(r, t))) ?? fits[0] ?? options[0];
    taken.push(box);
    return box;
  });
}

/** The point of a box nearest to p. */
function nearestOn(box, p) {
  return {
    x: Math.min(Math.max(p.x, box.x), box.x + box.w),
    y: Math.min(Math.max(p.y, box.y), box.y + box.h),
  };
}

/**
 * Draws the fixtures of one drawing: leaders first, then every symbol, then
 * the tags on top.
 * @param {import('./pdf-doc.js').PdfDoc} doc
 * @param {{f: object, x: number, y: number, tag: ReturnType<typeof tagOf>, clash: boolean}[]} marks
 * @param {{x: number, y: number, w: number, h: number}[]} boxes
 */
export function drawMarks(doc, marks, boxes) {
  doc.stroke(SECONDARY).lineWidth(0.5).dash();
  marks.forEach((m, i) => {
    const to = nearestOn(boxes[i], m);
    if (Math.hypot(to.x - m.x, to.y - m.y) > LEADER_MIN) doc.line(m.x, m.y, to.x, to.y);
  });
  for (const m of marks) drawSymbol(doc, m.f.kind, m.x, m.y);
  marks.forEach((m, i) => {
    const box = boxes[i];
    doc.fill('#FFFFFF').stroke(m.clash ? WARNING : INK).lineWidth(m.clash ? 1.4 : 0.8)
      .rect(box.x, box.y, box.w, box.h, 'B');
    doc.fill(KIND_COLOURS[m.f.kind] ?? KIND_COLOURS.head).rect(box.x, box.y, 3, box.h, 'f');
    const mid = box.x + box.w / 2 + 1.5;
    doc.text(mid, box.y + 8.5, m.tag.line1, { ...LINE1, align: 'center', color: INK });
    doc.text(mid, box.y + 18, m.tag.line2, { ...LINE2, align: 'center', color: m.clash ? WARNING : INK });
  });
}
