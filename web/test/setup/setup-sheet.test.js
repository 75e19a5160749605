// The setup sheet as whole files, judged by real PDF readers: qpdf checks
// the structure, pdftotext reads the checklist back, pdftoppm renders every
// page.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildSetupSheet } from '../../js/setup/setup-sheet.js';
import { PDF_EXTRA, encodePdfText, fitPdfText } from '../../js/setup/pdf-text.js';
import { addr3 } from '../../js/setup/sheet-rules.js';
import { pageCount, pdfText, qpdfCheck, renderPages, withPdfFile } from '../lib/pdf-readers.js';
import { sheetRig } from './sheet-rigs.js';

const FROM_CODE = new Map(Object.entries(PDF_EXTRA).map(([ch, { code }]) => [code, ch]));
/** A text as the reader gives it back: what the fonts can show of it. */
const shown = (text) => encodePdfText(text).map((b) => FROM_CODE.get(b) ?? String.fromCharCode(b)).join('');
/** The name as the checklist's Fixture column prints it. */
const listedName = (name) => shown(fitPdfText(name, 10, true, 82 - 27));

const HOSTILE = [
  'Par (left) \\ "back"',
  'Head “A” – 3×2 ’n’ ≥ 🎉',
  ')(\\\\((',
  'Bühne · Straße',
  'W'.repeat(60),
];

const dataOf = (opts) => sheetRig(opts).c.setupSheetData();

/** A rig whose names and profile labels are as hostile as a record can carry. */
function hostileData() {
  const data = dataOf({ count: 5, step: 20 });
  data.fixtures = data.fixtures.map((f, i) => ({ ...f, name: HOSTILE[i], profile: HOSTILE[(i + 1) % 5] + ' — ' + f.profile }));
  return data;
}

function clashData() {
  const { c } = sheetRig({ count: 4, step: 20, place: false });
  c.setFixtureMode(2, 'lcb14c-8');
  c.setFixtureAddr(2, 25); // Head 2 (medium-13) runs 21-33
  return c.setupSheetData();
}

const CASES = [
  // [what, data, pages]
  ['one fixture', () => dataOf({ count: 1 }), 3],
  ['four heads on auto', () => dataOf({ count: 4, modes: ['small-9'] }), 3],
  ['twenty mixed, placed by hand', () => dataOf({ count: 20, step: 16 }), 4],
  ['thirty with no problems: the checklist breaks onto pages 4 and 5', () => dataOf({ count: 30, step: 16 }), 5],
  ['thirty-two fixtures, past the end of the universe', () => dataOf({ count: 32, modes: ['lcb14-60', 'small-9'] }), 5],
  ['fixtures 2 and 3 overlap', clashData, 3],
  ['hostile names and labels', hostileData, 3],
];

test('every sheet passes qpdf, reads back in order and renders on every page', () => {
  for (const [what, make, pages] of CASES) {
    const data = make();
    const pdf = buildSetupSheet(data);
    assert.match(pdf, /^[\x0a\x20-\x7e]*$/, `${what}: plain ASCII`);
    withPdfFile(pdf, (file, dir) => {
      const check = qpdfCheck(file);
      assert.equal(check.status, 0, `${what}: ${check.output}`);
      assert.doesNotMatch(check.output, /WARNING/i, what);
      assert.equal(pageCount(file), pages, what);

      const lines = pdfText(file, 3).split('\n');
      let at = 0;
      for (const f of data.fixtures) {
        const name = listedName(f.name);
        const addr = new RegExp(`\\s${addr3(f.addr)}(\\s|$)`);
        const found = lines.findIndex((line, k) => k >= at && line.includes(name + '  ') && addr.test(line));
        assert.ok(found >= 0, `${what}: ${f.name} at ${addr3(f.addr)}, after line ${at}:\n${lines.join('\n')}`);
        at = found + 1;
      }

      const rendered = renderPages(file, dir);
      assert.equal(rendered.length, pages, what);
      for (const png of rendered) assert.ok(png.bytes > 1000, `${what}: ${png.name} is drawn`);
      assert.equal(rendered[0].stderr, '', `${what}: pdftoppm had nothing to complain about`);
    });
  }
});

test('the texts: titles, footers and problem lines where they belong', () => {
  const thirty = dataOf({ count: 30, step: 16 });
  withPdfFile(buildSetupSheet(thirty), (file) => {
    const page = (k) => pdfText(file, k, k);
    assert.match(page(1), /Setup sheet — the room from above/);
    assert.match(page(1), /BACK WALL \(upstage\)[\s\S]*FRONT — AUDIENCE \(downstage\)/);
    assert.match(page(1), /1 m · grid squares are 1 m · room 11 × 8 m/);
    assert.match(page(2), /Setup sheet — the view from the audience/);
    assert.match(page(2), /H — Heads \(11\)\s+B — Bars \(7\)\s+P — Pars \(6\)\s+F — Foggers \(3\)\s+Z — Hazers \(3\)/);
    assert.match(page(2), /Most fixtures show the address as A001 or d001/);
    for (const k of [3, 4, 5]) {
      assert.match(page(k), /Setup sheet — checklist/);
      assert.match(page(k), /30 fixtures in stage order, left to right from the audience\. Tick “Set” when/);
      assert.match(page(k), /SET\s+FIXTURE\s+PROFILE\s+DMX MODE\s+START ADDRESS\s+CHANNELS\s+WHERE IT IS\s+TESTED/);
      assert.match(page(k), new RegExp(`Page ${k} of 5`));
      assert.doesNotMatch(page(k), /^\s*!/m, 'no problem boxes');
    }
    const rows = (k) => page(k).split('\n').filter((l) => /\s\d\d\d\s+\d+–\d+/.test(l)).length;
    assert.deepEqual([rows(3), rows(4), rows(5)], [14, 14, 2]);
    assert.match(page(5), /Printed \d{4}-\d\d-\d\d \d\d:\d\d · 30 fixtures · channels 1–\d+ · room 11 × 8 × 6.4 m · truss 11 m at 5.5 m/);
    assert.doesNotMatch(page(1), /This patch has problems/);
  });

  withPdfFile(buildSetupSheet(clashData()), (file) => {
    const problems = /This patch has problems — see the checklist page before setting the rig\./;
    assert.match(pdfText(file, 1, 1), problems);
    assert.match(pdfText(file, 2, 2), problems);
    assert.doesNotMatch(pdfText(file, 3, 3), problems);
    assert.match(pdfText(file, 3, 3), /! Overlapping addresses: Head 2, Bar 3\. Fix these in Setup before setting the rig\./);
  });

  const stamp = buildSetupSheet(dataOf({ count: 1 })).match(/\/Title \(Setup sheet (\d{4}-\d\d-\d\d \d\d:\d\d)\)/);
  assert.ok(stamp, 'the file is titled with when it was printed');
});

test('a clashing fixture is drawn in the warning colour, on its tags and in the checklist', () => {
  const pdf = buildSetupSheet(clashData());
  // Warning #C62828 as the file writes it.
  const warning = '0.78 0.16 0.16';
  const shownIn = (colour, text) => pdf.includes(`q ${colour} rg BT /F2`) && new RegExp(
    `q ${colour} rg BT /F2 [\\d.]+ Tf [-\\d. ]+ Tm \\(${text}\\) Tj`,
  ).test(pdf);
  for (const addr of ['021', '025']) assert.ok(shownIn(warning, addr), `${addr} in the warning colour`);
  assert.ok(shownIn('0.04 0.04 0.05', '001'), 'a clean fixture stays in ink');
  assert.ok(!shownIn(warning, '001'));
  assert.ok(pdf.includes(`${warning} RG\n1.4 w`), 'a clashing tag is outlined in the warning colour');
});
