import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  acrossText, keyEntries, sheetFileName, sheetProblems, sheetStamp, sheetSummary, whereItIs,
} from '../../js/setup/sheet-rules.js';

const fixture = (n, kind, addr, channels, pinned = true) => ({
  n, name: `${kind[0].toUpperCase()}${kind.slice(1)} ${n}`, kind, addr, end: addr + channels - 1, pinned,
});

test('problems: overlaps, the end of the universe and of the bridge are errors; auto addresses a note', () => {
  const heads = [fixture(1, 'head', 1, 9), fixture(2, 'head', 10, 9), fixture(3, 'bar', 15, 8)];
  const cases = [
    ['clean', { fixtures: heads.slice(0, 2), clashes: [], bridgeMax: null }, [], []],
    ['overlap, named', { fixtures: heads, clashes: [2, 3], bridgeMax: null },
      ['Overlapping addresses: Head 2, Bar 3. Fix these in Setup before setting the rig.'], []],
    ['a number not on the sheet', { fixtures: heads, clashes: [2, 7], bridgeMax: null },
      ['Overlapping addresses: Head 2, #7. Fix these in Setup before setting the rig.'], []],
    ['past 512, whatever the bridge', { fixtures: [fixture(1, 'bar', 460, 60)], clashes: [], bridgeMax: 256 },
      ['The patch ends at channel 519, past the 512 in a DMX universe.'], []],
    ['past the bridge', { fixtures: [fixture(1, 'bar', 200, 60)], clashes: [], bridgeMax: 256 },
      ['The patch ends at channel 259, but the bridge only transmits 1–256.'], []],
    ['at the bridge’s last channel', { fixtures: [fixture(1, 'bar', 197, 60)], clashes: [], bridgeMax: 256 }, [], []],
    ['every address auto', { fixtures: heads.map((f) => ({ ...f, pinned: false })), clashes: [], bridgeMax: null }, [],
      ['Every address is on auto, not pinned — changing a fixture before one moves it. Pin them (or run the wizard) '
        + 'and re-export to be sure.']],
    ['three auto', { fixtures: [...heads, fixture(4, 'par', 40, 8), fixture(5, 'par', 50, 8)]
      .map((f, i) => ({ ...f, pinned: i > 2 })), clashes: [], bridgeMax: null }, [],
    ['3 addresses are on auto, not pinned — changing a fixture before one moves it. Pin them (or run the wizard) '
      + 'and re-export to be sure.']],
    ['one auto', { fixtures: heads.slice(0, 2).map((f, i) => ({ ...f, pinned: i > 0 })), clashes: [], bridgeMax: null },
      [], ['1 address is on auto, not pinned — changing a fixture before one moves it. Pin them (or run the wizard) '
        + 'and re-export to be sure.']],
  ];
  for (const [what, data, errors, notes] of cases) assert.deepEqual(sheetProblems(data), { errors, notes }, what);
});

test('across the stage: centre within 5 cm of the line, else the distance to one decimal and the side', () => {
  const cases = [[0, 'centre'], [0.03, 'centre'], [-0.05, 'centre'], [0.06, '0.1 m stage left'],
    [-2.46, '2.5 m stage right'], [5.5, '5.5 m stage left']];
  for (const [x, text] of cases) assert.equal(acrossText(x), text, String(x));
});

test('where it is: the mount, the place on it, and how it is clamped when that is not the default', () => {
  const at = (more) => ({ mount: 'truss', x: 0, y: 5.5, z: 5.5, orient: null, aim: null, ...more });
  const cases = [
    [at({ x: -3.2 }), ['Truss', '3.2 m stage right']],
    [at({ x: 1, y: 4.2 }), ['Truss', '1.0 m stage left · 4.2 m high']],
    [at({ y: 5.54 }), ['Truss', 'centre'], 'within 5 cm of the truss height'],
    [at({ mount: 'legL', x: 5.18, y: 1.375 }), ['Leg — stage left', '1.4 m up the leg']],
    [at({ mount: 'floor', x: 1.5, y: 0, z: 3.2, aim: { tilt: 30, turn: -45 } }),
      ['Floor', '1.5 m stage left · 3.2 m from the front', 'Tipped 30° back, turned -45°']],
    [at({ mount: 'trussTop', orient: 'up' }), ['Top of the truss', 'centre'], 'standing is its default'],
    [at({ orient: 'down' }), ['Truss', 'centre'], 'hanging is the truss’s default'],
    [at({ orient: 'sl' }), ['Truss', 'centre', 'Sideways — faces stage left']],
  ];
  for (const [f, lines, what] of cases) assert.deepEqual(whereItIs(f, 5.5), lines, what ?? JSON.stringify(f));
});

test('stamp, summary, key and the file name', () => {
  const ms = new Date(2026, 0, 5, 7, 3).getTime();
  assert.equal(sheetStamp(ms), '2026-01-05 07:03');
  assert.equal(sheetFileName(Date.UTC(2026, 11, 31, 23, 59)), 'ravelle-setup-sheet-2026-12-31.pdf');
  const room = { width: 11, depth: 8, height: 6.4, truss: 10.5, trussHeight: 5.5 };
  assert.equal(sheetSummary({ fixtures: [fixture(1, 'head', 1, 9), fixture(2, 'bar', 17, 60)], room }),
    '2 fixtures · channels 1–76 · room 11 × 8 × 6.4 m · truss 10.5 m at 5.5 m');
  assert.equal(sheetSummary({ fixtures: [fixture(1, 'hazer', 1, 4)], room }),
    '1 fixture · channels 1–4 · room 11 × 8 × 6.4 m · truss 10.5 m at 5.5 m');
  assert.equal(sheetSummary({ fixtures: [], room }), '0 fixtures · channels 1–0 · room 11 × 8 × 6.4 m · truss 10.5 m at 5.5 m');
  const kinds = ['hazer', 'head', 'par', 'head'].map((kind, i) => fixture(i + 1, kind, 1 + 20 * i, 4));
  assert.deepEqual(keyEntries(kinds).map((e) => e.label), ['H — Heads (2)', 'P — Par (1)', 'Z — Hazer (1)']);
});
