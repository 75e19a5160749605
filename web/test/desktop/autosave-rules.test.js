// Autosave's plain rules: the stored record's repair, the comparison key,
// the file a name asks for, free "(n)" names, one folder told from another,
// the status line and the folder lists.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  comparisonKey, folderList, freeName, holdsSame, listedTime, readAutosave, sameFolder, statusLine, wantName,
} from '../../js/desktop/autosave-rules.js';

const EMPTY = { on: false, rigDir: null, sceneDir: null, rigFile: null, sceneFile: null, rigSaved: null, sceneSaved: null };

test('the stored record is repaired on reading', () => {
  const cases = [
    [null, EMPTY],
    ['not json', EMPTY],
    ['[1,2]', EMPTY],
    ['"text"', EMPTY],
    ['{"on":1,"rigDir":"/r","sceneDir":"","rigFile":42,"sceneFile":"S.json"}',
      { ...EMPTY, on: true, rigDir: '/r', sceneFile: 'S.json' }],
    ['{"on":"","rigDir":null}', EMPTY],
  ];
  for (const [text, want] of cases) assert.deepEqual(readAutosave(text), want, String(text));
});

test('the comparison key leaves out only the time stamp', () => {
  const a = { app: 'ravelle-dmx', exported: '2026-01-01T00:00:00Z', rig: { count: 1 } };
  assert.equal(comparisonKey(a), comparisonKey({ ...a, exported: '2027-05-05T10:00:00Z' }));
  assert.notEqual(comparisonKey(a), comparisonKey({ ...a, rig: { count: 2 } }));
  assert.notEqual(comparisonKey(a), comparisonKey({ ...a, name: 'Arena' }));
});

test('holding exactly this data: the rig member, or the sections and scenes', () => {
  const rig = { app: 'ravelle-dmx', name: 'A', rig: { count: 2 } };
  assert.equal(holdsSame('rig', { ...rig, name: 'B', exported: 'x' }, rig), true);
  assert.equal(holdsSame('rig', { ...rig, rig: { count: 3 } }, rig), false);
  assert.equal(holdsSame('rig', { app: 'ravelle-dmx' }, rig), false);
  const show = { sections: [{ id: 's' }], scenes: [{ id: 'a' }] };
  assert.equal(holdsSame('scenes', { ...show, name: 'other' }, show), true);
  assert.equal(holdsSame('scenes', { ...show, scenes: [] }, show), false);
  assert.equal(holdsSame('scenes', null, show), false);
});

test('the file a name asks for', () => {
  const cases = [
    ['Main hall', 'rig', 'Main hall.json'],
    ['Main hall: 2024/25', 'rig', 'Main hall- 2024-25.json'],
    ['con', 'rig', '_con.json'],
    ['', 'rig', 'Untitled rig.json'],
    ['', 'scenes', 'Untitled scenes.json'],
    // Nothing a file name can hold: saved as unnamed rather than refused for ever.
    ['...', 'scenes', 'Untitled scenes.json'],
  ];
  for (const [name, kind, want] of cases) assert.equal(wantName(name, kind), want, name);
});

test('the first free "(n)" name, letter case aside', () => {
  assert.equal(freeName('Main hall', new Set(['main hall.json'])), 'Main hall (2).json');
  assert.equal(freeName('Main hall', new Set(['main hall.json', 'main hall (2).json', 'main hall (3).json'])),
    'Main hall (4).json');
});

test('one folder told from another', () => {
  const same = [
    ['C:\\Shows\\Rigs', 'c:/shows/rigs/'],
    ['/home/op/Rigs', '/home/op/Rigs//'],
    ['D:/Rigs', 'D:\\RIGS\\'],
  ];
  for (const [a, b] of same) assert.equal(sameFolder(a, b), true, `${a} | ${b}`);
  const different = [['/home/op/Rigs', '/home/op/Rigs2'], ['/a', null], [null, null]];
  for (const [a, b] of different) assert.equal(sameFolder(a, b), false, `${a} | ${b}`);
});

test('the status line', () => {
  const saved = { text: 'Saved as A.json at 09:41:07', kind: 'success' };
  const cases = [
    [{ on: false, status: saved, kind: 'rig', configured: true }, { text: 'Autosave is off.', kind: '' }],
    [{ on: true, status: saved, kind: 'rig', configured: true }, saved],
    [{ on: true, status: null, kind: 'rig', configured: false }, { text: 'Saved once the rig has been set up.', kind: '' }],
    [{ on: true, status: null, kind: 'scenes', configured: false }, { text: 'Waiting to save…', kind: '' }],
    [{ on: true, status: null, kind: 'rig', configured: true }, { text: 'Waiting to save…', kind: '' }],
  ];
  for (const [state, want] of cases) assert.deepEqual(statusLine(state), want);
});

test('the folder lists: notes, rows, and the current and armed files', () => {
  const now = new Date(2026, 4, 1, 18, 0, 0).getTime();
  assert.deepEqual(folderList({ kind: 'rig', dir: '/r', entries: [], file: null, armed: null, now }),
    { title: 'In your rigs folder', note: 'Nothing saved in the folder yet.', tone: '', rows: [] });
  assert.deepEqual(folderList({ kind: 'scenes', dir: null, entries: [], file: null, armed: null, now }),
    { title: 'In your scenes folder', note: 'No folder chosen — see Autosave.', tone: '', rows: [] });
  // A folder that cannot be read is not an empty folder: the list says what failed.
  const error = 'could not read the folder /r: Permission denied';
  assert.deepEqual(folderList({ kind: 'rig', dir: '/r', entries: [], file: null, armed: null, now, error }),
    { title: 'In your rigs folder', note: 'Couldn’t list the files — ' + error, tone: 'error', rows: [] });

  const entries = [
    { name: 'Main Hall.json', modified: new Date(2026, 4, 1, 9, 41).getTime() },
    { name: 'Arena.json', modified: new Date(2026, 4, 1, 8, 5).getTime() },
    { name: 'Old.json', modified: new Date(2025, 11, 24, 8, 5).getTime() },
  ];
  const list = folderList({ kind: 'rig', dir: '/r', entries, file: 'main hall.json', armed: { kind: 'rig', file: 'Arena.json' }, now });
  assert.deepEqual(list.rows.map((r) => [r.name, r.time, r.button, r.text]), [
    ['Main Hall', '09:41', 'current', 'Current'],
    ['Arena', '08:05', 'replace', 'Replace?'],
    ['Old', listedTime(entries[2].modified, now), 'open', 'Open'],
  ]);
  assert.match(list.rows[2].time, /2025/);
  assert.doesNotMatch(list.rows[2].time, /08:05/);
  // Armed for the other kind: an ordinary Open here.
  const other = folderList({ kind: 'scenes', dir: '/s', entries, file: null, armed: { kind: 'rig', file: 'Arena.json' }, now });
  assert.deepEqual(other.rows.map((r) => r.button), ['open', 'open', 'open']);
});
