// The setup sheet's two drawings: the room from above, and the rig as the
// audience sees it (which tells apart fixtures stacked up one leg).

import { keyEntries } from './sheet-rules.js';
import { startPage } from './sheet-page.js';
import {
  FAINT, INK, RULE, SECONDARY, drawMarks, drawSymbol, sheetPlaceTags, tagOf,
} from './sheet-tags.js';

const TRUSS_COLOUR = '#9AA3AD';
const TRUSS_LABEL = '#7A838D';
const WALL_LABEL = { size: 8.5, bold: true, color: SECONDARY };
const PLAN_BOX = { x: 58, y: 94, w: 726, h: 423 };
const FRONT_BOX = { x: 42, y: 92, w: 758, h: 300 };
/** The audience view's tags never rise above this. */
const TAGS_TOP = 76;
const KEY_X = 42;
const KEY_NOTES = [
  'On each fixture: set its DMX mode to the channel count on the checklist, then its start address to the number on '
    + 'its tag.',
  'Most fixtures show the address as A001 or d001 — the three digits are what matter, and they are printed the same '
    + 'way here.',
  'Distances are from the centre line across the stage and from the front wall back. The plan and this view are to '
    + 'scale; the symbols are not.',
];

/** Fits w × h metres into a box, same scale both ways, centred. */
function fitRoom(box, w, h) {
  const scale = Math.min(box.w / w, box.h / h);
  const left = box.x + (box.w - w * scale) / 2;
  const top = box.y + (box.h - h * scale) / 2;
  return { scale, left, top, right: left + w * scale, bottom: top + h * scale };
}

/** Every fixture's mark and tag, the tags placed within area and off the clear boxes. */
function marksOf(doc, data, at, prefer, area, clear = []) {
  const clashes = new Set(data.clashes);
  const marks = data.fixtures.map((f) => {
    const p = at(f);
    return { f, x: p.x, y: p.y, tag: tagOf(doc, f), clash: clashes.has(f.n), prefer: prefer(f) };
  });
  const boxes = sheetPlaceTags(marks.map((m) => ({ x: m.x, y: m.y, w: m.tag.w, h: m.tag.h, prefer: m.prefer })), area,
    clear);
  drawMarks(doc, marks, boxes);
}

/** Page 1: the room from above, the audience at the bottom. */
export function drawPlan(doc, data) {
  startPage(doc, 'Setup sheet — the room from above',
    'Each tag is the fixture’s name over the start address to set on its own menu. Tick them off on the checklist '
    + 'pages.');
  const { room } = data;
  const fit = fitRoom(PLAN_BOX, room.width, room.depth);
  const px = (x) => fit.left + (x + room.width / 2) * fit.scale;
  const py = (z) => fit.top + (room.depth - z) * fit.scale;
  const mid = (fit.left + fit.right) / 2;

  doc.stroke(FAINT).lineWidth(0.5).dash();
  for (let x = Math.ceil(-room.width / 2); x < room.width / 2; x++) {
    if (x !== 0 && x > -room.width / 2) doc.line(px(x), fit.top, px(x), fit.bottom);
  }
  for (let z = 1; z < room.depth; z++) doc.line(fit.left, py(z), fit.right, py(z));
  doc.stroke(RULE).dash(3, 3).line(px(0), fit.top, px(0), fit.bottom).dash();
  doc.stroke(INK).lineWidth(1.6).rect(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, 'S');

  const ty = py(data.trussZ);
  const tl = px(-room.truss / 2);
  const tr = px(room.truss / 2);
  doc.stroke(TRUSS_COLOUR).lineWidth(5).line(tl, ty, tr, ty);
  doc.fill(TRUSS_COLOUR).rect(tl - 4, ty - 4, 8, 8, 'f').rect(tr - 4, ty - 4, 8, 8, 'f');
  doc.text(tr - 2, ty - 7, 'TRUSS', { size: 7, bold: true, align: 'right', color: TRUSS_LABEL });
  // A fixture near the truss's end would otherwise hide its label under a tag.
  const labelW = doc.textWidth('TRUSS', 7, true);
  const trussLabel = { x: tr - 2 - labelW, y: ty - 7 - 5.2, w: labelW, h: 5.2 };

  const cy = (fit.top + fit.bottom) / 2;
  doc.text(mid, fit.top - 6, 'BACK WALL (upstage)', { ...WALL_LABEL, align: 'center' });
  doc.text(mid, fit.bottom + 13, 'FRONT — AUDIENCE (downstage)', { ...WALL_LABEL, align: 'center' });
  doc.text(fit.left - 8, cy, 'STAGE RIGHT', { ...WALL_LABEL, align: 'center', angle: 90 });
  doc.text(fit.right + 8, cy, 'STAGE LEFT', { ...WALL_LABEL, align: 'center', angle: -90 });

  const sy = fit.bottom + 26;
  const se = fit.left + fit.scale;
  doc.stroke(INK).lineWidth(1).line(fit.left, sy, se, sy)
    .line(fit.left, sy - 1.5, fit.left, sy + 1.5).line(se, sy - 1.5, se, sy + 1.5);
  doc.text(se + 6, sy + 2.5, `1 m · grid squares are 1 m · room ${room.width} × ${room.depth} m`,
    { size: 7.5, color: SECONDARY });

  marksOf(doc, data, (f) => ({ x: px(f.x), y: py(f.z) }), (f) => (f.z < data.trussZ ? 'below' : 'above'),
    { x0: fit.left + 2, y0: fit.top + 2, x1: fit.right - 2, y1: fit.bottom - 2 }, [trussLabel]);
}

/** Page 2: heights as the audience sees them, and the key. */
export function drawFront(doc, data) {
  startPage(doc, 'Setup sheet — the view from the audience',
    'Heights as you look at the stage from the front. Stage right is on your left.');
  const { room } = data;
  const fit = fitRoom(FRONT_BOX, room.width, room.height);
  const px = (x) => fit.left + (x + room.width / 2) * fit.scale;
  const py = (y) => fit.top + (room.height - y) * fit.scale;
  const floor = fit.bottom;

  doc.stroke(FAINT).lineWidth(0.5).dash();
  for (let y = 1; y < room.height; y++) doc.line(fit.left, py(y), fit.right, py(y));
  doc.stroke(RULE).lineWidth(1).dash(4, 3).line(fit.left, fit.top, fit.right, fit.top).dash();
  doc.text(fit.left + 4, fit.top + 10, `roof ${room.height} m`, { size: 7, color: SECONDARY });
  doc.stroke(INK).lineWidth(2).line(fit.left - 6, floor, fit.right + 6, floor);
  doc.text((fit.left + fit.right) / 2, floor + 17, 'FLOOR', { ...WALL_LABEL, align: 'center' });
  doc.text(fit.left, floor + 13, 'STAGE RIGHT', WALL_LABEL);
  doc.text(fit.right, floor + 13, 'STAGE LEFT', { ...WALL_LABEL, align: 'right' });

  const ty = py(room.trussHeight);
  const tl = px(-room.truss / 2);
  const tr = px(room.truss / 2);
  doc.stroke(TRUSS_COLOUR).lineWidth(4).line(tl, ty, tl, floor).line(tr, ty, tr, floor);
  doc.lineWidth(5).line(tl, ty, tr, ty);
  doc.text(tl + 6, ty - 6, `truss ${room.trussHeight} m`, { size: 7, color: SECONDARY });

  marksOf(doc, data, (f) => ({ x: px(f.x), y: py(f.y) }), (f) => (f.y > room.height / 2 ? 'below' : 'above'),
    { x0: fit.left, y0: Math.max(TAGS_TOP, fit.top - 20), x1: fit.right, y1: floor - 4 });

  drawKey(doc, data, floor + 40);
}

function drawKey(doc, data, y) {
  doc.text(KEY_X, y, 'Key', { size: 11, bold: true, color: INK });
  let x = KEY_X;
  for (const { kind, label } of keyEntries(data.fixtures)) {
    drawSymbol(doc, kind, x + 10, y + 18 - 3);
    doc.text(x + 24, y + 18, label, { size: 9, color: INK });
    x += 34 + doc.textWidth(label, 9) + 18;
  }
  KEY_NOTES.forEach((note, i) => {
    doc.text(KEY_X, y + 42 + i * 13, '•  ' + note, { size: 8.5, color: SECONDARY });
  });
}
