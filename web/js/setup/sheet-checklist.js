// The setup sheet's checklist pages: the problems first, then one row per
// fixture in stage order (walking the rig is walking down the list), with
// boxes to tick when its address is set and when it answers.

import { addr3, checklistSubtitle, whereItIs } from './sheet-rules.js';
import { MARGIN, PAGE_W, startPage } from './sheet-page.js';
import { INK, RULE, SECONDARY, WARNING, drawSymbol } from './sheet-tags.js';

const TITLE = 'Setup sheet — checklist';
const CONTENT_TOP = 84;
const ROW_H = 30;
/** A row that would reach past this starts a new page. */
const ROWS_END = 543;
const HEAD_H = 18;
const BOX = 14;
const INNER = PAGE_W - 2 * MARGIN;
const COLUMNS = [
  ['set', 'Set', 34], ['fixture', 'Fixture', 82], ['profile', 'Profile', 220], ['mode', 'DMX mode', 62],
  ['addr', 'Start address', 82], ['channels', 'Channels', 64], ['where', 'Where it is', 190], ['tested', 'Tested', 44],
];
const PROBLEM_STYLES = {
  errors: { ink: WARNING, paper: '#FDECEA' },
  notes: { ink: '#8A5A00', paper: '#FFF6E0' },
};

/** Each column's left edge and width, from the margin. */
const COLS = (() => {
  let x = MARGIN;
  const out = {};
  for (const [key, title, w] of COLUMNS) {
    out[key] = { x, w, title };
    x += w;
  }
  return out;
})();

function tickBox(doc, col, cy) {
  doc.fill('#FFFFFF').stroke(INK).lineWidth(0.8).dash()
    .rect(col.x + (col.w - BOX) / 2, cy - BOX / 2, BOX, BOX, 'B');
}

function problemBox(doc, y, lines, { ink, paper }) {
  const h = 8 + 12 * lines.length;
  doc.fill(paper).rect(MARGIN, y, INNER, h, 'f');
  lines.forEach((line, i) => {
    const text = doc.fit('! ' + line, 8.5, true, INNER - 16);
    doc.text(MARGIN + 8, y + 13 + 12 * i, text, { size: 8.5, bold: true, color: ink });
  });
  return y + h + 8;
}

function headingBand(doc, y) {
  doc.fill('#EEF1F4').rect(MARGIN, y, INNER, HEAD_H, 'f');
  for (const col of Object.values(COLS)) {
    doc.text(col.x + 5, y + 12, col.title.toUpperCase(), { size: 7.5, bold: true, color: SECONDARY });
  }
  return y + HEAD_H;
}

function row(doc, f, y, shaded, clash, trussHeight) {
  if (shaded) doc.fill('#F7F9FA').rect(MARGIN, y, INNER, ROW_H, 'f');
  const cy = y + ROW_H / 2;
  const cell = (key, text, opts, inset = 5, less = 10) => {
    const col = COLS[key];
    const fitted = doc.fit(text, opts.size, opts.bold ?? false, col.w - less);
    doc.text(col.x + inset, cy + opts.size * 0.35, fitted, { color: INK, ...opts });
  };
  tickBox(doc, COLS.set, cy);
  drawSymbol(doc, f.kind, COLS.fixture.x + 10, cy, 4.5);
  cell('fixture', f.name, { size: 10, bold: true }, 22, 27);
  cell('profile', f.profile, { size: 9 });
  cell('mode', `${f.channels} ch`, { size: 10, bold: true });
  const addr = addr3(f.addr);
  cell('addr', addr, { size: 16, bold: true, color: clash ? WARNING : INK });
  if (!f.pinned) {
    const after = COLS.addr.x + 5 + doc.textWidth(addr, 16, true) + 4;
    doc.text(after, cy + 5.6, 'auto', { size: 7, color: SECONDARY });
  }
  cell('channels', `${f.addr}–${f.end}`, clash ? { size: 9, bold: true, color: WARNING } : { size: 9 });
  const where = whereItIs(f, trussHeight);
  where.forEach((line, i) => {
    const first = i === 0;
    const size = first ? 8.5 : 7.5;
    const base = cy - (9 * (where.length - 1)) / 2 + 3 + 9 * i;
    doc.text(COLS.where.x + 5, base, doc.fit(line, size, first, COLS.where.w - 10),
      { size, bold: first, color: first ? INK : SECONDARY });
  });
  tickBox(doc, COLS.tested, cy);
  doc.stroke(RULE).lineWidth(0.5).line(MARGIN, y + ROW_H, PAGE_W - MARGIN, y + ROW_H);
}

/**
 * The checklist, as many pages as its rows need; the problems open its first page.
 * @param {import('./pdf-doc.js').PdfDoc} doc
 */
export function drawChecklist(doc, data, { errors, notes }) {
  const subtitle = checklistSubtitle(data.fixtures.length);
  const clashes = new Set(data.clashes);
  startPage(doc, TITLE, subtitle);
  let y = CONTENT_TOP;
  if (errors.length > 0) y = problemBox(doc, y, errors, PROBLEM_STYLES.errors);
  if (notes.length > 0) y = problemBox(doc, y, notes, PROBLEM_STYLES.notes);
  y = headingBand(doc, y);
  data.fixtures.forEach((f, i) => {
    if (y + ROW_H > ROWS_END) {
      startPage(doc, TITLE, subtitle);
      y = headingBand(doc, CONTENT_TOP);
    }
    row(doc, f, y, i % 2 === 0, clashes.has(f.n), data.room.trussHeight);
    y += ROW_H;
  });
}
