import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PdfDoc, pdfNum } from '../../js/setup/pdf-doc.js';
import { encodePdfText, fitPdfText, pdfString, pdfTextWidth } from '../../js/setup/pdf-text.js';
import { pdfText, qpdfCheck, withPdfFile } from '../lib/pdf-readers.js';

test('text is shown as WinAnsi bytes: extras by their code, some spelled, the rest "?"', () => {
  const cases = [
    ['Head 3', [...'Head 3'].map((c) => c.charCodeAt(0))],
    ['–’×', [0x96, 0x92, 0xd7]],
    ['“—…•‘”°·', [0x93, 0x97, 0x85, 0x95, 0x91, 0x94, 0xb0, 0xb7]],
    ['≥1 ≤2 →←', [...'>=1 <=2 -><-'].map((c) => c.charCodeAt(0))],
    ['a\tb\nc\u00a0d\u2212e', [...'a b c d-e'].map((c) => c.charCodeAt(0))],
    // One emoji is one character, so one "?"; a control character and an accented letter too.
    ['x🎉y\rzé', [...'x?y?z?'].map((c) => c.charCodeAt(0))],
  ];
  for (const [text, bytes] of cases) assert.deepEqual(encodePdfText(text), bytes, text);
});

test('a string operand escapes ( ) \\ and writes high bytes in octal, so the file stays ASCII', () => {
  assert.equal(pdfString('Par (left) \\ 2'), '(Par \\(left\\) \\\\ 2)');
  assert.equal(pdfString('A–B’s ×2'), '(A\\226B\\222s \\3272)');
  assert.equal(pdfString('≥ 🎉'), '(>= ?)');
});

test('widths come from the fonts\' metrics; a character the fonts lack still takes its room', () => {
  const cases = [
    // H 722, e 556, a 556, d 556
    ['Head', 10, false, 23.9],
    // H 722, e 556, a 556, d 611 in bold
    ['Head', 10, true, 24.45],
    ["'`", 1000, false, 191 + 333],
    ['–', 10, true, 5.56],
    ['‘', 10, true, 2.78],
    ['“', 10, false, 3.33],
    ['🎉', 10, false, 5.56],
    ['≥', 10, false, 5.84 + 5.84],
  ];
  for (const [text, size, bold, width] of cases) {
    assert.ok(Math.abs(pdfTextWidth(text, size, bold) - width) < 1e-9, `${text}: ${pdfTextWidth(text, size, bold)}`);
  }
});

test('fitting: a text that fits stands; a longer one is cut before an ellipsis, trailing spaces trimmed', () => {
  assert.equal(fitPdfText('Small head — 9 ch', 9, false, 200), 'Small head — 9 ch');
  const label = 'LCB14 hybrid bar — 60 ch (all 14 sections) with a much longer label than the column';
  const fitted = fitPdfText(label, 9, false, 210);
  assert.match(fitted, /…$/);
  assert.ok(label.startsWith(fitted.slice(0, -1)));
  assert.ok(pdfTextWidth(fitted, 9, false) <= 210);
  // Bold W is 9.44 at 10 points and the ellipsis 10: two fit in 30, three do not.
  assert.equal(fitPdfText('WWWWW', 10, true, 30), 'WW…');
  assert.equal(fitPdfText('Head one two', 10, false, pdfTextWidth('Head …', 10, false) + 1), 'Head…');
  assert.equal(fitPdfText('WWWWWW', 10, true, 1), 'W…', 'never less than one character');
});

test('numbers: two decimals at most, in the shortest plain form; a non-number stops the build', () => {
  const cases = [[12.5, '12.5'], [0, '0'], [-0, '0'], [-3.25, '-3.25'], [1 / 3, '0.33'], [-0.001, '0'], [595, '595'],
    [1234567.891, '1234567.89']];
  for (const [n, text] of cases) assert.equal(pdfNum(n), text, String(n));
  for (const bad of [NaN, Infinity, undefined]) assert.throws(() => pdfNum(bad), /not a number/);
});

test('drawing operators: y runs down the page and is flipped on the way out', () => {
  const doc = new PdfDoc(200, 100);
  assert.equal(doc.addPage(), 0);
  doc.fill('#FF8000').stroke('rgb(0,51,255)').lineWidth(0.5).dash(3).dash(4, 2).dash()
    .rect(10, 20, 30, 5, 'f').line(0, 0, 200, 100).poly([[0, 10], [10, 10], [5, 0]], 'B').circle(50, 50, 10);
  assert.deepEqual(doc.pages[0], [
    '1 0.5 0 rg', '0 0.2 1 RG', '0.5 w', '[3 3] 0 d', '[4 2] 0 d', '[] 0 d',
    '10 75 30 5 re f',
    '0 100 m 200 0 l S',
    '0 90 m 10 90 l 5 100 l h B',
    '60 50 m 60 55.52 55.52 60 50 60 c 44.48 60 40 55.52 40 50 c 40 44.48 44.48 40 50 40 c '
      + '55.52 40 60 44.48 60 50 c h S',
  ]);
});

test('text: alignment along its own direction, so a label on its side centres on its point', () => {
  const doc = new PdfDoc(200, 100);
  const w = pdfTextWidth('Head', 10, false); // 23.9
  doc.text(100, 40, 'Head');
  doc.text(100, 40, 'Head', { align: 'right', bold: true, size: 8, color: '#C62828' });
  doc.text(100, 40, 'Head', { align: 'center', angle: 90 });
  doc.text(100, 40, '');
  const [left, right, turned, ...rest] = doc.pages[0];
  assert.equal(left, 'q 0 0 0 rg BT /F1 10 Tf 1 0 0 1 100 60 Tm (Head) Tj ET Q');
  assert.equal(right, `q 0.78 0.16 0.16 rg BT /F2 8 Tf 1 0 0 1 ${pdfNum(100 - pdfTextWidth('Head', 8, true))} 60 Tm `
    + '(Head) Tj ET Q');
  assert.equal(turned, `q 0 0 0 rg BT /F1 10 Tf 0 1 -1 0 100 ${pdfNum(60 - w / 2)} Tm (Head) Tj ET Q`);
  assert.deepEqual(rest, [], 'an empty string draws nothing');
});

test('the file: every offset points at its object, startxref at the table, and the readers agree', () => {
  const doc = new PdfDoc(842, 595);
  doc.addPage();
  doc.text(40, 60, 'Par (left) \\ “A” – 3×', { size: 14, bold: true });
  doc.rect(40, 80, 100, 40, 'S');
  doc.addPage();
  doc.text(40, 60, 'Second page ≥ 🎉');
  doc.onPage(0).text(40, 140, 'Back on the first');
  assert.throws(() => doc.onPage(2), /no page 2/);
  const file = doc.output('Sheet (1) \\ ’');

  assert.match(file, /^[\x0a\x20-\x7e]*$/, 'plain ASCII');
  assert.ok(file.startsWith('%PDF-1.4\n') && file.endsWith('%%EOF\n'));
  const xrefAt = Number(file.match(/startxref\n(\d+)\n%%EOF\n$/)[1]);
  assert.equal(file.slice(xrefAt, xrefAt + 5), 'xref\n');
  const [, count] = file.slice(xrefAt).match(/^xref\n0 (\d+)\n/);
  assert.equal(Number(count), 10, 'catalog, pages, two fonts, two pages of two objects, info, and the free entry');
  const entries = file.slice(xrefAt).split('\n').slice(2, 2 + Number(count));
  assert.equal(entries[0], '0000000000 65535 f ');
  entries.slice(1).forEach((entry, i) => {
    assert.match(entry, /^\d{10} 00000 n $/);
    const at = Number(entry.slice(0, 10));
    assert.equal(file.slice(at, at + `${i + 1} 0 obj\n`.length), `${i + 1} 0 obj\n`, `object ${i + 1}`);
  });
  for (const [, length, body] of file.matchAll(/<< \/Length (\d+) >>\nstream\n([\s\S]*?)\nendstream/g)) {
    assert.equal(Number(length), body.length);
  }
  assert.match(file, /trailer\n<< \/Size 10 \/Root 1 0 R \/Info 9 0 R >>/);
  assert.ok(file.includes(String.raw`<< /Title (Sheet \(1\) \\ \222) /Producer (Ravelle DMX Controller) >>`));

  withPdfFile(file, (path) => {
    const check = qpdfCheck(path);
    assert.equal(check.status, 0, check.output);
    assert.doesNotMatch(check.output, /WARNING/i);
    const text = pdfText(path);
    assert.match(text, /Par \(left\) \\ “A” – 3×/);
    assert.match(text, /Back on the first/);
    assert.match(text, /Second page >= \?/);
  });
});
